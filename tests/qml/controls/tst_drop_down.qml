import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The drop-down as its owner, the keyboard, the pointer and assistive clients
// meet it: it offers the user's choice and shows what its owner holds.
Item {
    id: root
    width: 300
    height: 400

    property int chosen: 0
    property int escapes: 0
    readonly property var names: ["Alpha", "Bravo", "Beta", "Charlie", "Bingo"]

    Keys.onEscapePressed: root.escapes += 1

    DropDown {
        id: box
        width: 120; height: 24
        model: root.names
        currentIndex: root.chosen
        onActivated: (index) => root.chosen = index
    }

    // A list longer than the window, so that its open list scrolls.
    DropDown {
        id: longBox
        y: 40
        width: 120; height: 24
        model: Array.from({ length: 60 }, (_, i) => "Entry " + i)
        currentIndex: 0
    }

    SignalSpy { id: activated; target: box; signalName: "activated" }

    TestCase {
        name: "DropDown"
        when: windowShown

        function init() {
            box.enabled = true
            root.escapes = 0
            box.forceActiveFocus(Qt.TabFocusReason)
            if (box.popup.visible)
                keyClick(Qt.Key_Escape)
            root.chosen = 0
            activated.clear()
        }
        function open() {
            keyClick(Qt.Key_Space)
            tryCompare(box.popup, "opened", true)
        }
        // The entry the keys reach: chosen while closed, highlighted while open.
        function reached(isOpen) { return isOpen ? box.highlightedIndex : box.currentIndex }

        // A letter reaches the next entry it starts, after the current one
        // and round the end, open or closed.
        function test_letter_search_data() {
            const rows = []
            for (const open of [false, true]) {
                const is = open ? "open" : "closed"
                rows.push({ tag: is + ": b from 0", open: open, from: 0, key: Qt.Key_B, at: 1 },
                          { tag: is + ": b from 1, the next b", open: open, from: 1, key: Qt.Key_B, at: 2 },
                          { tag: is + ": b from 2 passes c", open: open, from: 2, key: Qt.Key_B, at: 4 },
                          { tag: is + ": b from the last, round the end", open: open, from: 4, key: Qt.Key_B, at: 1 },
                          { tag: is + ": a from 3, round the end", open: open, from: 3, key: Qt.Key_A, at: 0 },
                          { tag: is + ": c from 3 stays", open: open, from: 3, key: Qt.Key_C, at: 3 },
                          { tag: is + ": z matches none", open: open, from: 2, key: Qt.Key_Z, at: 2 })
            }
            return rows
        }
        function test_letter_search(data) {
            root.chosen = data.from
            if (data.open)
                open()
            keyClick(data.key)
            compare(reached(data.open), data.at)
            if (data.open)
                compare(root.chosen, data.from, "an open list chooses nothing by a letter")
        }

        function test_walking_keys_data() {
            const rows = []
            for (const open of [false, true]) {
                const is = open ? "open" : "closed"
                rows.push({ tag: is + ": end", open: open, from: 1, key: Qt.Key_End, at: 4 },
                          { tag: is + ": home", open: open, from: 3, key: Qt.Key_Home, at: 0 },
                          { tag: is + ": down at the end stays", open: open, from: 4, key: Qt.Key_Down, at: 4 },
                          { tag: is + ": up at the start stays", open: open, from: 0, key: Qt.Key_Up, at: 0 })
            }
            return rows
        }
        function test_walking_keys(data) {
            root.chosen = data.from
            if (data.open)
                open()
            activated.clear()
            keyClick(data.key)
            compare(reached(data.open), data.at)
            compare(activated.count, !data.open && data.at !== data.from ? 1 : 0)
        }

        // Space opens on its release and chooses in the open list; Escape
        // closes an open list choosing nothing, and passes on when closed.
        function test_open_choose_and_escape() {
            keyPress(Qt.Key_Space)
            verify(!box.popup.visible)
            keyRelease(Qt.Key_Space)
            verify(box.expanded)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Escape)
            verify(!box.expanded)
            compare([root.chosen, root.escapes, activated.count], [0, 0, 0])
            keyClick(Qt.Key_Escape)
            compare(root.escapes, 1)
            open()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            verify(!box.expanded)
            compare(root.chosen, 1)
        }

        // (how the user chooses the entry at 3)
        function test_choice_offered_and_logic_shown_data() {
            return [
                { tag: "keys", how: "keys" },
                { tag: "pointer", how: "pointer" },
                { tag: "client", how: "client" },
            ]
        }
        function test_choice_offered_and_logic_shown(data) {
            if (data.how === "keys") {
                keyClick(Qt.Key_End)
                keyClick(Qt.Key_Up)
            } else {
                if (data.how === "pointer") mouseClick(box)
                else verify(VnTest.accessibleAction(box, "Press"))
                tryCompare(box.popup, "opened", true)
                const entry = box.popup.contentItem.itemAtIndex(3)
                if (data.how === "pointer") mouseClick(entry)
                else verify(VnTest.accessibleAction(entry, "Press"))
            }
            verify(!box.expanded)
            compare(root.chosen, 3)
            root.chosen = 1
            compare(box.displayText, "Bravo")
            compare([VnTest.accessible(box).value, VnTest.accessible(box).text], ["Bravo", "Bravo"])
        }

        // A disabled list ignores keys, the pointer and clients.
        function test_disabled_ignores() {
            box.enabled = false
            keyClick(Qt.Key_Down)
            mouseClick(box)
            VnTest.accessibleAction(box, "Press")
            keyClick(Qt.Key_B)
            verify(!box.expanded)
            compare([root.chosen, activated.count], [0, 0])
        }

        // The open list moves by the wheel and the keys, never by a drag on its entries.
        function test_open_list_scrolls_data() {
            return [
                { tag: "drag", how: "drag", moves: false },
                { tag: "wheel", how: "wheel", moves: true },
                { tag: "end", how: "end", moves: true },
            ]
        }
        function test_open_list_scrolls(data) {
            longBox.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(longBox.popup, "opened", true)
            const list = longBox.popup.contentItem
            verify(list.contentHeight > list.height)
            const top = list.contentY
            if (data.how === "drag") {
                mousePress(list, 60, 300)
                for (let step = 1; step <= 12; ++step)
                    mouseMove(list, 60, 300 - 10 * step)
                mouseRelease(list, 60, 180)
            } else if (data.how === "wheel") {
                mouseWheel(list, 60, 200, 0, -120)
            } else {
                keyClick(Qt.Key_End)
            }
            if (data.moves) {
                tryVerify(() => list.contentY > top, 5000, "the list did not move")
            } else {
                compare(list.contentY - top, 0, "the drag moved the list")
                verify(!list.moving, "the list still moves")
            }
            keyClick(Qt.Key_Escape)
            verify(!longBox.popup.visible)
        }

        function test_focus_shown_data() {
            return [
                { tag: "tab", reason: Qt.TabFocusReason, shown: true },
                { tag: "program", reason: Qt.OtherFocusReason, shown: true },
                { tag: "pointer", reason: Qt.MouseFocusReason, shown: false },
            ]
        }
        function test_focus_shown(data) {
            root.forceActiveFocus()
            box.forceActiveFocus(data.reason)
            compare(box.visualFocus, data.shown)
        }
    }
}
