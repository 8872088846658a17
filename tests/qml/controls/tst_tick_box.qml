import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The check box as its owner, the keyboard, the pointer and assistive clients
// meet it: it offers the other state and shows what its owner holds.
Item {
    id: root
    width: 300
    height: 200

    property bool held: false
    property int asks: 0
    // Return on the page around the box.
    property int pageReturns: 0
    Keys.onReturnPressed: root.pageReturns += 1

    TickBox {
        id: box
        width: 200
        text: "Listen"
        checked: root.held
        onToggled: (checked) => { root.asks += 1; root.held = checked }
    }
    ProgramButton { id: other; y: 100; width: 100; height: 30; text: "Other" }

    TestCase {
        name: "TickBox"
        when: windowShown

        function init() {
            root.held = false
            root.asks = 0
            root.pageReturns = 0
            box.enabled = true
            box.forceActiveFocus(Qt.TabFocusReason)
        }

        // (what the user does, the toggles the owner hears, the Returns its page hears)
        function test_user_toggles_data() {
            return [
                { tag: "space acts on its release", act: () => { keyPress(Qt.Key_Space); compare(root.asks, 0, "on press"); verify(box.down); keyRelease(Qt.Key_Space) }, asks: 1 },
                { tag: "focus lost while held cancels", act: () => { keyPress(Qt.Key_Space); other.forceActiveFocus(Qt.TabFocusReason); keyRelease(Qt.Key_Space) }, asks: 0 },
                { tag: "return is not a toggle: the page has it", act: () => keyClick(Qt.Key_Return), asks: 0, pageReturns: 1 },
                { tag: "click", act: () => mouseClick(box, 10, 10), asks: 1 },
                { tag: "press released outside", act: () => { mousePress(box, 10, 10); mouseMove(root, 250, 150); mouseRelease(root, 250, 150) }, asks: 0 },
                { tag: "client toggle", act: () => VnTest.accessibleAction(box, "Toggle"), asks: 1 },
                { tag: "disabled: space", disabled: true, act: () => keyClick(Qt.Key_Space), asks: 0 },
                { tag: "disabled: click", disabled: true, act: () => mouseClick(box, 10, 10), asks: 0 },
                { tag: "disabled: client toggle", disabled: true, act: () => VnTest.accessibleAction(box, "Toggle"), asks: 0 },
            ]
        }
        function test_user_toggles(data) {
            if (data.disabled)
                box.enabled = false
            data.act()
            compare(root.asks, data.asks)
            compare(root.pageReturns, data.pageReturns ?? 0)
            compare(box.checked, data.asks === 1)
            verify(!box.down)
        }

        // A box whose owner refuses stays as it was; one the logic sets
        // after a user's toggle shows it at once, to clients too.
        function test_owner_holds_the_state() {
            keyClick(Qt.Key_Space)
            verify(box.checked)
            root.held = false
            verify(!box.checked)
            compare(VnTest.accessible(box).checked, false)
            root.held = true
            compare(VnTest.accessible(box).checked, true)
            const node = VnTest.accessible(box)
            compare([node.role, node.name, node.checkable], [Accessible.CheckBox, "Listen", true])
        }

        // (how the focus came, whether it shows)
        function test_focus_shown_data() {
            return [
                { tag: "tab", reason: Qt.TabFocusReason, shown: true },
                { tag: "arrow walk", reason: Qt.OtherFocusReason, shown: true },
                { tag: "pointer", reason: Qt.MouseFocusReason, shown: false },
            ]
        }
        function test_focus_shown(data) {
            other.forceActiveFocus(Qt.TabFocusReason)
            box.forceActiveFocus(data.reason)
            compare(box.visualFocus, data.shown)
        }
    }
}
