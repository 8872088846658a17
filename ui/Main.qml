import QtQuick
import Vornacle

// The main window: header, check card, action row, the two header buttons and
// the children each page, panel or menu shows while it is open, all bound to
// the AppWindow contract.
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

    property bool checkCardVisible: !AppWindow.professionalMode && !AppWindow.guideOpen
                                    && AppWindow.checkState !== CheckState.filterResult
    property bool actionRowVisible: !AppWindow.professionalMode && !AppWindow.guideOpen

    property bool guideButtonEnabled: AppWindow.checkState !== CheckState.locating && !AppWindow.sequenceRunning
    property string guideButtonGlyph: AppWindow.guideOpen ? "×" : "?"
    property string guideButtonLabel: AppWindow.guideOpen
                                      ? Lang.pick("关闭使用说明", "Close instructions", "使い方を閉じる")
                                      : Lang.pick("打开使用说明", "Open instructions", "使い方を開く")
    // The keys that only modify another: the modifier each holds, or -1 for
    // any other key. The capture waits for a key without them. A function,
    // compiled ahead of time, rather than a table built at start-up.
    function modifierOfKey(key: int): int {
        switch (key) {
        case Toolkit.Key_Control: return Toolkit.ControlModifier
        case Toolkit.Key_Shift: return Toolkit.ShiftModifier
        case Toolkit.Key_Alt: return Toolkit.AltModifier
        case Toolkit.Key_AltGr: return 0
        case Toolkit.Key_Meta:
        case Toolkit.Key_Super_L:
        case Toolkit.Key_Super_R:
        case Toolkit.Key_Hyper_L:
        case Toolkit.Key_Hyper_R: return Toolkit.MetaModifier
        default: return -1
        }
    }

    // At start the first control of the page holds the focus, so a screen
    // reader has something to read.
    Component.onCompleted: focusFirstControl()
    function focusFirstControl(): void {
        const first = contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Toolkit.ActiveWindowFocusReason)
    }

    // Whether the instructions button shows its focus ring: the button's own rule.
    property alias guideButtonRingVisible: guideButton.visualFocus

    readonly property var languageCodes: [LanguageCode.chinese, LanguageCode.english, LanguageCode.japanese]
    readonly property var languageNames: ["简体中文", "English", "日本語"]
    property int languageIndex: Lang.pick(0, 1, 2)
    property string languageButtonText: languageNames[languageIndex] ?? ""
    property string languageButtonAccessibleLabel: Lang.pick("语言", "Language", "言語")
    property bool languageButtonRingVisible: false
    property bool languageMenuEnabled: AppWindow.checkState !== CheckState.locating && !AppWindow.sequenceRunning
    property bool languageMenuOpen: false
    property int languageMenuHighlight: 0
    // Whether the language menu exists: from its opening until it has closed.
    property bool languageMenuShown: false
    // The language menu that is open, if any. Not typed as the menu: naming
    // its type here would load the menu and its popup library at start-up.
    readonly property var languageMenuPopup: languageMenu.item

    // ---- Window-internal callbacks ----------------------------------------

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
            keyCapture.forceActiveFocus(byKeyboard ? Toolkit.OtherFocusReason : Toolkit.MouseFocusReason)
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
        // The guide's host, then its chosen tab, so a screen reader has it and
        // Tab goes on from there: once the new panel is in place, or a screen
        // reader misses the tab of a guide built for the first time. The
        // host holds the focus, so no tab shows a ring until Tab moves on.
        const withRing = false
        guideScope.forceActiveFocus()
        Qt.callLater(() => guideScope.focusFirstControl(withRing, usageGuidePanelSlot.item?.chosenTab ?? null))
    }

    function escapePressed(): bool {
        if (AppWindow.guideOpen) {
            guideButton.press()
            // Back on the button that opened the guide (its tab may hold a
            // focus without ring, which the focus keeping leaves alone).
            if (!AppWindow.guideOpen)
                guideButton.forceActiveFocus(Toolkit.OtherFocusReason)
        } else if (AppWindow.appPanelOpen) {
            appSelectionPanelSlot.item?.backButton.press()
        } else if (AppWindow.checkState === CheckState.locating && AppWindow.isMacos) {
            actionButton.press()
        } else if (AppWindow.sequenceRunning) {
            sequenceRunBarSlot.item?.runButton.press()
        } else {
            return false
        }
        return true
    }

    // The page's title and explanation, and a listener check's findings under
    // them; a verdict names the combination it judged, shown beside it on the card.
    function announceStatus() {
        const state = AppWindow.checkState
        const verdict = state === CheckState.available || state === CheckState.occupied
                        || state === CheckState.reserved || state === CheckState.error
        let spoken = AppWindow.statusTitle + " " + (verdict ? AppWindow.combinationLabel + " " : "")
                     + AppWindow.statusDetail
        if (AppWindow.checkState === CheckState.filterResult)
            spoken += " " + AppWindow.resultDetails
        announcer.announce(Topic.Status, spoken.trim())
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
        // A menu already open gives way to a new one.
        languageMenuShown = false
        languageMenuShown = true
    }

    function closeLanguageMenu() {
        if (languageMenuPopup)
            languageMenuPopup.close()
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

    // Brings the focus back to a control when the one that held it goes away.
    FocusKeeper { window: root }

    // ---- Element tree, in drawing order -----------------------------------

    Item {
        id: rootArea
        width: Theme.windowWidth
        height: AppWindow.pageHeight

        // Escape that no control took: it leaves the open panel, or cancels
        // what runs, by the path of the control that does so by a click. The
        // key waits take Escape as their key, and the keys a sequence test
        // posts reach no item (src/pages/sequence_key_filter.cpp).
        Keys.onEscapePressed: (event) => event.accepted = root.escapePressed()

        WindowHeader {
            id: header
        }

        // Above the card on the page, and so before it in Tab order.
        Loader {
            objectName: "modeSwitchSlot"
            active: !AppWindow.guideOpen && !AppWindow.appPanelOpen
            sourceComponent: ModeSwitch {}
        }

        CheckCard {
            visible: root.checkCardVisible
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
                    // verdict only keyboard focus goes on to the button (ui/items/FocusKeeper.h).
                    FocusItem {
                        id: keyCapture
                        objectName: "keyCapture"
                        x: -1; y: -1; width: 1; height: 1
                        enabled: AppWindow.checkState === CheckState.waitingKey && !AppWindow.guideOpen
                        activeFocusOnTab: true
                        // Every key is the wait's, so no shortcut (a popup's
                        // Escape) may take it first; the key itself comes
                        // once the screen reader has let it pass.
                        Keys.onShortcutOverride: (event) => event.accepted = true
                        Keys.onPressed: (event) => {
                            const held = Toolkit.AltModifier | Toolkit.ControlModifier | Toolkit.ShiftModifier | Toolkit.MetaModifier
                            const modifiers = event.modifiers & held
                            const ownModifier = root.modifierOfKey(event.key)
                            if (ownModifier >= 0) {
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
            // A press on the guide's blank area or its page gives the focus to
            // the host, as a click on a page does: a tab's focus, and its ring, go.
            function takePointerFocus() {
                guideScope.forceActiveFocus(Toolkit.MouseFocusReason)
                for (let item = root.activeFocusItem; item && item !== guideScope; item = item.parent)
                    item.focus = false
            }
            MouseArea {
                objectName: "guideHostArea"
                width: guideScope.width; height: guideScope.height
                onPressed: guideScope.takePointerFocus()
            }
            Loader {
                id: usageGuidePanelSlot
                objectName: "usageGuidePanelSlot"
                active: AppWindow.guideOpen
                source: "guide/UsageGuidePanel.qml"
            }
            Connections {
                target: usageGuidePanelSlot.item
                function onPagePressed() { guideScope.takePointerFocus() }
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
            id: sequenceRunBarSlot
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
                               reason === Toolkit.TabFocusReason || reason === Toolkit.BacktabFocusReason
            onFocusLost: root.languageButtonRingVisible = false
            onClicked: {
                root.languageButtonRingVisible = false
                root.showLanguageMenu()
            }
            onActivated: root.languageButtonActivate()
        }
        // The language menu under the button, loaded by address only while it
        // is shown: start-up loads neither its type nor its popup library.
        Loader {
            id: languageMenu
            parent: languageButton
            active: root.languageMenuShown
            source: "window/LanguageMenu.qml"
            onLoaded: {
                item.returnsKeyboardFocus = root.languageButtonRingVisible
                item.open()
                item.focusScope.forceActiveFocus()
                // The highlighted row holds the focus, so the arrows and
                // Return work and a screen reader speaks the row.
                item.focusRow(root.languageMenuHighlight)
            }
            Binding { target: languageMenu.item; property: "names"; value: root.languageNames }
            Binding { target: languageMenu.item; property: "accessibleLabel"; value: root.languageButtonAccessibleLabel }
            Binding { target: languageMenu.item; property: "currentIndex"; value: root.languageIndex }
            Binding { target: languageMenu.item; property: "highlight"; value: root.languageMenuHighlight }
            Connections {
                target: languageMenu.item
                ignoreUnknownSignals: true
                function onScopeFocusChanged(hasFocus: bool) { root.languageMenuOpen = hasFocus }
                function onRowClicked(index: int) { root.chooseLanguageRow(index, true) }
                function onRowActivated(index: int) { root.chooseLanguageRow(index, false) }
                function onHighlightMoved(index: int) { root.languageMenuHighlight = index }
                // Escape, a choice or a click outside: the focus goes back to
                // the button unless the click gave it to another control.
                function onClosed() {
                    if (!root.activeFocusItem || !root.activeFocusItem.activeFocusOnTab) {
                        const shown = root.languageButtonRingVisible || languageMenu.item.returnsKeyboardFocus
                        languageButton.focusScope.forceActiveFocus(shown ? Toolkit.TabFocusReason
                                                                         : Toolkit.OtherFocusReason)
                    }
                    root.languageMenuShown = false
                }
            }
        }

        // Speaks each outcome once, in the window's language, without taking
        // the focus; also a focused control's new label (ui/access/Announcer.h).
        Announcer {
            id: announcer
            objectName: "announcer"
            // Progress is read at most once a second: a countdown by its seconds, not by its ticks.
            pacedTopics: [Topic.Panel, Topic.Sequence]
            // The pages' own topics, heard only while their page is shown.
            pages: ({
                [Topic.Status]: header.statusArea,
                [Topic.Panel]: appSelectionPanelSlot.item,
                [Topic.Plan]: sequenceWorkspaceSlot.item,
                [Topic.Steps]: sequenceWorkspaceSlot.item,
                [Topic.Pick]: sequenceWorkspaceSlot.item,
                [Topic.History]: sequenceWorkspaceSlot.item,
                [Topic.Recent]: sequenceWorkspaceSlot.item,
                [Topic.Sequence]: sequenceResultSummarySlot.item
            })
        }
        // What the window reads out as the outcome of what the user did.
        Connections {
            target: AppWindow
            function onAnnouncementRequested(topic: int, message: string) { announcer.announce(topic, message) }
            function onStatusTitleChanged() { root.announceStatus() }
            function onStatusDetailChanged() { root.announceStatus() }
            function onResultDetailsChanged() { root.announceStatus() }
            function onCombinationLabelChanged() { root.announceStatus() }
            function onAppPanelStatusChanged() { announcer.announce(Topic.Panel, AppWindow.appPanelStatus) }
            function onSequenceStatusChanged() { announcer.announce(Topic.Sequence, AppWindow.sequenceStatus) }
            function onPlanMessageChanged() { announcer.announce(Topic.Plan, AppWindow.planMessage) }
            // Back from the guide, the page is heard again.
            function onGuideOpenChanged() {
                if (!AppWindow.guideOpen)
                    root.announceStatus()
            }
            function onLanguageChanged() {
                const index = root.languageCodes.indexOf(AppWindow.language)
                announcer.announceAlone(Topic.Language, root.languageNames[index < 0 ? 0 : index])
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
                source: "listeners/AppSelectionPanel.qml"
            }
        }
    }
}
