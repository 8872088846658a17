import QtQuick
import QtTest
import Vornacle
import VornacleTest

// Every kind of control of the window as VoiceOver gets it: read through a
// model of Qt 6.4's Cocoa bridge (tests/support/cocoa_bridge.h), as the Mac's
// build describes it; and the role and actions AT-SPI gets, as before (what
// Orca makes of them is the other accessibility tests).
MainWindowCase {
    id: testCase
    name: "VoiceOver"

    readonly property SignalSpy toggledSpy: SignalSpy { target: AppWindow; signalName: "appRowToggled" }
    readonly property SignalSpy modeSpy: SignalSpy { target: AppWindow; signalName: "switchMode" }
    readonly property SignalSpy editSpy: SignalSpy { target: AppWindow; signalName: "editStep" }

    function initTestCase() { VnTest.readThrough("cocoa") }
    function cleanupTestCase() { VnTest.readThrough("atspi") }

    function professional() {
        AppWindow.language = "en"
        AppWindow.professionalMode = true
        AppWindow.checkState = CheckState.sequenceIdle
        AppWindow.sequenceTab = 0
        AppWindow.stepActionIndex = 0
        VnTest.setSteps([])
        VnTest.setSentEvents([])
        VnTest.setKeyOptions(["Ctrl", "Option", "Shift", "Command", "A"])
        AppWindow.selectedKeyIndex = 4
        wait(0)
    }
    function appPanel(rows) {
        const candidates = []
        for (let i = 0; i < rows; ++i) candidates.push({ name: "App " + i, path: "/Applications/App" + i, pid: 100 + i })
        VnTest.setCandidates(candidates)
        AppWindow.combinationReady = true
        AppWindow.appPanelOpen = true
        wait(0)
        return find("appSelectionPanelSlot").item
    }
    // The first node below `root` that an assistive client reads with this name.
    function nodeNamed(root, name) {
        const found = VnTest.accessibleTree(root).filter(n => n.name === name)
        verify(found.length > 0, "no node " + name)
        return found[0].object
    }
    function keyList() { return made("stepKeyComboBoxSlot").item }
    // An element that a view or a loader makes on its next pass.
    function made(name) {
        tryVerify(() => shown(win.contentItem, name) !== null, 5000, "no element " + name)
        return shown(win.contentItem, name)
    }
    // Down the visual tree, where a view's rows are.
    function shown(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = shown(item.children[i], name)
            if (found !== null) return found
        }
        return null
    }
    function sentRow() {
        VnTest.setSentEvents([{ eventKind: "down", key: "Ctrl", time: "12 ms" }])
        AppWindow.sequenceTab = 1
        wait(0)
        return findChild(find("sentEventListSlot").item, "sentEventRow")
    }

    // reach: the kind's node in a window set up for it. linux: its role and
    // actions through AT-SPI. press: what a click
    // on it does, seen afterwards (null: the kind has no press). value: the
    // AXValue it must have. focus: whether the keyboard can reach it, so
    // VoiceOver's cursor must be able to bring the keyboard focus to it.
    function test_every_control_kind_data() {
        return [
            { tag: "tick box", linux: [0x2C, ["Toggle"]], reach: () => nodeNamed(appPanel(2), "App 1 · PID 101"),
              press: () => toggledSpy.count === 1 && toggledSpy.signalArguments[0][0] === 1, focus: true },
            { tag: "modifier tag", linux: [0x2C, ["Toggle"]], reach: () => find("controlTag").accessibleNode,
              press: () => AppWindow.controlSelected, focus: true },
            { tag: "choice button", linux: [0x2D, ["Press"]], reach: () => find("modeSwitchSlot").item.professionalButton,
              press: () => modeSpy.count === 1 && modeSpy.signalArguments[0][0] === true, focus: true },
            { tag: "sequence tab", linux: [0x2D, ["Press"]], reach: () => { professional(); return find("tabButton1") },
              press: () => AppWindow.sequenceTab === 1, focus: true },
            { tag: "drop-down", linux: [0x2E, ["Press", "Expand"]], reach: () => { professional(); return keyList() },
              press: () => keyList().popup.opened, value: () => "A", focus: true },
            { tag: "drop-down entry", linux: [0x22, ["Press"]], reach: () => { professional(); keyList().popup.open()
                                                    tryVerify(() => keyList().popup.opened)
                                                    return keyList().popup.contentItem.itemAtIndex(1) },
              press: () => AppWindow.selectedKeyIndex === 1, focus: false },
            { tag: "number field", linux: [0x34, ["Increase", "Decrease"]], reach: () => { professional(); AppWindow.stepActionIndex = StepAction.Wait
                                                 return made("waitDurationSpinBox") },
              press: null, value: () => made("waitDurationSpinBox").shownText, focus: true },
            { tag: "button", linux: [0x2B, ["Press"]], reach: () => find("guideButton").accessibleNode,
              press: () => AppWindow.guideOpen, focus: true },
            { tag: "step button", linux: [0x2B, ["Press"]], reach: () => { professional()
                                                VnTest.setSteps([{ keyLabel: "A", action: 0, parameter: 0, sent: false },
                                                                 { keyLabel: "B", action: 0, parameter: 0, sent: false }])
                                                return made("deleteStepButton") },
              press: () => editSpy.count === 1, focus: true },
            { tag: "menu item", linux: [0x0C, ["Press"]], reach: () => menuRows(openMenuByClick())[1].focusTarget,
              press: () => languageSpy.count === 1, focus: true,
              elsewhere: () => menuRows(win.languageMenuPopup)[0].focusTarget },
            { tag: "result row", linux: [0x22, []], reach: () => { professional(); return sentRow() }, press: null, focus: true },
            { tag: "scroll bar", linux: [0x03, []], reach: () => { const bar = findChild(appPanel(30), "verticalScrollBar")
                                               bar.flickable.contentY = bar.flickable.originY + bar.to
                                               return bar },
              press: null, value: () => "1", focus: false },
        ]
    }
    function test_every_control_kind(data) {
        toggledSpy.clear(); modeSpy.clear(); editSpy.clear()
        const node = data.reach()
        verify(node !== null)
        verify(VnTest.voiceOver(node).role !== undefined, "no node")
        // Orca's side stays as it was: the same role, name and actions.
        VnTest.readThrough("atspi")
        const linux = VnTest.accessible(node)
        VnTest.readThrough("cocoa")
        compare([linux.role, linux.actions], data.linux, "as AT-SPI reads it")
        compare(VnTest.accessible(node).name, linux.name)
        // Every rule the kind breaks, so that one row tells all of them.
        const broken = []

        // Reached, it has something to speak: a name, or a static text's value.
        if (data.focus) node.forceActiveFocus(Qt.TabFocusReason)
        const read = VnTest.voiceOver(node)
        if (read.spoken.trim() === "") broken.push("nothing to speak as " + read.role)
        if (data.value !== undefined && (!read.hasValue || read.value !== data.value()))
            broken.push(read.role + " has AXValue " + (read.hasValue ? "'" + read.value + "'" : "none")
                        + ", not '" + data.value() + "'")

        // The keyboard focus follows VoiceOver's cursor from another control.
        if (read.focusSettable !== data.focus) broken.push("AXFocused settable: " + read.focusSettable)
        if (data.focus) {
            (data.elsewhere ? data.elsewhere() : find("languageButton")).forceActiveFocus(Qt.TabFocusReason)
            verify(!node.activeFocus)
            VnTest.voiceOverFocus(node)
            if (!node.activeFocus) broken.push("AXFocused left the keyboard focus where it was")
        }

        // AXPress does what a click does.
        if (data.press === null) {
            if (read.actions.includes("AXPress")) broken.push("AXPress offered")
        } else {
            verify(!data.press(), "pressed before AXPress")
            VnTest.voiceOverAction(node, "AXPress")
            if (!read.actions.includes("AXPress") || !data.press())
                broken.push("AXPress (of " + JSON.stringify(read.actions) + ") did not do what a click does")
        }
        compare(broken, [])
    }

    // Typed digits are heard as they stand, before the field takes them.
    function test_typed_digits_are_the_number_fields_value() {
        professional()
        AppWindow.stepActionIndex = StepAction.Wait
        const field = made("waitDurationSpinBox")
        field.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_5)
        verify(field.shownText !== String(field.value))
        compare(VnTest.voiceOver(field).value, field.shownText)
        // Its step still acts on the number it holds.
        const before = field.value
        verify(VnTest.voiceOverAction(field, "AXIncrement"))
        verify(field.value > before)
    }
}
