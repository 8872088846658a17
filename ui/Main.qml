import QtQuick
import Vornacle

// The main window: header, check card, action row, the two header buttons and
// the sixteen conditional children, all bound to the AppWindow contract.
Window {
    id: root

    width: Theme.windowWidth
    height: AppWindow.pageHeight
    minimumWidth: Theme.windowWidth
    maximumWidth: Theme.windowWidth
    minimumHeight: AppWindow.pageHeight
    maximumHeight: AppWindow.pageHeight
    color: Theme.page
    title: "Vornacle v" + AppWindow.appVersion

    // ---- Window-internal state -------------------------------------------

    // A capture waits for its key or a receiver probe runs.
    readonly property bool captureBusy: AppWindow.checkState === CheckState.waitingKey
                                        || AppWindow.checkState === CheckState.locating

    property bool checkCardVisible: !AppWindow.professionalMode && !AppWindow.guideOpen
                                    && AppWindow.checkState !== CheckState.filterResult
    property bool actionRowVisible: !AppWindow.professionalMode && !AppWindow.guideOpen
    property bool modifierHintVisible: !captureBusy
    property bool actionButtonCancels: captureBusy

    property bool controlTagEnabled: !captureBusy
    property bool optionTagEnabled: !captureBusy
    property bool shiftTagEnabled: !captureBusy
    property bool commandTagEnabled: !captureBusy

    property string controlTagName: AppWindow.isMacos ? "⌃ Ctrl" : "Ctrl"
    property string optionTagName: AppWindow.isMacos ? "⌥ Opt" : "Alt"
    property string shiftTagName: AppWindow.isMacos ? "⇧ Shift" : "Shift"
    property string commandTagName: AppWindow.isMacos ? "⌘ Cmd" : "Win"

    property string controlTagAddText: Lang.pick("添加 ", "Add ", "追加 ")
    property string optionTagAddText: controlTagAddText
    property string shiftTagAddText: controlTagAddText
    property string commandTagAddText: controlTagAddText
    property string controlTagRemoveText: Lang.pick("移除 ", "Remove ", "削除 ")
    property string optionTagRemoveText: controlTagRemoveText
    property string shiftTagRemoveText: controlTagRemoveText
    property string commandTagRemoveText: controlTagRemoveText

    property string controlTagAccessibleLabel: (AppWindow.controlSelected ? controlTagRemoveText : controlTagAddText) + controlTagName
    property string optionTagAccessibleLabel: (AppWindow.optionSelected ? optionTagRemoveText : optionTagAddText) + optionTagName
    property string shiftTagAccessibleLabel: (AppWindow.shiftSelected ? shiftTagRemoveText : shiftTagAddText) + shiftTagName
    property string commandTagAccessibleLabel: (AppWindow.commandSelected ? commandTagRemoveText : commandTagAddText) + commandTagName

    property bool guideButtonEnabled: AppWindow.checkState !== CheckState.locating && !AppWindow.sequenceRunning
    property string guideButtonGlyph: AppWindow.guideOpen ? "×" : "?"
    property string guideButtonLabel: AppWindow.guideOpen
                                      ? Lang.pick("关闭使用说明", "Close instructions", "使い方を閉じる")
                                      : Lang.pick("打开使用说明", "Open instructions", "使い方を開く")
    // The keys that only modify another, each with the modifier it holds: the
    // capture waits for a key without them.
    readonly property var modifierKeys: new Map([
        [Qt.Key_Control, Qt.ControlModifier], [Qt.Key_Shift, Qt.ShiftModifier], [Qt.Key_Alt, Qt.AltModifier],
        [Qt.Key_AltGr, 0], [Qt.Key_Meta, Qt.MetaModifier], [Qt.Key_Super_L, Qt.MetaModifier],
        [Qt.Key_Super_R, Qt.MetaModifier], [Qt.Key_Hyper_L, Qt.MetaModifier], [Qt.Key_Hyper_R, Qt.MetaModifier]])

    // At start the first control of the page holds the focus, so a screen
    // reader has something to read.
    Component.onCompleted: {
        const first = contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.ActiveWindowFocusReason)
    }

    // Written by the instructions button's own focus handlers.
    property alias guideButtonRingVisible: guideButton.ringVisible

    readonly property var languageCodes: [LanguageCode.chinese, LanguageCode.english, LanguageCode.japanese]
    readonly property var languageNames: ["简体中文", "English", "日本語"]
    property int languageIndex: Lang.pick(0, 1, 2)
    property string languageButtonText: languageNames[languageIndex] ?? ""
    property string languageButtonAccessibleLabel: Lang.pick("语言", "Language", "言語")
    property bool languageButtonRingVisible: false
    property bool languageMenuEnabled: AppWindow.checkState !== CheckState.locating && !AppWindow.sequenceRunning
    property bool languageMenuOpen: false
    property int languageMenuHighlight: 0
    // The language menu that is open, if any. Not typed as the menu: naming
    // its type here would load the menu and its popup library at start-up.
    property var languageMenuPopup: null

    readonly property bool anyTagSelected: AppWindow.controlSelected || AppWindow.optionSelected
                                           || AppWindow.shiftSelected || AppWindow.commandSelected
    readonly property string badgeText: {
        const macos = AppWindow.isMacos
        switch (AppWindow.checkState) {
        case CheckState.available: return macos ? "CHECKED" : "NO CONFLICT"
        case CheckState.ownerFound: return "OWNER"
        case CheckState.occupied: return "BLOCKED"
        case CheckState.reserved: return macos ? "SYSTEM SETTING" : "RESERVED"
        case CheckState.locating: return "LOCATING"
        case CheckState.waitingKey: return "LOCAL INPUT"
        case CheckState.error: return "ERROR"
        default: return "STANDBY"
        }
    }


    // One tag of the modifier row, bound to the window's properties and
    // callbacks that carry its modifier's name (control, option, shift, command).
    component RowTag: ModifierTag {
        required property var host
        required property string modifier
        objectName: modifier + "Tag"
        text: host[modifier + "TagName"]
        selected: AppWindow[modifier + "Selected"]
        enabled: host[modifier + "TagEnabled"]
        accessibleLabel: host[modifier + "TagAccessibleLabel"]
        onClicked: host[modifier + "TagClicked"]()
        onActivated: host[modifier + "TagActivate"]()
    }

    // ---- Window-internal callbacks ----------------------------------------

    function controlTagClicked() { AppWindow.controlSelected = !AppWindow.controlSelected; AppWindow.resetCheck() }
    function optionTagClicked() { AppWindow.optionSelected = !AppWindow.optionSelected; AppWindow.resetCheck() }
    function shiftTagClicked() { AppWindow.shiftSelected = !AppWindow.shiftSelected; AppWindow.resetCheck() }
    function commandTagClicked() { AppWindow.commandSelected = !AppWindow.commandSelected; AppWindow.resetCheck() }
    function controlTagActivate() { controlTag.click() }
    function optionTagActivate() { optionTag.click() }
    function shiftTagActivate() { shiftTag.click() }
    function commandTagActivate() { commandTag.click() }

    function actionButtonClicked() {
        const state = AppWindow.checkState
        const macos = AppWindow.isMacos
        if (state === CheckState.waitingKey || (state === CheckState.locating && macos)) {
            AppWindow.cancelCheck()
        } else if (state === CheckState.occupied || (macos && (state === CheckState.available || state === CheckState.reserved))) {
            AppWindow.locateOwner()
        } else {
            // Pressed from the keyboard the button holds the focus; a click gives it none.
            const byKeyboard = actionButton.activeFocus
            AppWindow.startCheck(AppWindow.controlSelected, AppWindow.optionSelected,
                                 AppWindow.shiftSelected, AppWindow.commandSelected)
            // The handler has entered "waiting-key" by now, which enables the scope.
            keyCapture.forceActiveFocus(byKeyboard ? Qt.OtherFocusReason : Qt.MouseFocusReason)
        }
    }

    function guideButtonClicked() {
        if (AppWindow.guideOpen) {
            AppWindow.guideOpen = false
            return
        }
        if (AppWindow.sequenceRunning || AppWindow.checkState === CheckState.locating)
            return
        if (AppWindow.checkState === CheckState.waitingKey)
            AppWindow.cancelCheck()
        AppWindow.guideSequenceTab = AppWindow.professionalMode
        AppWindow.guideScrollY = 0
        AppWindow.pickingKey = false
        AppWindow.guideOpen = true
        // The guide's host, then its first tab, so a screen reader has it and
        // Tab goes on from there: once the new panel is in place, or a screen
        // reader misses the first tab of a guide built for the first time. The
        // host holds the focus, so no tab shows a ring until Tab moves on.
        const withRing = false
        guideScope.forceActiveFocus()
        Qt.callLater(() => guideScope.focusFirstControl(withRing))
    }

    // The page's title and explanation, and a listener check's findings under
    // them; a verdict names the combination it judged, shown beside it on the card.
    function announceStatus() {
        const state = AppWindow.checkState
        const verdict = state === CheckState.available || state === CheckState.occupied
                        || state === CheckState.reserved
        let spoken = AppWindow.statusTitle + " " + (verdict ? AppWindow.combinationLabel + " " : "")
                     + AppWindow.statusDetail
        if (AppWindow.checkState === CheckState.filterResult)
            spoken += " " + AppWindow.resultDetails
        announcer.announce(Topic.status, spoken.trim())
    }

    // The accessible default and expand actions both open the menu.
    function languageButtonActivate() { showLanguageMenu() }

    function languageRowChosen(code) {
        AppWindow.guideScrollY = 0
        AppWindow.languageChosen(code)
    }

    function showLanguageMenu() {
        if (!languageMenuEnabled)
            return
        languageMenuHighlight = languageIndex
        languageMenuOpen = true
        const menu = languageMenuComponent().createObject(root, {
            parent: languageButton,
            names: root.languageNames,
            accessibleLabel: root.languageButtonAccessibleLabel,
            currentIndex: root.languageIndex,
            highlight: root.languageMenuHighlight,
            returnsKeyboardFocus: root.languageButtonRingVisible
        })
        menu.names = Qt.binding(() => root.languageNames)
        menu.currentIndex = Qt.binding(() => root.languageIndex)
        menu.highlight = Qt.binding(() => root.languageMenuHighlight)
        menu.scopeFocusChanged.connect((hasFocus) => root.languageMenuOpen = hasFocus)
        menu.rowClicked.connect((index) => root.chooseLanguageRow(index, true))
        menu.rowActivated.connect((index) => root.chooseLanguageRow(index, false))
        menu.highlightMoved.connect((index) => root.languageMenuHighlight = index)
        menu.closed.connect(() => {
            // Escape, a choice or a click outside: the focus goes back to the
            // button unless the click gave it to another control.
            if (!root.activeFocusItem || !root.activeFocusItem.activeFocusOnTab) {
                const shown = root.languageButtonRingVisible || menu.returnsKeyboardFocus
                languageButton.focusScope.forceActiveFocus(shown ? Qt.TabFocusReason : Qt.OtherFocusReason)
            }
            menu.destroy()
        })
        closeLanguageMenu()
        languageMenuPopup = menu
        languageMenuPopup.open()
        languageMenuPopup.focusScope.forceActiveFocus()
        // The highlighted row holds the focus, so the arrows and Return work
        // and a screen reader speaks the row.
        languageMenuPopup.focusRow(languageMenuHighlight)
    }

    // Takes the popup handle first, so a second close request finds nothing.
    function closeLanguageMenu() {
        const menu = languageMenuPopup
        languageMenuPopup = null
        if (menu)
            menu.close()
    }

    function chooseLanguageRow(index, byPointer) {
        if (byPointer) {
            languageButtonRingVisible = false
            if (languageMenuPopup)
                languageMenuPopup.returnsKeyboardFocus = false
        }
        languageRowChosen(languageCodes[index] ?? "")
        closeLanguageMenu()
    }

    // Components that the idle page does not show are loaded by address when
    // first needed, so start-up neither loads their types nor their imports.
    property Component languageMenuType: null
    function languageMenuComponent() {
        if (!languageMenuType)
            languageMenuType = Qt.createComponent("window/LanguageMenu.qml")
        return languageMenuType
    }

    // Brings the focus back to a control when the one that held it goes away.
    FocusKeeper { window: root }

    // ---- Element tree, in drawing order -----------------------------------

    Item {
        id: rootArea
        width: Theme.windowWidth
        height: AppWindow.pageHeight

        Item {
            id: header
            x: Theme.pageMargin; y: 24; width: Theme.contentWidth; height: 99

            Row {
                width: Theme.contentWidth; height: 34
                spacing: 10

                Rectangle {
                    id: logoTile
                    width: 34; height: 34
                    radius: 8
                    color: Theme.ink
                    Text {
                        id: logoLetter
                        x: (34 - width) / 2
                        y: (34 - height) / 2
                        text: "Vornacle".charAt(0)
                        color: Theme.logoLetter
                        font.pixelSize: 17
                        font.weight: 700
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Rectangle {
                        objectName: "accentBar"
                        x: 6; y: 27; width: 22; height: 2
                        color: AppWindow.statusColor
                    }
                }

                // Two lines share the block's height (less 1 between them) in
                // proportion to their natural heights.
                Item {
                    id: titleBlock
                    readonly property real firstLine: Math.max(appName.implicitHeight, versionText.implicitHeight)
                    readonly property real share: (height - 1) / (firstLine + tagline.implicitHeight)
                    width: Math.max(versionText.x + versionText.implicitWidth, tagline.implicitWidth)
                    height: 34
                    Text {
                        id: appName
                        height: Math.round(titleBlock.firstLine * titleBlock.share)
                        text: "Vornacle"
                        color: Theme.ink
                        font.pixelSize: 16
                        font.weight: 700
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        id: versionText
                        objectName: "versionText"
                        x: Math.ceil(appName.implicitWidth) + 7
                        height: appName.height
                        text: "v" + AppWindow.appVersion
                        color: Theme.textSecondary
                        font.pixelSize: 11
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        id: tagline
                        objectName: "tagline"
                        y: Math.round(titleBlock.firstLine * titleBlock.share + 1)
                        height: titleBlock.height - y
                        text: Lang.pick("一按，找到快捷键冲突", "One key to find the conflict", "1 キーで競合を検出")
                        color: Theme.textSecondary
                        font.pixelSize: 11
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Item {
                id: statusArea
                visible: !AppWindow.guideOpen
                FittedText {
                    objectName: "statusTitle"
                    x: 0; y: 90; width: Theme.contentWidth; height: 30
                    text: AppWindow.statusTitle
                    color: Theme.ink
                    font.pixelSize: 25
                    font.weight: 700
                }
            }
            Item {
                visible: !AppWindow.guideOpen
                FittedText {
                    objectName: "statusDetail"
                    // A second line, where needed, takes the free band down to the card.
                    x: 0; y: 123; width: Theme.contentWidth; height: wraps ? Theme.cardY - 24 - 123 : 16
                    text: AppWindow.statusDetail
                    color: Theme.textDetail
                    font.pixelSize: 13
                    lines: 2
                }
            }
        }

        // Above the card on the page, and so before it in Tab order.
        Loader {
            objectName: "modeSwitchSlot"
            active: !AppWindow.guideOpen && !AppWindow.appPanelOpen
            sourceComponent: ModeSwitch {}
        }

        Item {
            id: checkCard
            objectName: "checkCard"
            visible: root.checkCardVisible

            CardShadow { x: card.x; y: card.y; width: card.width; height: card.height }

            Rectangle {
                id: card
                x: Theme.pageMargin; y: Theme.cardY; width: Theme.contentWidth; height: 142
                color: Theme.cardFill
                border.width: 1
                border.color: Theme.cardBorder
                radius: Theme.cardRadius

                // The card's grid: fixed lines, written out rather than repeated
                // from a model, so the idle page needs no model machinery.
                component GridRow: Rectangle {
                    x: 18; width: 368; height: 1
                    color: AppWindow.checkState === CheckState.waitingKey ? Theme.gridRowWaiting : Theme.gridRow
                }
                component GridColumn: Rectangle {
                    y: 16; width: 1; height: 110
                    color: AppWindow.checkState === CheckState.waitingKey ? Theme.gridColumnWaiting : Theme.gridColumn
                }
                GridRow { y: 29 }
                GridRow { y: 57 }
                GridRow { y: 85 }
                GridRow { y: 113 }
                GridColumn { x: 79 }
                GridColumn { x: 151 }
                GridColumn { x: 223 }
                GridColumn { x: 295 }
                GridColumn { x: 367 }

                Row {
                    x: 18; y: 17; width: 368; height: 30
                    spacing: 7
                    RowTag { id: controlTag; host: root; modifier: "control" }
                    RowTag { id: optionTag; host: root; modifier: "option" }
                    RowTag { id: shiftTag; host: root; modifier: "shift" }
                    RowTag { id: commandTag; host: root; modifier: "command" }
                }

                Item {
                    visible: root.modifierHintVisible
                    Text {
                        objectName: "modifierHint"
                        x: 18; y: 58; width: 190; height: 38
                        text: root.anyTagSelected
                              ? Lang.pick("已选 tag 可再次单击移除", "Click a selected tag to remove it", "選択済みのタグをクリックして削除")
                              : Lang.pick("单击添加需要的修饰键", "Add the modifiers you need", "必要な修飾キーを追加")
                        color: Theme.textHint
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                SignalTrace {
                    objectName: "signalTrace"
                    x: 24; y: 55
                    color: AppWindow.statusColor
                    opacity: root.actionButtonCancels ? 1 : 0
                    Behavior on opacity { ButtonStateAnimation { duration: 160 } }
                }

                Rectangle {
                    objectName: "combinationBox"
                    x: 218; y: 58; width: 162; height: 44
                    color: Theme.field
                    border.width: 1
                    border.color: AppWindow.statusColor
                    radius: 10
                    Text {
                        objectName: "combinationText"
                        x: 6; y: 4; width: 150; height: 36
                        text: AppWindow.combinationLabel
                        color: Theme.ink
                        font.pixelSize: 13
                        font.weight: 650
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                // The badge at the left end, the note ending at the right end.
                Item {
                    x: 18; y: 118; width: 368; height: 16
                    Text {
                        id: badge
                        objectName: "badge"
                        height: 16
                        text: root.badgeText
                        color: AppWindow.statusColor
                        font.pixelSize: 10
                        font.weight: 700
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "statusNote"
                        width: Math.min(implicitWidth, 368 - badge.width)
                        x: 368 - width
                        height: 16
                        text: AppWindow.statusNote
                        color: Theme.textHint
                        font.pixelSize: 10
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        Item {
            objectName: "actionRow"
            visible: root.actionRowVisible
            Item {
                x: Theme.pageMargin; y: 354; width: Theme.contentWidth; height: Theme.actionHeight

                Loader {
                    objectName: "openFileLocationButtonSlot"
                    x: 0; width: 132; height: Theme.actionHeight
                    active: AppWindow.checkState === CheckState.ownerFound
                    source: "parts/OpenFileLocationButton.qml"
                }
                // Keeps its own width, up to the room left of the main action button.
                Loader {
                    objectName: "checkHintLineSlot"
                    x: 0; width: Math.min(implicitWidth, Theme.contentWidth - 14 - 154); height: Theme.actionHeight
                    active: AppWindow.checkState !== CheckState.ownerFound
                    sourceComponent: CheckHintLine {}
                }
                PrimaryButton {
                    id: actionButton
                    objectName: "actionButton"
                    x: 250; width: 154; height: Theme.actionHeight
                    text: AppWindow.actionLabel
                    fillColor: AppWindow.statusColor
                    enabled: AppWindow.actionEnabled
                    // A click acts without taking the keyboard focus.
                    focusOnClick: false
                    // Space, Return and its accessibility default action take the same click path.
                    onClicked: root.actionButtonClicked()
                    // Takes the target key while a capture waits for it. Inside
                    // the button, so while it holds the focus a screen reader
                    // has the button, which then reads "Cancel", as its current object.
                    // A focus item, which remembers how its focus came: after the
                    // verdict only keyboard focus goes on to the button (ui/FocusKeeper.h).
                    FocusItem {
                        id: keyCapture
                        objectName: "keyCapture"
                        x: -1; y: -1; width: 1; height: 1
                        enabled: AppWindow.checkState === CheckState.waitingKey && !AppWindow.guideOpen
                        activeFocusOnTab: true
                        Keys.onPressed: (event) => {
                            const held = Qt.AltModifier | Qt.ControlModifier | Qt.ShiftModifier | Qt.MetaModifier
                            const modifiers = event.modifiers & held
                            const ownModifier = root.modifierKeys.get(event.key)
                            if (ownModifier !== undefined) {
                                // A modifier alone, or a whole combination, is ignored on
                                // purpose: its first modifier has the prompt heard again.
                                if (!event.isAutoRepeat && (modifiers & ~ownModifier) === 0)
                                    root.announceStatus()
                            } else if (modifiers === 0) {
                                AppWindow.captureKeyPressed(event.text, AppWindow.controlSelected,
                                                            AppWindow.optionSelected, AppWindow.shiftSelected,
                                                            AppWindow.commandSelected)
                            }
                            event.accepted = true
                        }
                    }
                }
            }
        }

        Loader {
            objectName: "checkListenersButtonSlot"
            active: !AppWindow.professionalMode && AppWindow.isMacos && AppWindow.combinationReady
                    && AppWindow.checkState !== CheckState.locating && !AppWindow.guideOpen
            source: "parts/CheckListenersButton.qml"
            onLoaded: item.panelFocusScope = appPanelScope
        }
        Loader {
            objectName: "statusDetailPanelSlot"
            active: AppWindow.checkState === CheckState.filterResult && !AppWindow.guideOpen
            source: "parts/StatusDetailPanel.qml"
        }

        PanelScope {
            id: guideScope
            objectName: "guideScope"
            width: Theme.windowWidth; height: AppWindow.pageHeight
            enabled: AppWindow.guideOpen
            Loader {
                objectName: "usageGuidePanelSlot"
                active: AppWindow.guideOpen
                source: "guide/UsageGuidePanel.qml"
            }
        }

        Loader {
            id: sequenceWorkspaceSlot
            objectName: "sequenceWorkspaceSlot"
            active: AppWindow.professionalMode && !AppWindow.guideOpen
            source: "sequence/SequenceWorkspace.qml"
        }
        Loader {
            id: sequenceResultSummarySlot
            objectName: "sequenceResultSummarySlot"
            active: AppWindow.professionalMode && !AppWindow.guideOpen
            source: "parts/SequenceResultSummary.qml"
        }
        Loader {
            objectName: "sequenceRunBarSlot"
            active: AppWindow.professionalMode && !AppWindow.guideOpen
            source: "sequence/SequenceRunBar.qml"
        }

        // The header's two buttons come after the page in Tab order.
        ProgramButton {
            id: guideButton
            objectName: "guideButton"
            x: 402; y: 26; width: Theme.controlHeight; height: Theme.controlHeight
            radius: Theme.buttonRadius
            text: root.guideButtonGlyph
            enabled: root.guideButtonEnabled
            // Announced by what it does, not by its glyph.
            accessibleName: root.guideButtonLabel
            onClicked: root.guideButtonClicked()
        }

        LanguageButton {
            id: languageButton
            objectName: "languageButton"
            x: 282; y: 26
            text: root.languageButtonText
            accessibleLabel: root.languageButtonAccessibleLabel
            enabled: root.languageMenuEnabled
            ringVisible: root.languageButtonRingVisible
            expanded: root.languageMenuOpen
            onFocusGained: (reason) => root.languageButtonRingVisible =
                               reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason
            onFocusLost: root.languageButtonRingVisible = false
            onClicked: {
                root.languageButtonRingVisible = false
                root.showLanguageMenu()
            }
            onActivated: root.languageButtonActivate()
        }

        // Speaks each outcome once, in the window's language, without taking
        // the focus; also a focused control's new label (ui/Announcer.h).
        Announcer {
            id: announcer
            objectName: "announcer"
            // Progress is read at most once a second: a countdown by its seconds, not by its ticks.
            pacedTopics: [Topic.panel, Topic.sequence]
            // The pages' own topics, heard only while their page is shown.
            pages: ({
                [Topic.status]: statusArea,
                [Topic.panel]: appSelectionPanelSlot.item,
                [Topic.plan]: sequenceWorkspaceSlot.item,
                [Topic.steps]: sequenceWorkspaceSlot.item,
                [Topic.pick]: sequenceWorkspaceSlot.item,
                [Topic.history]: sequenceWorkspaceSlot.item,
                [Topic.recent]: sequenceWorkspaceSlot.item,
                [Topic.sequence]: sequenceResultSummarySlot.item
            })
        }
        // What the window reads out as the outcome of what the user did.
        Connections {
            target: AppWindow
            function onAnnouncementRequested(topic: string, message: string) { announcer.announce(topic, message) }
            function onStatusTitleChanged() { root.announceStatus() }
            function onStatusDetailChanged() { root.announceStatus() }
            function onResultDetailsChanged() { root.announceStatus() }
            function onCombinationLabelChanged() { root.announceStatus() }
            function onAppPanelStatusChanged() { announcer.announce(Topic.panel, AppWindow.appPanelStatus) }
            function onSequenceStatusChanged() { announcer.announce(Topic.sequence, AppWindow.sequenceStatus) }
            function onPlanMessageChanged() { announcer.announce(Topic.plan, AppWindow.planMessage) }
            // Back from the guide, the page is heard again.
            function onGuideOpenChanged() {
                if (!AppWindow.guideOpen)
                    root.announceStatus()
            }
            function onPlanSummaryChanged() { announcer.announce(Topic.steps, AppWindow.planSummary) }
            function onLanguageChanged() {
                const index = root.languageCodes.indexOf(AppWindow.language)
                announcer.announceAlone(Topic.language, root.languageNames[index < 0 ? 0 : index])
            }
        }

        PanelScope {
            id: appPanelScope
            objectName: "appPanelScope"
            width: Theme.windowWidth; height: AppWindow.pageHeight
            enabled: AppWindow.appPanelOpen
            Loader {
                id: appSelectionPanelSlot
                objectName: "appSelectionPanelSlot"
                active: AppWindow.appPanelOpen
                source: "parts/AppSelectionPanel.qml"
            }
        }
    }
}
