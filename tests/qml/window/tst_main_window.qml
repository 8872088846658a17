import QtQuick
import QtTest
import Vornacle
import VornacleTest
import "../fade_check.js" as FadeCheck

// The root window: its structure, states, focus and fades.
MainWindowCase {
    id: testCase
    name: "MainWindow"

    // ---- Structure -----------------------------------------------------

    // Every combination of the properties the conditions read.
    function test_conditional_children_data() {
        const rows = []
        const states = ["idle", "waiting-key", "locating", "occupied", "owner-found", "filter-result", "sequence-testing"]
        for (const state of states)
            for (const guide of [false, true])
                for (const pro of [false, true])
                    for (const panel of [false, true])
                        for (const macos of [false, true])
                            rows.push({ tag: [state, guide ? "guide" : "-", pro ? "pro" : "normal",
                                              panel ? "panel" : "-", macos ? "mac" : "win"].join(" "),
                                        state: state, guide: guide, pro: pro, panel: panel, macos: macos })
        return rows
    }
    function test_conditional_children(data) {
        AppWindow.isMacos = data.macos
        AppWindow.combinationReady = true
        AppWindow.checkState = data.state
        AppWindow.guideOpen = data.guide
        AppWindow.professionalMode = data.pro
        AppWindow.appPanelOpen = data.panel
        const expected = {
            openFileLocationButtonSlot: data.state === CheckState.ownerFound,
            checkHintLineSlot: data.state !== CheckState.ownerFound,
            checkListenersButtonSlot: !data.pro && data.macos && data.state !== CheckState.locating && !data.guide,
            statusDetailPanelSlot: data.state === CheckState.filterResult && !data.guide,
            usageGuidePanelSlot: data.guide,
            modeSwitchSlot: !data.guide && !data.panel,
            sequenceWorkspaceSlot: data.pro && !data.guide,
            sequenceResultSummarySlot: data.pro && !data.guide,
            sequenceRunBarSlot: data.pro && !data.guide,
            appSelectionPanelSlot: data.panel,
        }
        for (const slot in expected)
            compare(find(slot).item !== null, expected[slot], slot)
        // What the window shows of its own.
        compare(find("checkCard").visible, !data.pro && !data.guide && data.state !== CheckState.filterResult)
        compare(find("actionRow").visible, !data.pro && !data.guide)
        compare(find("statusTitle").visible, !data.guide)
        compare(find("guideScope").enabled, data.guide)
        compare(find("appPanelScope").enabled, data.panel)
    }

    function test_page_height_sizes_the_window_data() {
        return [
            { tag: "normal", macos: true, ready: false, panel: false, pro: false, guide: false, height: 420 },
            { tag: "captured on macOS", macos: true, ready: true, panel: false, pro: false, guide: false, height: 468 },
            { tag: "captured elsewhere", macos: false, ready: true, panel: false, pro: false, guide: false, height: 420 },
            { tag: "app panel", macos: true, ready: true, panel: true, pro: false, guide: false, height: 560 },
            { tag: "professional", macos: true, ready: true, panel: true, pro: true, guide: false, height: 700 },
            { tag: "guide", macos: true, ready: true, panel: true, pro: true, guide: true, height: 620 },
        ]
    }
    function test_page_height_sizes_the_window(data) {
        AppWindow.isMacos = data.macos
        AppWindow.combinationReady = data.ready
        AppWindow.appPanelOpen = data.panel
        AppWindow.professionalMode = data.pro
        AppWindow.guideOpen = data.guide
        tryCompare(win, "height", data.height)
        compare(win.width, 460)
        compare(win.minimumHeight, data.height)
        compare(win.maximumHeight, data.height)
        compare(find("appPanelScope").height, data.height)
        // And back: the window shrinks with the page.
        resetContract()
        tryCompare(win, "height", 420)
    }

    function test_tags_follow_the_platform() {
        const control = find("controlTag")
        const command = find("commandTag")
        compare(control.width, 78)
        compare(command.x, 255)
        compare(VnTest.accessible(control.accessibleNode).name, "添加 ⌃ Ctrl")
        AppWindow.isMacos = false
        compare(control.width, 58)
        tryCompare(command, "x", 195)
        compare(VnTest.accessible(command.accessibleNode).name, "添加 Win")
        compare(find("badge").text, "STANDBY")
    }

    function test_badge_by_state_data() {
        return [
            { tag: "available", state: CheckState.available, mac: "CHECKED", other: "NO CONFLICT" },
            { tag: "owner-found", state: CheckState.ownerFound, mac: "OWNER", other: "OWNER" },
            { tag: "occupied", state: CheckState.occupied, mac: "BLOCKED", other: "BLOCKED" },
            { tag: "reserved", state: CheckState.reserved, mac: "SYSTEM SETTING", other: "RESERVED" },
            { tag: "locating", state: CheckState.locating, mac: "LOCATING", other: "LOCATING" },
            { tag: "waiting-key", state: CheckState.waitingKey, mac: "LOCAL INPUT", other: "LOCAL INPUT" },
            { tag: "error", state: CheckState.error, mac: "ERROR", other: "ERROR" },
            { tag: "idle", state: CheckState.idle, mac: "STANDBY", other: "STANDBY" },
            { tag: "filter-result", state: CheckState.filterResult, mac: "STANDBY", other: "STANDBY" },
            { tag: "sequence-result", state: CheckState.sequenceResult, mac: "STANDBY", other: "STANDBY" },
        ]
    }
    function test_badge_by_state(data) {
        AppWindow.checkState = data.state
        AppWindow.language = "ja"
        compare(find("badge").text, data.mac)
        AppWindow.isMacos = false
        compare(find("badge").text, data.other)
    }

    function test_long_texts_stay_in_their_boxes() {
        AppWindow.combinationLabel = "⌃ + ⌥ + ⇧ + ⌘ + Num Enter, then once more ⌃ + ⌥ + ⇧ + ⌘ + Num Enter"
        AppWindow.statusTitle = "A headline far too long to fit into the four hundred and four pixels of the page"
        const combination = find("combinationText")
        verify(combination.lineCount <= 2)
        verify(combination.truncated)
        compare([combination.width, combination.height], [150, 36])
        const title = find("statusTitle")
        verify(title.truncated)
        compare(title.width, 404)
        AppWindow.combinationLabel = "⌃ + ⌥ + K"
        verify(!combination.truncated)
    }

    // ---- Interaction ---------------------------------------------------

    function test_main_action_by_state_data() {
        return [
            { tag: "waiting-key", state: CheckState.waitingKey, macos: true, action: "cancel" },
            { tag: "waiting-key elsewhere", state: CheckState.waitingKey, macos: false, action: "cancel" },
            { tag: "locating on macOS", state: CheckState.locating, macos: true, action: "cancel" },
            { tag: "locating elsewhere", state: CheckState.locating, macos: false, action: "start" },
            { tag: "occupied", state: CheckState.occupied, macos: true, action: "locate" },
            { tag: "occupied elsewhere", state: CheckState.occupied, macos: false, action: "locate" },
            { tag: "available on macOS", state: CheckState.available, macos: true, action: "locate" },
            { tag: "available elsewhere", state: CheckState.available, macos: false, action: "start" },
            { tag: "reserved on macOS", state: CheckState.reserved, macos: true, action: "locate" },
            { tag: "reserved elsewhere", state: CheckState.reserved, macos: false, action: "start" },
            { tag: "idle", state: CheckState.idle, macos: true, action: "start" },
            { tag: "error", state: CheckState.error, macos: true, action: "start" },
            { tag: "owner-found", state: CheckState.ownerFound, macos: true, action: "start" },
            { tag: "filter-result", state: CheckState.filterResult, macos: true, action: "start" },
            { tag: "sequence-result", state: CheckState.sequenceResult, macos: true, action: "start" },
        ]
    }
    function test_main_action_by_state(data) {
        AppWindow.isMacos = data.macos
        AppWindow.checkState = data.state
        AppWindow.optionSelected = true
        AppWindow.commandSelected = true
        const button = find("actionButton")
        mouseClick(button)
        compare(cancelSpy.count, data.action === "cancel" ? 1 : 0)
        compare(locateSpy.count, data.action === "locate" ? 1 : 0)
        compare(startSpy.count, data.action === "start" ? 1 : 0)
        if (data.action === "start")
            compare(list(startSpy.signalArguments[0]), [false, true, false, true])
        // A click acts without taking the keyboard focus, so no ring shows.
        verify(!button.activeFocus)
        compare(button.ring, null)
    }

    // At start the page's first control holds the focus, so a screen reader
    // has one to read: the mode switch, which sits above the card and so
    // comes before the modifier tags in Tab order.
    function test_first_control_has_the_focus_at_start() {
        const mode = find("modeSwitchSlot").item
        verify(mode.normalButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(mode.professionalButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(find("controlTag").focusScope.activeFocus)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(mode.professionalButton.activeFocus)
    }

    function test_started_check_moves_focus_to_key_capture() {
        startHandler.enabled = true
        AppWindow.shiftSelected = true
        find("shiftTag").click()
        AppWindow.shiftSelected = true
        mouseClick(find("actionButton"))
        compare(AppWindow.checkState, CheckState.waitingKey)
        const capture = find("keyCapture")
        verify(capture.activeFocus)
        // The busy capture disables the tags, so the focused tag's ring is gone.
        compare(find("shiftTag").ring, null)
        keyClick(Qt.Key_K)
        compare(captureSpy.count, 1)
        compare(list(captureSpy.signalArguments[0]), ["k", false, false, true, false])
        // A key pressed with a modifier held is swallowed unreported.
        keyClick(Qt.Key_K, Qt.ShiftModifier)
        keyClick(Qt.Key_J, Qt.ControlModifier)
        compare(captureSpy.count, 1)
        verify(capture.activeFocus)

        // A modifier alone, or a whole combination, is ignored on purpose: the
        // prompt is heard again, once for the combination's first modifier.
        AppWindow.statusTitle = "Press one target key"
        AppWindow.statusDetail = "No modifiers."
        const announcer = find("announcer")
        announcer.spacing = 0
        tryCompare(announcer, "text", "Press one target key No modifiers.")
        VnTest.takeAnnouncementRequests()
        const heard = []
        announcer.announced.connect(() => heard.push(announcer.text))
        // Control, Option and K pressed one after the other, and released.
        keyClick(Qt.Key_K, Qt.ControlModifier | Qt.AltModifier)
        tryVerify(() => heard.length === 1)
        wait(0)
        compare(heard, ["Press one target key No modifiers."])
        compare(captureSpy.count, 1)
        keyClick(Qt.Key_Shift)
        tryVerify(() => heard.length === 2)
        verify(capture.activeFocus)
        // Each also asked of the system's reader, which alone reaches VoiceOver.
        compare(VnTest.takeAnnouncementRequests().map((r) => [r.text, r.priority]),
                heard.map((text) => [text, "high"]))
    }

    function test_tag_click_toggles_resets_and_shows_its_ring_data() {
        return [
            { tag: "macOS", macos: true, ringWidth: 82 },
            { tag: "other platform", macos: false, ringWidth: 62 },
        ]
    }
    function test_tag_click_toggles_resets_and_shows_its_ring(data) {
        AppWindow.isMacos = data.macos
        AppWindow.checkState = CheckState.occupied
        const shift = find("shiftTag")
        mouseClick(shift)
        verify(AppWindow.shiftSelected)
        compare(resetSpy.count, 1)
        verify(shift.focusScope.activeFocus)
        const ring = shift.ring
        verify(ring !== null)
        compare([ring.x, ring.y, ring.width, ring.height], [-2, -2, data.ringWidth, 34])
        compare(ring.border.width, 2)
        compare(String(ring.border.color), "#c9342a")
        compare(ring.radius, 11)
        compare(VnTest.accessible(shift.accessibleNode).checked, true)
        mouseClick(shift)
        verify(!AppWindow.shiftSelected)
        compare(resetSpy.count, 2)
        // A busy capture disables the tags: clicks do nothing.
        AppWindow.checkState = CheckState.locating
        mouseClick(shift)
        verify(!AppWindow.shiftSelected)
        compare(resetSpy.count, 2)
        compare(shift.ring, null)
    }

    function test_tab_moves_the_one_ring_along_the_window() {
        const tags = ["controlTag", "optionTag", "shiftTag", "commandTag"].map(find)
        tags[0].focusScope.forceActiveFocus()
        verify(tags[0].ring !== null)
        for (let i = 1; i < tags.length; ++i) {
            keyClick(Qt.Key_Tab)
            verify(tags[i].focusScope.activeFocus, "Tab to tag " + i)
            verify(tags[i].ring !== null)
            compare(tags.filter(t => t.ring !== null).length, 1)
        }
        const action = find("actionButton")
        const guide = find("guideButton")
        const language = find("languageButton")
        keyClick(Qt.Key_Tab)
        verify(action.activeFocus)
        verify(action.ring !== null)
        compare([action.ring.x, action.ring.width, action.ring.height, action.ring.radius], [-3, 160, 50, 13])
        keyClick(Qt.Key_Tab)
        verify(guide.activeFocus)
        verify(guide.ring !== null)
        compare([guide.ring.x, guide.ring.width, guide.ring.radius], [-2, 34, 10])
        verify(win.guideButtonRingVisible)
        keyClick(Qt.Key_Tab)
        verify(language.focusScope.activeFocus)
        verify(win.languageButtonRingVisible)
        compare(String(findChild(language, "languageButtonBody").border.color), "#536168")
        compare(action.ring, null)
        compare(guide.ring, null)
    }

    // Tab and programmatic focus show a button's ring; a pointer click does not.
    function test_button_ring_by_focus_reason_data() {
        return [
            { tag: "action Tab", button: "actionButton", how: "tab", ring: true },
            { tag: "action programmatic", button: "actionButton", how: "code", ring: true },
            { tag: "action click", button: "actionButton", how: "click", ring: false },
            { tag: "instructions Tab", button: "guideButton", how: "tab", ring: true },
            { tag: "instructions programmatic", button: "guideButton", how: "code", ring: true },
            { tag: "instructions click", button: "guideButton", how: "click", ring: false },
            { tag: "instructions window activation", button: "guideButton", how: "activation", ring: false },
            { tag: "language Tab", button: "languageButton", how: "tab", ring: true },
            { tag: "language programmatic", button: "languageButton", how: "code", ring: false },
            { tag: "language click", button: "languageButton", how: "click", ring: false },
        ]
    }
    function test_button_ring_by_focus_reason(data) {
        const button = find(data.button)
        const scope = data.button === "languageButton" ? button.focusScope : button
        if (data.how === "tab") scope.forceActiveFocus(Qt.TabFocusReason)
        else if (data.how === "code") scope.forceActiveFocus()
        else if (data.how === "activation") scope.forceActiveFocus(Qt.ActiveWindowFocusReason)
        else mouseClick(button)
        if (data.button === "languageButton") {
            compare(win.languageButtonRingVisible, data.ring)
            compare(String(findChild(button, "languageButtonBody").border.color), data.ring ? "#536168" : "#aab6bc")
            if (win.languageMenuPopup)
                win.closeLanguageMenu()
        } else {
            compare(button.ring !== null, data.ring)
        }
        // Losing the focus hides the ring.
        find("controlTag").focusScope.forceActiveFocus()
        compare(win.guideButtonRingVisible, false)
        compare(win.languageButtonRingVisible, false)
        if (button.ring !== undefined)
            compare(button.ring, null)
    }

    function test_pointer_press_keeps_the_instructions_focus_without_ring() {
        const guide = find("guideButton")
        guide.forceActiveFocus(Qt.TabFocusReason)
        verify(guide.ring !== null)
        mousePress(guide)
        verify(guide.activeFocus)
        compare(guide.ring, null)
        mouseRelease(guide)
        verify(AppWindow.guideOpen)
    }

    // Escape where the focus is: what a click on the way out would do, or
    // nothing where nothing is open or running; the key wait takes it as its key.
    function test_escape_leaves_and_cancels_data() {
        return [
            { tag: "guide", set: () => { find("guideButton").forceActiveFocus(Qt.TabFocusReason)
                                         keyClick(Qt.Key_Space)
                                         tryVerify(() => find("guideNormalTab").activeFocus) },
              focus: "guideNormalTab",
              after: () => { verify(!AppWindow.guideOpen); verify(find("guideButton").activeFocus) } },
            { tag: "panel", set: () => { AppWindow.combinationReady = true; AppWindow.appPanelOpen = true },
              focus: "panelBack", after: () => verify(!AppWindow.appPanelOpen) },
            { tag: "locate", set: () => { AppWindow.checkState = CheckState.locating }, focus: "actionButton",
              after: () => compare(cancelSpy.count, 1) },
            { tag: "sequence test", set: () => { AppWindow.professionalMode = true
                                                 AppWindow.checkState = CheckState.sequenceTesting },
              focus: "runButton", after: () => compare(sequenceSpy.count, 1) },
            { tag: "nothing to leave", set: () => {}, focus: "actionButton",
              after: () => { compare(cancelSpy.count, 0); verify(find("actionButton").activeFocus) } },
            { tag: "target key wait", set: () => { AppWindow.checkState = CheckState.waitingKey }, focus: "keyCapture",
              after: () => { compare(captureSpy.count, 1); compare(cancelSpy.count, 0) } },
        ]
    }
    function test_escape_leaves_and_cancels(data) {
        data.set()
        wait(0)
        const target = data.focus === "panelBack" ? find("appSelectionPanelSlot").item.backButton
                     : data.focus === "runButton" ? find("runButton") : find(data.focus)
        target.forceActiveFocus(Qt.TabFocusReason)
        verify(target.activeFocus)
        keyClick(Qt.Key_Escape)
        data.after()
        compare(sequenceSpy.count, data.tag === "sequence test" ? 1 : 0)
    }

    // A press on the guide's blank area takes the focus from its tab, and the ring with it.
    function test_guide_press_takes_the_focus_from_its_tab() {
        AppWindow.guideOpen = true
        const tab = find("guideNormalTab")
        tab.forceActiveFocus(Qt.TabFocusReason)
        verify(tab.ring !== null)
        const card = find("guideCard")
        mousePress(card, 200, 30)
        verify(find("guideScope").activeFocus)
        verify(!tab.activeFocus)
        compare(tab.ring, null)
        mouseRelease(card, 200, 30)
        verify(AppWindow.guideOpen)
    }

    function test_instructions_button_toggles_the_guide() {
        AppWindow.professionalMode = true
        AppWindow.pickingKey = true
        AppWindow.guideScrollY = 80
        mouseClick(find("guideButton"))
        verify(AppWindow.guideOpen)
        verify(AppWindow.guideSequenceTab)
        compare(AppWindow.guideScrollY, 0)
        verify(!AppWindow.pickingKey)
        verify(find("guideScope").activeFocus)
        compare(find("guideButton").text, "×")
        compare(VnTest.accessible(find("guideButton").accessibleNode).name, "关闭使用说明")
        mouseClick(find("guideButton"))
        verify(!AppWindow.guideOpen)
        compare(cancelSpy.count, 0)

        // Opening during a capture cancels the capture first.
        AppWindow.professionalMode = false
        AppWindow.checkState = CheckState.waitingKey
        mouseClick(find("guideButton"))
        compare(cancelSpy.count, 1)
        verify(AppWindow.guideOpen)
        verify(!AppWindow.guideSequenceTab)
        AppWindow.guideOpen = false

        // Refused while locating and while a sequence test runs.
        for (const state of ["locating", "sequence-testing"]) {
            AppWindow.checkState = state
            verify(!find("guideButton").enabled)
            win.guideButtonClicked()
            verify(!AppWindow.guideOpen, state)
        }
    }

    // Disabled buttons fade over 110 ms with ease-out rather than jump.
    function test_disabled_opacity_fades_data() {
        return [
            { tag: "main action button", button: "actionButton", disable: () => AppWindow.actionEnabled = false, opacity: 0.42 },
            { tag: "instructions button", button: "guideButton", disable: () => AppWindow.checkState = CheckState.locating, opacity: 0.42 },
            { tag: "modifier tag", button: "optionTag", disable: () => AppWindow.checkState = CheckState.waitingKey, opacity: 0.58 },
        ]
    }
    function test_disabled_opacity_fades(data) {
        FadeCheck.checkEaseOutFade(testCase, VnTest, find(data.button), data.disable, data.opacity)
    }

    function test_language_button_neither_fades_nor_animates() {
        const language = find("languageButton")
        AppWindow.checkState = CheckState.locating
        compare(language.opacity, 0.42)
        verify(!language.enabled)
    }
}
