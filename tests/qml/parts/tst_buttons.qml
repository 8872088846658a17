import QtQuick
import QtTest
import Vornacle
import VornacleTest
import "../fade_check.js" as FadeCheck

// TestCase itself is invisible; the buttons live in this visible root.
Item {
    id: root
    width: 400
    height: 300

TestCase {
    id: testCase
    name: "ProgramButtons"
    when: windowShown

    Component {
        id: programButton
        ProgramButton {
            x: 20; y: 20; width: 132; height: 44; radius: 10; text: "Open"
            property int clicks: 0
            onClicked: clicks++
        }
    }
    Component {
        id: primaryButton
        PrimaryButton {
            x: 20; y: 100; width: 154; height: 44; text: "Start"
            property int clicks: 0
            onClicked: clicks++
        }
    }
    // Something to start Tab navigation from.
    Component {
        id: anchorItem
        Item { width: 10; height: 10; activeFocusOnTab: true }
    }

    function make(kind) {
        return createTemporaryObject(kind === "primary" ? primaryButton : programButton, root)
    }

    function test_ring_by_focus_reason_data() {
        return [
            { tag: "program Tab", kind: "program", how: "tab", focus: true, ring: true },
            { tag: "program programmatic", kind: "program", how: "code", focus: true, ring: true },
            { tag: "program pointer click", kind: "program", how: "click", focus: false, ring: false },
            { tag: "program window activation", kind: "program", how: "activation", focus: true, ring: false },
            { tag: "program popup", kind: "program", how: "popup", focus: true, ring: false },
            { tag: "primary Tab", kind: "primary", how: "tab", focus: true, ring: true },
            { tag: "primary programmatic", kind: "primary", how: "code", focus: true, ring: true },
            { tag: "primary pointer click", kind: "primary", how: "click", focus: true, ring: false },
        ]
    }
    function test_ring_by_focus_reason(data) {
        const start = createTemporaryObject(anchorItem, root)
        const button = make(data.kind)
        start.forceActiveFocus()
        if (data.how === "tab") keyClick(Qt.Key_Tab)
        else if (data.how === "code") button.forceActiveFocus()
        else if (data.how === "click") mouseClick(button)
        else if (data.how === "activation") button.forceActiveFocus(Qt.ActiveWindowFocusReason)
        else if (data.how === "popup") button.forceActiveFocus(Qt.PopupFocusReason)
        compare(button.activeFocus, data.focus)
        compare(button.ring !== null, data.ring)
        if (data.ring) {
            const inset = data.kind === "primary" ? 3 : 2
            compare(button.ring.x, -inset)
            compare(button.ring.width, button.width + 2 * inset)
            compare(button.ring.height, button.height + 2 * inset)
            compare(button.ring.radius, button.radius + inset)
            compare(button.ring.border.width, 2)
            compare(String(button.ring.border.color), "#11171c")
        }
        // Losing the focus drops the ring whatever brought it.
        start.forceActiveFocus()
        compare(button.ring, null)
    }

    function test_press_on_focused_program_button_hides_ring_keeps_focus_then_clicks() {
        const button = make("program")
        button.forceActiveFocus()
        verify(button.ring !== null)
        mousePress(button)
        verify(button.activeFocus)
        compare(button.ring, null)
        compare(button.clicks, 0)
        mouseRelease(button)
        compare(button.clicks, 1)
        // The next key acts on the button just clicked.
        verify(button.activeFocus)
        keyClick(Qt.Key_Space)
        compare(button.clicks, 2)
        compare(button.ring, null)
    }

    function test_disabled_button_refuses_focus_pointer_and_ring() {
        const start = createTemporaryObject(anchorItem, root)
        const button = make("program")
        button.enabled = false
        start.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(!button.activeFocus)
        mouseMove(button)
        compare(button.fillColor.a, 0)
        mouseClick(button)
        compare(button.clicks, 0)
        // Disabling a focused button drops its ring at once.
        button.enabled = true
        button.forceActiveFocus()
        verify(button.ring !== null)
        button.enabled = false
        compare(button.ring, null)
    }

    // Space, Return and Enter click a focused button, as the pointer does;
    // with a modifier held they do not, nor does another key; the button
    // keeps the focus and its ring.
    function test_keys_click_a_focused_button_data() {
        return [ { tag: "program", kind: "program" }, { tag: "primary", kind: "primary" } ]
    }
    function test_keys_click_a_focused_button(data) {
        const button = make(data.kind)
        button.forceActiveFocus(Qt.TabFocusReason)
        for (const key of [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter])
            keyClick(key)
        compare(button.clicks, 3)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        keyClick(Qt.Key_Space, Qt.ShiftModifier)
        keyClick(Qt.Key_A)
        compare(button.clicks, 3)
        verify(button.activeFocus)
        verify(button.ring !== null)
    }

    function test_hover_and_press_looks() {
        const button = make("program")
        mouseMove(button, 5, 5)
        compare(String(button.fillColor), "#f8fafb")
        mousePress(button, 5, 5)
        compare(String(button.fillColor), "#d7dddf")
        mouseRelease(button, 5, 5)
        mouseMove(root, 390, 290)
        compare(button.fillColor.a, 0)

        const primary = make("primary")
        mouseMove(primary, 5, 5)
        tryCompare(primary, "opacity", 0.9)
        mousePress(primary, 5, 5)
        tryCompare(primary, "opacity", 0.78)
        compare(String(primary.fillColor), "#007a7e")
        mouseRelease(primary, 5, 5)
    }

    function test_disabled_opacity_fades_with_ease_out_data() {
        return [ { tag: "program", kind: "program" }, { tag: "primary", kind: "primary" } ]
    }
    function test_disabled_opacity_fades_with_ease_out(data) {
        const button = make(data.kind)
        FadeCheck.checkEaseOutFade(testCase, VnTest, button, () => button.enabled = false, 0.42)
    }

    function test_accessible_button_default_action_clicks_data() {
        return [ { tag: "program", kind: "program" }, { tag: "primary", kind: "primary" } ]
    }
    function test_accessible_button_default_action_clicks(data) {
        const button = make(data.kind)
        const node = VnTest.accessible(button.accessibleNode)
        compare(node.role, Accessible.Button)
        compare(node.name, button.text)
        button.accessibleName = "A longer description"
        compare(VnTest.accessible(button.accessibleNode).name, "A longer description")
        verify(VnTest.accessibleDefaultAction(button.accessibleNode))
        compare(button.clicks, 1)
        button.enabled = false
        VnTest.accessibleDefaultAction(button.accessibleNode)
        compare(button.clicks, 1)
        // A button whose handler refuses with a message of its own is pressed
        // even while disabled, so that the message is shown.
        button.handlerRefuses = true
        verify(VnTest.accessibleDefaultAction(button.accessibleNode))
        compare(button.clicks, 2)
    }

    function test_wide_label_keeps_its_width_and_stays_centred() {
        const button = make("program")
        button.width = 40
        button.text = "A label much wider than the button"
        verify(button.label.width > 40)
        fuzzyCompare(button.label.x, (40 - button.label.width) / 2, 0.5)
        compare(button.label.elide, Text.ElideNone)
    }
}
}
