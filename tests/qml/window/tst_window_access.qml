import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The root window for assistive clients and from the keyboard alone.
MainWindowCase {
    id: testCase
    name: "WindowAccess"

    // ---- Accessibility -----------------------------------------------------

    // Only the listed elements reach assistive clients, each under its own label.
    function test_accessibility_tree_of_the_window() {
        AppWindow.appVersion = "0.3.1"
        AppWindow.statusTitle = "选择修饰键"
        AppWindow.combinationLabel = "⌃ + K"
        const nodes = VnTest.accessibleTree(findChild(win, "checkCard").parent)
        const named = (name) => nodes.filter(n => n.name === name)
        const expected = ["V", "Vornacle", "v0.3.1", "一按，找到快捷键冲突", "选择修饰键", AppWindow.statusDetail,
                          "单击添加需要的修饰键", "⌃ + K", "STANDBY", AppWindow.statusNote, "开始检测",
                          "打开使用说明", "语言", "添加 ⌃ Ctrl", "添加 ⌥ Opt", "添加 ⇧ Shift", "添加 ⌘ Cmd"]
        for (const name of expected)
            compare(named(name).length, 1, name)
        // Labels drawn inside controls are not nodes of their own.
        for (const hidden of ["+  ⌃ Ctrl", "?", "简体中文"])
            compare(named(hidden).length, 0, hidden)
    }

    function test_buttons_are_accessible_with_a_clicking_default_action() {
        startHandler.enabled = true
        const tags = [
            { name: "controlTag", flag: "controlSelected", label: "⌃ Ctrl" },
            { name: "optionTag", flag: "optionSelected", label: "⌥ Opt" },
            { name: "shiftTag", flag: "shiftSelected", label: "⇧ Shift" },
            { name: "commandTag", flag: "commandSelected", label: "⌘ Cmd" },
        ]
        let node
        // A tag is a check box: a screen reader speaks a check box's state and
        // no push button's. Its toggle action clicks it.
        for (const t of tags) {
            const tag = find(t.name)
            node = VnTest.accessible(tag.accessibleNode)
            compare(node.role, roleCheckBox, t.name)
            compare(node.actions, ["Toggle"])
            compare(node.name, "添加 " + t.label)
            verify(node.checkable)
            verify(!node.checked)
            verify(VnTest.accessibleDefaultAction(tag.accessibleNode))
            verify(AppWindow[t.flag], t.name)
            node = VnTest.accessible(tag.accessibleNode)
            compare(node.name, "移除 " + t.label)
            verify(node.checked)
        }
        compare(resetSpy.count, 4)

        const guide = find("guideButton")
        node = VnTest.accessible(guide.accessibleNode)
        compare(node.role, roleButton)
        compare(node.name, "打开使用说明")
        verify(VnTest.accessibleDefaultAction(guide.accessibleNode))
        verify(AppWindow.guideOpen)
        verify(VnTest.accessibleDefaultAction(guide.accessibleNode))
        verify(!AppWindow.guideOpen)

        const language = find("languageButton")
        node = VnTest.accessible(language.accessibleNode)
        compare(node.role, roleComboBox)
        compare(node.name, "语言")
        verify(VnTest.accessibleDefaultAction(language.accessibleNode))
        verify(win.languageMenuPopup !== null)
        const rows = menuRows(win.languageMenuPopup)
        compare(rows.map(r => VnTest.accessible(r.focusTarget).role), [roleMenuItem, roleMenuItem, roleMenuItem])
        // Named as its button: a screen reader names the menu it enters.
        node = VnTest.accessible(win.languageMenuPopup.focusScope)
        compare([node.role, node.name], [rolePopupMenu, "语言"])
        win.closeLanguageMenu()

        const action = find("actionButton")
        node = VnTest.accessible(action.accessibleNode)
        compare(node.role, roleButton)
        compare(node.name, "开始检测")
        verify(node.enabled)
        verify(VnTest.accessibleDefaultAction(action.accessibleNode))
        compare(startSpy.count, 1)
    }

    // ---- Keyboard ------------------------------------------------------------

    // Space and Return do what a click does on the tags, the main action
    // button, the instructions button and the language button; the focus
    // stays on a named control throughout.
    function test_keyboard_runs_the_check_page() {
        startHandler.enabled = true
        const tag = find("optionTag")
        tag.focusScope.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        verify(AppWindow.optionSelected)
        compare(resetSpy.count, 1)
        verify(tag.focusScope.activeFocus)
        keyClick(Qt.Key_Return)
        verify(!AppWindow.optionSelected)

        const action = find("actionButton")
        action.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(startSpy.count, 1)
        verify(find("keyCapture").activeFocus)
        // A disabled tag refuses its key as it refuses the pointer.
        verify(!tag.enabled)
        tag.activated()
        verify(!AppWindow.optionSelected)
        // The verdict ends the capture: the focus goes to the main action
        // button around it, never back to the window itself.
        AppWindow.checkState = "occupied"
        tryVerify(() => action.activeFocus)
        keyClick(Qt.Key_Space)
        compare(locateSpy.count, 1)
    }
}
