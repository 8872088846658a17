import QtQuick
import Vornacle

// The "How to use" card, the guide host's only child while the guide is
// open. The chosen tab and the scroll offset live in AppWindow, so a card
// built again shows the same page at the same place; only focus, hover and
// the buttons' rings live here.
Item {
    id: panel
    objectName: "usageGuidePanel"

    width: 460
    height: AppWindow.pageHeight

    // The tab whose page is shown: it takes the focus as the guide opens.
    readonly property Item chosenTab: AppWindow.guideSequenceTab ? sequenceTab : normalTab

    // A press on the page, which a press beside the card is too: the host takes the focus.
    signal pagePressed()

    CardShadow { x: card.x; y: card.y; width: card.width; height: card.height }

    Rectangle {
        id: card
        objectName: "guideCard"
        x: 28; y: 72; width: 404; height: 500
        color: Theme.cardFill
        border.width: 1
        border.color: Theme.cardBorder
        radius: 14

        AccessibleText {
            objectName: "guideTitle"
            x: 20; y: 18; width: 364; height: 28
            text: Lang.pick("使用说明", "How to use", "使い方")
            color: Theme.ink
            font.pixelSize: 22
            font.weight: 700
            // The guide is a page of its own: heard by its title when it opens.
            Component.onCompleted: AppWindow.announce(Topic.Page, text)
        }

        ChoiceRow {
            id: tabRow
            objectName: "guideTabRow"
            x: 20; y: 58; width: 364; height: 30
            choices: [normalTab, sequenceTab]

            // Each tab keeps its label's natural width (whole pixels) and the
            // rest of the row, less the 8 px gap, is shared equally.
            readonly property real share: (width - 8 - Math.ceil(normalTab.label.implicitWidth)
                                           - Math.ceil(sequenceTab.label.implicitWidth)) / 2

            GuideTabButton {
                id: normalTab
                objectName: "guideNormalTab"
                sequencePage: false
                width: Math.ceil(label.implicitWidth) + tabRow.share
                text: Lang.pick("普通检测", "Normal check", "通常の検査")
            }
            GuideTabButton {
                id: sequenceTab
                objectName: "guideSequenceTab"
                sequencePage: true
                x: normalTab.width + 8
                width: Math.ceil(label.implicitWidth) + tabRow.share
                text: Lang.pick("序列测试", "Sequence test", "シーケンステスト")
            }
        }

        GuideScrollView {
            id: scrollView
            objectName: "guideScrollView"
            x: 20; y: 106
            page: AppWindow.guideSequenceTab ? sequencePage : normalPage
            onPressed: panel.pagePressed()
        }

        AccessibleText {
            objectName: "guideHint"
            x: 20; y: 465; width: 248; height: 18
            text: Lang.pick("点击右上角 × 返回", "Click × to return", "× をクリックして戻る")
            color: Theme.quietText
            font.pixelSize: 11
        }

        ProgramButton {
            id: repositoryButton
            objectName: "repositoryButton"
            x: 276; y: 459; width: 108; height: 30
            text: "GitHub ↗"
            accessibleName: Lang.pick("打开 GitHub 仓库", "Open GitHub repository", "GitHub リポジトリを開く")
            onClicked: AppWindow.openRepository()
        }
    }

    Component { id: normalPage; NormalCheckGuideSteps {} }
    Component { id: sequencePage; SequenceTestGuideSteps {} }
}
