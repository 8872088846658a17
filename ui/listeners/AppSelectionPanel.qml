import QtQuick
import Vornacle

// The page of the global-listener check: pick one to six candidate programs
// and start. It covers the whole page; only Back writes a window property.
Rectangle {
    id: panel

    readonly property alias backButton: back
    readonly property alias refreshButton: refresh
    readonly property alias startButton: start
    readonly property alias list: list
    readonly property alias statusLine: status


    width: Theme.windowWidth
    height: AppWindow.pageHeight
    color: Theme.cardFill

    // Each opening says where the check stands, though the text may not have
    // changed since the last one (the window speaks a change of it as well).
    Component.onCompleted: AppWindow.announce(Topic.Panel, AppWindow.appPanelStatus)

    // The description's last sentence, heard on its own as a tick reaches the
    // limit: from then on the arrows pass the rows that cannot be ticked.
    readonly property string limitText: Lang.pick("最多选择 %1 个软件。", "Select up to %1 apps.", "最大%1個を選択。")
                                         .arg(Limits.maxListenerApps)
    Connections {
        target: AppWindow
        function onSelectedAppCountChanged() {
            if (AppWindow.selectedAppCount === Limits.maxListenerApps)
                AppWindow.announce(Topic.Panel, panel.limitText)
        }
    }

    // The panel covers the page, so Tab stays among its own controls: after
    // the last one it comes back to the first, and Shift+Tab the other way round.
    function firstControl() {
        // The list's one Tab stop, which the view keeps built as its current row.
        const row = list.currentItem as AppSelectionRow
        if (row && row.checkBox.enabled && row.checkBox.activeFocusOnTab)
            return row.checkBox
        return back
    }
    function lastControl() {
        return start.enabled ? start : refresh
    }
    function wrapFocus(event, from, forward) {
        if (from !== (forward ? lastControl() : firstControl())) {
            event.accepted = false
            return
        }
        const to = forward ? firstControl() : lastControl()
        to.forceActiveFocus(forward ? Toolkit.TabFocusReason : Toolkit.BacktabFocusReason)
        event.accepted = true
    }

    // Swallows every pointer event that nothing above takes, so the page beneath stays inert.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Toolkit.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    AccessibleText {
        x: Theme.panelMargin; y: 22; width: Theme.panelContentWidth; height: 32
        text: Lang.pick("选择参与检查的软件", "Choose apps to check", "検査するアプリを選択")
        font.pixelSize: 23
        font.weight: 700
        color: Theme.ink
        wrapMode: Text.NoWrap
    }

    AccessibleText {
        x: Theme.panelMargin; y: 65; width: Theme.panelContentWidth; height: 76
        text: Lang.pick("将暂时停用所选软件的全局监听，并多次触发此组合。其间其他快捷键或按键重映射也可能暂停。",
                         "Their global listeners will pause briefly. The shortcut runs several times; other shortcuts or remapping may pause too. ",
                         "選択したアプリのグローバル監視を一時停止し、組み合わせを複数回送信します。他のショートカットやキー変更も一時停止します。")
              + panel.limitText
        font.pixelSize: 13
        color: Theme.textDetail
        wrapMode: Text.WordWrap
    }

    Item {
        x: Theme.panelMargin; y: 148; width: Theme.panelContentWidth; height: 232

        // Ticking a row changes only that row's roles, so its delegate (and
        // its keyboard focus) stays; a new listing resets the model and
        // rebuilds the rows. The view builds only the rows near what it shows,
        // and keeps the list's Tab stop built as its current row.
        ListView {
            id: list
            width: Theme.panelContentWidth
            height: 232
            clip: true
            spacing: 8
            model: AppWindow.listenerCandidates
            currentIndex: grid.stopPlace.y
            delegate: AppSelectionRow {
                // A panel focuses its list's stop as soon as its first rows are built.
                Component.onCompleted: panel.rowBuilt() // qmllint disable unqualified
                onBacktabPressed: (event) => panel.wrapFocus(event, checkBox, false)
            }
            // Beneath the rows: takes every press they do not, so a drag
            // never moves the list; the wheel passes to the list.
            MouseArea {
                parent: list.contentItem
                z: -1
                y: list.originY
                width: list.width
                height: Math.max(list.height, list.contentHeight)
                preventStealing: true
            }
        }
        ScrollRail {
            objectName: "verticalScrollBar"
            x: Theme.panelContentWidth - width
            height: 232
            flickable: list
        }
    }

    function rowBuilt() { grid.rowAdded() }
    // One Tab stop; the arrows walk the candidates.
    ListGrid {
        id: grid
        rows: list.contentItem
    }

    AccessibleText {
        id: status
        x: Theme.panelMargin; y: 390; width: Theme.panelContentWidth; height: 50
        text: AppWindow.appPanelStatus
        font.pixelSize: 12
        color: Theme.quietText
        wrapMode: Text.WordWrap
    }

    // Back, Refresh and Start check: each as wide as its label plus an equal
    // share of the row's spare width.
    Item {
        id: buttonRow
        x: Theme.panelMargin; y: 456; width: Theme.panelContentWidth; height: 40

        readonly property real spare: Math.max(0, width - 20 - back.implicitWidth - refresh.implicitWidth - start.implicitWidth)

        ProgramButton {
            id: back
            Keys.onBacktabPressed: (event) => panel.wrapFocus(event, back, false)
            x: 0
            width: implicitWidth + buttonRow.spare / 3
            height: 40
            radius: Theme.buttonRadius
            font.pixelSize: 13
            text: Lang.pick("返回", "Back", "戻る")
            onClicked: AppWindow.appPanelOpen = false
        }
        ProgramButton {
            id: refresh
            Keys.onTabPressed: (event) => panel.wrapFocus(event, refresh, true)
            x: back.width + 10
            width: implicitWidth + buttonRow.spare / 3
            height: 40
            radius: Theme.buttonRadius
            font.pixelSize: 13
            text: Lang.pick("刷新列表", "Refresh", "更新")
            onClicked: {
                AppWindow.listListenerCandidates()
                // The new listing is heard: how many apps it holds, or the notice in their place.
                const listed = list.count > 0
                        ? Lang.pick("已列出 %1 个软件", "Apps listed: %1", "表示したアプリ：%1 個").arg(list.count) + " "
                        : ""
                AppWindow.announce(Topic.Panel, listed + AppWindow.appPanelStatus)
            }
        }
        PrimaryButton {
            id: start
            Keys.onTabPressed: (event) => panel.wrapFocus(event, start, true)
            x: refresh.x + refresh.width + 10
            width: implicitWidth + buttonRow.spare / 3
            height: Theme.actionHeight
            fillColor: StatusColors.caution
            enabled: AppWindow.selectedAppCount > 0 && AppWindow.selectedAppCount <= Limits.maxListenerApps
            text: Lang.pick("开始检查", "Start check", "検査を開始")
            onClicked: AppWindow.startListenerCheck()
        }
    }
}
