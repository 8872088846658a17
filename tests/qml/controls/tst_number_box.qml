import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The number field as its owner, the keyboard, the pointer and assistive
// clients meet it: it offers the user's number within its range and shows
// what its owner holds.
Item {
    id: root
    width: 300
    height: 200

    property int held: 100

    NumberBox {
        id: box
        width: 140; height: 32
        from: 20; to: 2000; stepSize: 20
        value: root.held
        onValueModified: (value) => root.held = value
    }
    ProgramButton { id: other; y: 100; width: 100; height: 30; text: "Other" }
    // The owner's action that takes the number shown, as the plan's Add does:
    // a click leaves the focus in the field.
    ProgramButton { id: add; x: 150; y: 100; width: 100; height: 30; text: "Add"; onClicked: box.commit(false) }

    SignalSpy { id: modified; target: box; signalName: "valueModified" }
    SignalSpy { id: shownAgain; target: box; signalName: "valueShownAgain" }

    TestCase {
        name: "NumberBox"
        when: windowShown

        function init() {
            box.enabled = true
            box.from = 20
            root.held = 100
            box.forceActiveFocus(Qt.TabFocusReason)
            modified.clear()
            shownAgain.clear()
        }
        function type(text) {
            box.contentItem.selectAll()
            for (const c of text)
                keyClick(c)
        }

        // (starting value, what the user does, the value then, shown again)
        function test_user_numbers_data() {
            return [
                { tag: "up", from: 100, act: () => keyClick(Qt.Key_Up), value: 120 },
                { tag: "down", from: 100, act: () => keyClick(Qt.Key_Down), value: 80 },
                { tag: "down at the bottom ignored", from: 20, act: () => keyClick(Qt.Key_Down), value: 20 },
                { tag: "up at the top ignored", from: 2000, act: () => keyClick(Qt.Key_Up), value: 2000 },
                { tag: "up arrow pressed", from: 100, act: () => mouseClick(box.up.indicator), value: 120 },
                { tag: "typed and returned", from: 100, act: () => { type("340"); keyClick(Qt.Key_Return) }, value: 340 },
                { tag: "typed, focus leaves", from: 100, act: () => { type("60"); other.forceActiveFocus() }, value: 60 },
                { tag: "typed below the range", from: 100, act: () => { type("10"); keyClick(Qt.Key_Return) }, value: 100, again: true },
                { tag: "typed below the range, focus leaves", from: 100, act: () => { type("10"); other.forceActiveFocus() }, value: 100, again: true },
                { tag: "its own value typed and returned", from: 100, act: () => { type("100"); keyClick(Qt.Key_Return) }, value: 100, again: true },
                { tag: "digits the field refused, returned", from: 2000, act: () => { box.contentItem.cursorPosition = 4; keyClick("9"); keyClick(Qt.Key_Return) }, value: 2000, again: true },
                { tag: "a minus sign alone, returned", from: 100, low: -100, act: () => { type("-"); keyClick(Qt.Key_Return) }, value: 100, again: true },
                { tag: "a minus sign alone, focus leaves", from: 100, low: -100, act: () => { type("-"); other.forceActiveFocus() }, value: 100, again: true },
                { tag: "emptied and returned", from: 100, act: () => { type(""); keyClick(Qt.Key_Backspace); keyClick(Qt.Key_Return) }, value: 100, again: true },
                { tag: "emptied and returned, 0 within the range", from: 100, low: -100, act: () => { type(""); keyClick(Qt.Key_Backspace); keyClick(Qt.Key_Return) }, value: 100, again: true },
                { tag: "typed, then Add", from: 100, act: () => { type("340"); mouseClick(add) }, value: 340 },
                { tag: "typed below the range, then Add", from: 100, act: () => { type("10"); mouseClick(add) }, value: 100, again: true },
                { tag: "returned with nothing typed", from: 100, act: () => keyClick(Qt.Key_Return), value: 100 },
                { tag: "focus leaves with nothing typed", from: 100, act: () => other.forceActiveFocus(), value: 100 },
                { tag: "client sets", from: 100, act: () => VnTest.accessibleSetValue(box, 500), value: 500 },
                { tag: "client steps", from: 100, act: () => VnTest.accessibleAction(box, "Increase"), value: 120 },
                { tag: "client above the range", from: 100, act: () => VnTest.accessibleSetValue(box, 5000), value: 100 },
                { tag: "disabled: up", from: 100, disabled: true, act: () => keyClick(Qt.Key_Up), value: 100 },
                { tag: "disabled: client sets", from: 100, disabled: true, act: () => VnTest.accessibleSetValue(box, 500), value: 100 },
            ]
        }
        function test_user_numbers(data) {
            root.held = data.from
            if (data.low !== undefined)
                box.from = data.low
            if (data.disabled)
                box.enabled = false
            data.act()
            compare(root.held, data.value)
            compare(modified.count, data.value !== data.from ? 1 : 0)
            compare(box.contentItem.text, box.displayText)
            compare(shownAgain.count, data.again ? 1 : 0)
            // The field still shows what its owner holds.
            root.held = 1020
            compare(box.contentItem.text, box.displayText)
            compare(box.displayText, box.textFromValue(1020, box.locale))
        }

        // A value the logic sets after a user's change shows at once, to clients too.
        function test_logic_write_after_a_user_change() {
            keyClick(Qt.Key_Up)
            type("260")
            keyClick(Qt.Key_Return)
            compare(root.held, 260)
            root.held = 700
            compare(box.contentItem.text, "700")
            const node = VnTest.accessible(box)
            compare([node.role, node.value], [Accessible.SpinBox, "700"])
        }

        // Clients read the text the field shows, typed digits included, apart from its value.
        function test_text_as_clients_read_it() {
            type("34")
            let node = VnTest.accessible(box)
            compare([node.text, node.value], ["34", "100"])
            keyClick(Qt.Key_Return)
            node = VnTest.accessible(box)
            compare([node.text, node.value], ["34", "34"])
        }

        function test_focus_shown_data() {
            return [
                { tag: "tab", press: false, shown: true },
                { tag: "pointer", press: true, shown: false },
            ]
        }
        function test_focus_shown(data) {
            other.forceActiveFocus(Qt.TabFocusReason)
            if (data.press)
                mouseClick(box, 70, 16)
            else
                box.forceActiveFocus(Qt.TabFocusReason)
            verify(box.activeFocus)
            compare(box.visualFocus, data.shown)
        }
    }
}
