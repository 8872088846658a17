import QtQuick
import Vornacle

// The Professional page's card: title, Clear, the plan summary, the three
// tabs and the pages they choose. Everything shown comes from AppWindow; the
// card only writes sequenceTab and asks for clearSteps.
Item {
    id: workspace
    objectName: "sequenceWorkspace"

    readonly property bool hasHistory: AppWindow.historyEntries.count > 0
    // Everything under the recent strip moves down while it is shown.
    readonly property int shift: hasHistory ? 36 : 0
    readonly property int tab: AppWindow.sequenceTab
    // The step list's row and button last focused, kept while another tab is
    // shown: Tab comes back to them.
    property point stepPlace: Qt.point(0, 0)

    x: Theme.pageMargin; y: Theme.cardY; width: Theme.contentWidth; height: 420

    // A new page is heard by its tab's name, whether chosen or shown by a
    // result; a tab chosen from the keyboard is heard as it takes the focus.
    onTabChanged: {
        if (!tab0.activeFocus && !tab1.activeFocus && !tab2.activeFocus)
            AppWindow.announce(Topic.Page, tabBar.words[tab] ?? "")
    }

    // Only a delete makes the stored plans fewer: what the strip holds then is
    // heard, the summaries of the plans left, as a sighted user reads them.
    readonly property int historyCount: AppWindow.historyEntries.count
    property int shownHistoryCount: 0
    Component.onCompleted: shownHistoryCount = historyCount
    onHistoryCountChanged: {
        const before = shownHistoryCount
        shownHistoryCount = historyCount
        if (historyCount >= before)
            return
        const model = AppWindow.historyEntries
        const left = []
        for (let i = 0; i < historyCount; ++i)
            left.push(model.data(model.index(i, 0)))
        AppWindow.announce(Topic.Recent, left.join(" "))
    }

    CardShadow { x: card.x; y: card.y; width: card.width; height: card.height }

    Rectangle {
        id: card
        objectName: "sequenceCard"
        width: Theme.contentWidth; height: 420
        color: Theme.cardFill
        border.width: 1
        border.color: Theme.cardBorder
        radius: Theme.cardRadius

        AccessibleText {
            objectName: "workspaceTitle"
            x: 16; y: 14; width: 90; height: 18
            text: Lang.pick("编排序列", "SEQUENCE", "シーケンス")
            color: StatusColors.success
            font.pixelSize: 10
            font.weight: 700
            clip: true
        }

        ProgramButton {
            id: clearButton
            objectName: "clearButton"
            x: 336; y: 10
            // Fills its 52 px box unless the label cannot fit.
            width: Math.max(52, label.implicitWidth)
            height: 26
            font.pixelSize: 11
            text: Lang.pick("清空", "Clear", "消去")
            available: AppWindow.sequenceEditable && AppWindow.planSteps.count > 0
            // Clear keeps the focus once the plan is empty; clear-steps then
            // says again what the empty plan lacks.
            handlerRefuses: true
            onClicked: AppWindow.clearSteps()
        }

        Loader {
            objectName: "historyErrorNoticeSlot"
            x: 108; y: 14; width: 218; height: 18
            active: AppWindow.historyError !== ""
            sourceComponent: HistoryErrorNotice {}
        }
        Loader {
            objectName: "recentSequenceListSlot"
            x: 16; y: 42; width: 372; height: 28
            active: workspace.hasHistory
            sourceComponent: RecentSequenceList {}
        }

        ScrollArea {
            id: summaryArea
            objectName: "summaryArea"
            x: 16; y: 38 + workspace.shift; width: 372; height: 54
            contentWidth: 372
            contentHeight: Math.max(54, summaryColumn.implicitHeight)

            Column {
                id: summaryColumn
                width: 372
                spacing: 5
                AccessibleText {
                    id: planSummary
                    objectName: "planSummary"
                    width: 372
                    text: AppWindow.planSummary !== "" ? AppWindow.planSummary
                                                       : Lang.pick("在下方添加按键步骤", "Add key steps below", "下でキーステップを追加")
                    color: Theme.ink
                    font.pixelSize: 13
                    font.weight: 650
                    wrapMode: Text.WordWrap
                }
                AccessibleText {
                    objectName: "countdownNote"
                    width: 372
                    text: Lang.pick("应用内快捷键请在 3 秒倒计时内切到目标窗口。",
                                    "For in-app shortcuts, switch to the target window during the 3-second countdown.",
                                    "アプリ内の操作は3秒の間に対象ウィンドウへ切り替えます。")
                    color: Theme.quietText
                    font.pixelSize: 11
                    wrapMode: Text.WordWrap
                }
            }
        }

        Rectangle {
            objectName: "summarySeparator"
            x: 16; y: 104 + workspace.shift; width: 372; height: 1
            color: Theme.ruleLine
        }

        ChoiceRow {
            id: tabBar
            objectName: "tabBar"
            x: 16; y: 114 + workspace.shift; width: 372; height: 28
            choices: [tab0, tab1, tab2]

            // The result pages' names, which also name their lists.
            readonly property string sentWord: Lang.pick("发送记录", "Sent", "送信")
            readonly property string responsesWord: Lang.pick("软件响应", "Responses", "応答")
            readonly property var words: [Lang.pick("编排", "Sequence", "編集"),
                                          sentWord + " (" + AppWindow.sentEvents.count + ")",
                                          responsesWord + " (" + AppWindow.responses.count + ")"]
            // Each tab keeps its label's natural width; what is left of the
            // row is shared equally.
            readonly property real extra: (372 - 16 - tab0.label.implicitWidth - tab1.label.implicitWidth
                                           - tab2.label.implicitWidth) / 3

            SequenceTabButton {
                id: tab0
                objectName: "tabButton0"
                index: SequenceTab.steps
                x: 0
                width: label.implicitWidth + tabBar.extra
                text: tabBar.words[0]
            }
            SequenceTabButton {
                id: tab1
                objectName: "tabButton1"
                index: SequenceTab.sent
                x: tab0.width + 8
                width: label.implicitWidth + tabBar.extra
                text: tabBar.words[1]
            }
            SequenceTabButton {
                id: tab2
                objectName: "tabButton2"
                index: SequenceTab.responses
                x: tab1.x + tab1.width + 8
                width: label.implicitWidth + tabBar.extra
                text: tabBar.words[2]
            }
        }

        // The pages: each part exists only while its tab is chosen. The step
        // editor's own parts come in their slots.
        Loader {
            id: stepListSlot
            objectName: "stepListSlot"
            x: 16; y: 154 + workspace.shift; width: 372; height: 160 - workspace.shift
            active: workspace.tab === SequenceTab.steps
            sourceComponent: StepList {
                stopPlace: workspace.stepPlace // qmllint disable unqualified
                onStopPlaceChanged: workspace.stepPlace = stopPlace // qmllint disable unqualified
            }
        }
        Loader {
            objectName: "keyPickRowSlot"
            x: 16; y: 320; width: 372; height: 24
            active: workspace.tab === SequenceTab.steps
            sourceComponent: KeyPickRow {}
        }
        Loader {
            objectName: "addStepFormSlot"
            x: 16; y: 350; width: 372; height: 32
            active: workspace.tab === SequenceTab.steps
            sourceComponent: AddStepForm {}
        }
        Loader {
            objectName: "stepEditorHintSlot"
            x: 16; y: 388; width: 372; height: 22
            active: workspace.tab === SequenceTab.steps
            sourceComponent: StepEditorHint {}
        }
        Loader {
            objectName: "sentEventHeaderSlot"
            x: 16; y: 154 + workspace.shift; width: 372; height: 18
            active: workspace.tab === SequenceTab.sent
            sourceComponent: SentEventHeader {}
        }
        Loader {
            objectName: "sentEventListSlot"
            x: 16; y: 178 + workspace.shift; width: 372; height: 226 - workspace.shift
            active: workspace.tab === SequenceTab.sent
            sourceComponent: SentEventList {
                accessibleName: tabBar.sentWord // qmllint disable unqualified
            }
        }
        Loader {
            objectName: "sentEventEmptyNoticeSlot"
            x: 16; y: 180 + workspace.shift; width: 372; height: 44
            active: workspace.tab === SequenceTab.sent && AppWindow.sentEvents.count === 0
            sourceComponent: ResultEmptyNotice {
                text: Lang.pick("尚未发送按键事件", "No events sent yet", "まだ送信されていません")
            }
        }
        Loader {
            objectName: "responseListSlot"
            x: 16; y: 154 + workspace.shift; width: 372; height: 250 - workspace.shift
            active: workspace.tab === SequenceTab.responses
            sourceComponent: ResponseList {
                accessibleName: tabBar.responsesWord // qmllint disable unqualified
            }
        }
        Loader {
            objectName: "responseEmptyNoticeSlot"
            x: 16; y: 180 + workspace.shift; width: 372; height: 84
            active: workspace.tab === SequenceTab.responses && AppWindow.responses.count === 0
            sourceComponent: ResultEmptyNotice {
                text: Lang.pick("尚未观察到受支持的响应；不能据此排除其他键盘监听。",
                                "No supported response observed. This does not rule out other keyboard listeners.",
                                "対応する応答を観測していません。他のキー監視は除外できません。")
            }
        }
    }
}
