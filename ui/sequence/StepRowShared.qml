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

    // The words of every row's texts and names, in the window's language: the
    // page layer hears an edit in the same ones (ui/contract/StepWords.h).
    readonly property string tapWord: StepWords.action(AppWindow.language, StepAction.Tap)
    readonly property string keyDownWord: StepWords.action(AppWindow.language, StepAction.KeyDown)
    readonly property string keyUpWord: StepWords.action(AppWindow.language, StepAction.KeyUp)
    readonly property string waitWord: StepWords.action(AppWindow.language, StepAction.Wait)
    // Which step a row's buttons act on: "Step 1: " before the step's text.
    readonly property string stepNumbered: StepWords.numbered(AppWindow.language)
    readonly property string moveUpName: StepWords.moveUpName(AppWindow.language)
    readonly property string moveDownName: StepWords.moveDownName(AppWindow.language)
    readonly property string deleteName: StepWords.deleteName(AppWindow.language)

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
