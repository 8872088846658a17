import QtQuick
import QtTest
import Vornacle
import VornacleTest

// A row of choices as the keyboard and assistive clients meet it: Left and
// Right choose the neighbouring choice that can act, round at the ends, and
// each choice is a radio button checked while it is the chosen one.
Item {
    id: root
    width: 400
    height: 200

    property int chosen: 0

    ChoiceRow {
        id: row
        width: 360; height: 30
        choices: [first, second, third]
        ChoiceButton { id: first; x: 0; width: 100; height: 30; text: "First"; chosen: root.chosen === 0; onClicked: root.chosen = 0 }
        ChoiceButton { id: second; x: 110; width: 100; height: 30; text: "Second"; chosen: root.chosen === 1; onClicked: root.chosen = 1 }
        ChoiceButton { id: third; x: 220; width: 100; height: 30; text: "Third"; chosen: root.chosen === 2; onClicked: root.chosen = 2 }
    }
    ProgramButton { id: outside; y: 100; width: 100; height: 30; text: "Outside" }

    TestCase {
        name: "ChoiceRow"
        when: windowShown

        function init() {
            root.chosen = 0
            second.enabled = true
            first.forceActiveFocus(Qt.TabFocusReason)
        }

        // (keys from the first choice, the choice then focused and chosen)
        function test_arrows_data() {
            return [
                { tag: "right", keys: [Qt.Key_Right], at: 1 },
                { tag: "right twice", keys: [Qt.Key_Right, Qt.Key_Right], at: 2 },
                { tag: "round past the end", keys: [Qt.Key_Right, Qt.Key_Right, Qt.Key_Right], at: 0 },
                { tag: "round past the start", keys: [Qt.Key_Left], at: 2 },
                { tag: "there and back", keys: [Qt.Key_Right, Qt.Key_Left], at: 0 },
                { tag: "a disabled choice passed", keys: [Qt.Key_Right], disable: true, at: 2 },
            ]
        }
        function test_arrows(data) {
            const buttons = [first, second, third]
            if (data.disable)
                second.enabled = false
            for (const k of data.keys)
                keyClick(k)
            verify(buttons[data.at].activeFocus, "focus on " + buttons[data.at].text)
            compare(root.chosen, data.at)
            for (let i = 0; i < 3; ++i) {
                const node = VnTest.accessible(buttons[i])
                compare(node.role, Accessible.RadioButton)
                verify(node.checkable)
                compare(node.checked, i === data.at, buttons[i].text)
            }
        }

        // Arrows with a modifier, and arrows outside the row, are not the row's.
        function test_keys_not_the_rows() {
            keyClick(Qt.Key_Right, Qt.ShiftModifier)
            verify(first.activeFocus)
            keyClick(Qt.Key_Right, Qt.ControlModifier)
            verify(first.activeFocus)
            outside.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            verify(outside.activeFocus)
            compare(root.chosen, 0)
        }

        // Space on a choice chooses it, as a click does.
        function test_space_chooses() {
            third.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(root.chosen, 2)
            verify(VnTest.accessible(third).checked)
            verify(!VnTest.accessible(first).checked)
        }
    }
}
