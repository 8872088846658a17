import QtQuick
import Vornacle

// What every step row shows and says alike, kept once for all rows: the words
// of its texts and names, and its images, each drawn once into a texture that
// every row shows (ui/drawing/TextureView.h): the badge (before and after a test sent
// the step), the button group's ground and the buttons' icons. A texture is
// drawn only while it is in the scene: there, clipped to nothing. The rows'
// rectangles are shown as they are drawn; the icons, paths, come upright from
// a mirrored texture, as they were drawn on the rows before.
Item {
    readonly property Item badge: badgeTexture
    readonly property Item sentBadge: sentBadgeTexture
    readonly property Item buttonGroup: buttonGroupTexture
    readonly property Item moveUpIcon: moveUp
    readonly property Item moveDownIcon: moveDown
    readonly property Item deleteIcon: remove

    // The page layer hears an edit in these words (src/pages/plan_view.cpp).
    readonly property string tapWord: Lang.pick("点按 ", "Tap ", "押して離す ")
    readonly property string keyDownWord: Lang.pick("按下 ", "Key down ", "押下 ")
    readonly property string keyUpWord: Lang.pick("松开 ", "Key up ", "解放 ")
    readonly property string waitWord: Lang.pick("等待 ", "Wait ", "待機 ")
    // Which step a row's buttons act on: "Step 1: " before the step's text.
    readonly property string stepNumbered: Lang.pick("第 %1 步：", "Step %1: ", "ステップ %1：")
    readonly property string moveUpName: Lang.pick("上移", "Move up", "上へ")
    readonly property string moveDownName: Lang.pick("下移", "Move down", "下へ")
    readonly property string deleteName: Lang.pick("删除步骤", "Delete step", "ステップを削除")

    Item {
        clip: true
        ShaderEffectSource {
            id: badgeTexture
            width: 20; height: 20
            sourceItem: badgeShape
            textureMirroring: ShaderEffectSource.NoMirroring
        }
        ShaderEffectSource {
            id: sentBadgeTexture
            width: 20; height: 20
            sourceItem: sentBadgeShape
            textureMirroring: ShaderEffectSource.NoMirroring
        }
        ShaderEffectSource {
            id: buttonGroupTexture
            width: 88; height: 28
            sourceItem: buttonGroupShape
            textureMirroring: ShaderEffectSource.NoMirroring
        }
        ShaderEffectSource {
            id: moveUp
            width: 10; height: 6
            sourceItem: moveUpPath
        }
        ShaderEffectSource {
            id: moveDown
            width: 10; height: 6
            sourceItem: moveDownPath
        }
        ShaderEffectSource {
            id: remove
            width: 10; height: 10
            sourceItem: removePath
        }
    }
    Item {
        visible: false
        Rectangle {
            id: badgeShape
            width: 20; height: 20
            radius: 10
            color: Theme.stepBadge
        }
        Rectangle {
            id: sentBadgeShape
            width: 20; height: 20
            radius: 10
            color: Theme.stepBadgeSent
        }
        Rectangle {
            id: buttonGroupShape
            width: 88; height: 28
            color: Theme.buttonHovered
            border.width: 1
            border.color: Theme.cardBorder
            radius: 6
            // The buttons show nothing over them but their icons and the
            // pointer's fill, over which the step list draws them again.
            StepButtonSeams {}
        }
        FittedPath {
            id: moveUpPath
            width: 10; height: 6
            path: "M 0 6 L 5 1 L 10 6"
            strokeColor: Theme.iconStroke
        }
        FittedPath {
            id: moveDownPath
            width: 10; height: 6
            path: "M 0 0 L 5 5 L 10 0"
            strokeColor: Theme.iconStroke
        }
        FittedPath {
            id: removePath
            width: 10; height: 10
            path: "M 1 1 L 9 9 M 9 1 L 1 9"
            strokeColor: Theme.iconStroke
        }
    }
}
