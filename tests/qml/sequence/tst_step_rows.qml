import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The rows of the plan in the step editor: texts, geometry, their buttons,
// focus, scrolling and sent marks.
Item {
    id: root
    width: 460
    height: 700

StepEditorCase {
    id: testCase
    name: "StepRows"

    // ---- rows --------------------------------------------------------------

    function test_step_text_data() {
        return [
            { tag: "tap en", lang: "en", action: 0, key: "A", p: 0, text: "Tap A" },
            { tag: "tap ja", lang: "ja", action: 0, key: "A", p: 0, text: "押して離す A" },
            { tag: "tap zh", lang: "zh", action: 0, key: "A", p: 0, text: "点按 A" },
            { tag: "down en", lang: "en", action: 1, key: "⌃", p: 0, text: "Key down ⌃" },
            { tag: "down ja", lang: "ja", action: 1, key: "⌃", p: 0, text: "押下 ⌃" },
            { tag: "down zh", lang: "zh", action: 1, key: "⌃", p: 0, text: "按下 ⌃" },
            { tag: "up en", lang: "en", action: 2, key: "F9", p: 0, text: "Key up F9" },
            { tag: "up ja", lang: "ja", action: 2, key: "F9", p: 0, text: "解放 F9" },
            { tag: "up zh", lang: "zh", action: 2, key: "F9", p: 0, text: "松开 F9" },
            { tag: "wait en, label ignored", lang: "en", action: 3, key: "A", p: 100, text: "Wait 100 ms" },
            { tag: "wait ja", lang: "ja", action: 3, key: "", p: 100, text: "待機 100 ms" },
            { tag: "wait zh", lang: "zh", action: 3, key: "", p: 2000, text: "等待 2000 ms" },
            { tag: "other language is Chinese", lang: "de", action: 0, key: "K", p: 0, text: "点按 K" },
            { tag: "empty language is Chinese", lang: "", action: 3, key: "", p: 20, text: "等待 20 ms" },
        ]
    }
    function test_step_text(data) {
        AppWindow.language = data.lang
        VnTest.setSteps([{ keyLabel: data.key, action: data.action, parameter: data.p, sent: false }])
        const row = rowsOf(editor().list)[0]
        const text = findChild(row, "stepText")
        compare(text.text, data.text)
        compare(VnTest.accessible(text).name, data.text)
        compare(findChild(row, "stepNumberLabel").text, "1")
    }

    function test_row_geometry_and_long_text() {
        VnTest.setSteps([{ keyLabel: "A key name far too long to fit into the two hundred and forty eight pixels",
                           action: 0, parameter: 0, sent: false }].concat(steps(4)))
        const list = editor().list
        const rows = rowsOf(list)
        compare(rows.length, 5)
        for (let i = 0; i < rows.length; ++i)
            compare(Qt.rect(rows[i].x, rows[i].y, rows[i].width, rows[i].height), Qt.rect(0, 34 * i, 372, 32))
        const text = findChild(rows[0], "stepText")
        compare(Qt.rect(text.x, text.y, text.width, text.height), Qt.rect(30, 0, 248, 32))
        compare(text.truncated, true)
        compare(findChild(rows[0], "stepButtonGroup").x, 284)
        compare([findChild(rows[0], "moveUpButton").x, findChild(rows[0], "moveDownButton").x, findChild(rows[0], "deleteStepButton").x],
                [2, 30, 58])
        // Five rows (168 px) overflow the 160 px list.
        compare(list.contentHeight, 168)
        verify(findChild(list, "verticalScrollBar").size < 1.0)
    }

    // Which of Move up / Move down / Delete step is enabled, row by row.
    function test_row_buttons_enabled_data() {
        return [
            { tag: "editable", state: CheckState.sequenceIdle, picking: false,
              on: [[false, true, true], [true, true, true], [true, false, true]] },
            { tag: "running", state: CheckState.sequenceTesting, picking: false,
              on: [[false, false, false], [false, false, false], [false, false, false]] },
            { tag: "picking", state: CheckState.sequenceIdle, picking: true,
              on: [[false, false, false], [false, false, false], [false, false, false]] },
        ]
    }
    function test_row_buttons_enabled(data) {
        VnTest.setSteps(steps(3))
        AppWindow.checkState = data.state
        AppWindow.pickingKey = data.picking
        const rows = rowsOf(editor().list)
        const names = ["moveUpButton", "moveDownButton", "deleteStepButton"]
        const ops = [StepEditOp.MoveUp, StepEditOp.MoveDown, StepEditOp.Remove]
        // The list is one Tab stop while its rows can act, and none while they are locked.
        const stops = () => rows.reduce((n, row) => n + names.filter(name => {
            const b = findChild(row, name)
            return b.enabled && b.activeFocusOnTab
        }).length, 0)
        tryCompare({ get count() { return stops() } }, "count", data.on[0][1] ? 1 : 0)
        let expected = []
        for (let r = 0; r < 3; ++r)
            for (let b = 0; b < 3; ++b) {
                const button = findChild(rows[r], names[b])
                const on = data.on[r][b]
                const where = "row " + r + " " + names[b]
                const node = VnTest.accessible(button)
                compare(node.enabled, on, where)
                // What the arrows reach.
                compare(button.enabled && !button.locked, on, where)
                tryCompare(button, "opacity", on ? 1.0 : 0.42, 2000, where)
                mouseClick(button)
                // Neither a key nor the accessibility action moves a locked step.
                button.forceActiveFocus(Qt.OtherFocusReason)
                keyClick(Qt.Key_Space)
                VnTest.accessibleDefaultAction(button)
                if (on) expected.push([r, ops[b]], [r, ops[b]], [r, ops[b]])
            }
        compare(editSpy.count, expected.length)
        for (let i = 0; i < expected.length; ++i)
            compare([editSpy.signalArguments[i][0], editSpy.signalArguments[i][1]], expected[i])
    }

    function test_row_buttons_accessibility_data() {
        return [
            { tag: "en", lang: "en", names: ["Move up", "Move down", "Delete step"] },
            { tag: "ja", lang: "ja", names: ["上へ", "下へ", "ステップを削除"] },
            { tag: "zh", lang: "zh", names: ["上移", "下移", "删除步骤"] },
        ]
    }
    function test_row_buttons_accessibility(data) {
        AppWindow.language = data.lang
        VnTest.setSteps(steps(2))
        const row = rowsOf(editor().list)[1]
        const names = ["moveUpButton", "moveDownButton", "deleteStepButton"]
        for (let b = 0; b < 3; ++b) {
            const node = VnTest.accessible(findChild(row, names[b]).accessibleNode)
            compare(node.role, Accessible.Button)
            compare(node.name, data.names[b])
        }
        // The default action takes the click path: Delete step on the second row.
        verify(VnTest.accessibleDefaultAction(findChild(row, "deleteStepButton").accessibleNode))
        compare(editSpy.count, 1)
        compare([editSpy.signalArguments[0][0], editSpy.signalArguments[0][1]], [1, StepEditOp.Remove])
    }

    function test_tab_focus_ring_and_rebuild() {
        VnTest.setSteps(steps(2))
        const ed = editor()
        let up = findChild(rowsOf(ed.list)[1], "moveUpButton")
        up.forceActiveFocus(Qt.TabFocusReason)
        verify(up.ring !== null)
        compare(Qt.rect(up.ring.x, up.ring.y, up.ring.width, up.ring.height), Qt.rect(-2, -2, 32, 32))
        compare(up.ring.radius, 6)
        // Space and Return click as the pointer does; a press on the focused
        // button drops the ring and keeps the focus, the click still happens.
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(editSpy.count, 2)
        compare([editSpy.signalArguments[0][0], editSpy.signalArguments[0][1]], [1, StepEditOp.MoveUp])
        mousePress(up)
        compare(up.activeFocus, true)
        compare(up.ring, null)
        mouseRelease(up)
        compare(editSpy.count, 3)
        // A new model rebuilds every row.
        up.forceActiveFocus(Qt.TabFocusReason)
        VnTest.setSteps(steps(2))
        const fresh = findChild(rowsOf(ed.list)[1], "moveUpButton")
        verify(fresh !== up)
        compare(fresh.activeFocus, false)
        compare(fresh.ring, null)
    }

    // A move that takes its step to an end disables the button that made it
    // under the focus: the focus stays there, the button looks and reads
    // disabled and its keys and action do nothing; moved off by the arrows,
    // it is passed by.
    function test_button_disabled_by_its_move_keeps_the_focus_data() {
        return [
            { tag: "Move down to the bottom", button: "moveDownButton", plan: [0, 2, 1], swapped: 1,
              other: "moveUpButton", away: Qt.Key_Left },
            { tag: "Move up to the top", button: "moveUpButton", plan: [1, 0, 2], swapped: 0,
              other: "moveDownButton", away: Qt.Key_Right },
        ]
    }
    function test_button_disabled_by_its_move_keeps_the_focus(data) {
        const plan = steps(3)
        VnTest.setSteps(plan)
        const row = rowsOf(editor().list)[1]
        const button = findChild(row, data.button)
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(editSpy.count, 1)
        VnTest.editSteps(data.plan.map((i) => plan[i]), "swap", data.swapped)
        tryCompare(button, "opacity", 0.42)
        verify(button.activeFocus, "the focus left the button that moved the step")
        verify(button.ring !== null)
        const node = VnTest.accessible(button)
        compare([node.name, node.enabled], [data.button === "moveDownButton" ? "Move down" : "Move up", false])
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        VnTest.accessibleDefaultAction(button)
        mouseClick(button)
        compare(editSpy.count, 1)
        keyClick(data.away)
        verify(findChild(row, data.other).activeFocus)
        compare(button.enabled, false)
        keyClick(data.away === Qt.Key_Left ? Qt.Key_Right : Qt.Key_Left)
        verify(!button.activeFocus)
    }

    // The list takes the pointer for every row's buttons: the button under it
    // shows the fill (pressed or hovered), a click is a release on the button
    // pressed, and a button that cannot act shows none.
    function test_pointer_fill_and_click() {
        VnTest.setSteps(steps(3))
        const list = editor().list
        const rows = rowsOf(list)
        const fill = findChild(list, "stepButtonFill")
        const up = findChild(rows[1], "moveUpButton"), down = findChild(rows[1], "moveDownButton")
        mouseMove(down, 14, 14)
        compare(fill.parent, down)
        tryVerify(() => Qt.colorEqual(fill.color, "#F8FAFB"))
        mousePress(up, 14, 14)
        compare(fill.parent, up)
        tryVerify(() => Qt.colorEqual(fill.color, "#D7DDDF"))
        mouseRelease(down, 14, 14)
        compare(editSpy.count, 0)
        mouseClick(down, 14, 14)
        compare(editSpy.count, 1)
        compare([editSpy.signalArguments[0][0], editSpy.signalArguments[0][1]], [1, StepEditOp.MoveDown])
        // The first step has no Move up: no fill there, and it fades where it was.
        mouseMove(findChild(rows[0], "moveUpButton"), 14, 14)
        compare(fill.parent, down)
        tryVerify(() => fill.color.a === 0)
        // Beside the buttons nothing is filled, and a press there clicks nothing.
        mouseMove(down, 14, 14)
        tryVerify(() => fill.color.a === 1)
        mouseMove(rows[0], 100, 16)
        tryVerify(() => fill.color.a === 0)
        mouseClick(rows[0], 100, 16)
        compare(editSpy.count, 1)
    }

    // Clicks sent back to back: the second comes before the rows are placed
    // where the first one's edit put them, and still takes the button that
    // now stands under the pointer.
    function test_click_on_the_heels_of_an_edit_data() {
        return [
            { tag: "Move down, then Move up below", first: [0, "moveDownButton"], second: [1, "moveUpButton"],
              edit: "swap", plan: [1, 0, 2], expected: [1, StepEditOp.MoveUp] },
            { tag: "Delete step, then Delete step again", first: [0, "deleteStepButton"], second: [0, "deleteStepButton"],
              edit: "remove", plan: [1, 2], expected: [0, StepEditOp.Remove] },
        ]
    }
    function test_click_on_the_heels_of_an_edit(data) {
        const plan = steps(3)
        VnTest.setSteps(plan)
        const list = editor().list
        const rows = rowsOf(list)
        const at = (place) => list.mapFromItem(findChild(rows[place[0]], place[1]), 14, 14)
        const first = at(data.first), second = at(data.second)
        mouseClick(list, first.x, first.y)
        compare(editSpy.count, 1)
        // The edit as the page makes it, at once; the pointer's next click is already on its way.
        VnTest.editSteps(data.plan.map((i) => plan[i]), data.edit, 0)
        mouseClick(list, second.x, second.y)
        compare(editSpy.count, 2)
        compare([editSpy.signalArguments[1][0], editSpy.signalArguments[1][1]], data.expected)
    }

    // The list moves by its scroll bar and the wheel only: a drag that starts
    // on a row's button leaves it where it was.
    function test_drag_from_a_row_button_does_not_scroll() {
        VnTest.setSteps(steps(20))
        const ed = editor()
        for (const name of ["moveDownButton", "deleteStepButton"]) {
            const button = findChild(rowsOf(ed.list)[3], name)
            mousePress(button, 14, 14)
            for (let dy = 10; dy <= 200; dy += 10)
                mouseMove(button, 14, 14 - dy, -1, Qt.LeftButton)
            mouseRelease(button, 14, 14 - 200)
            compare(ed.list.contentY, 0, name)
        }
        compare(editSpy.count, 0)
    }

    // The focused row scrolls into view, whether the focus reaches a button
    // of a row below the list's bottom or above its top, or an edit moves the
    // row that holds the focus out of sight.
    function test_focused_row_scrolls_into_view() {
        VnTest.setSteps(steps(20))
        const ed = editor()
        const shown = row => row.y >= ed.list.contentY && row.y + row.height <= ed.list.contentY + ed.list.height
        let rows = rowsOf(ed.list)
        verify(!shown(rows[12]))
        findChild(rows[12], "deleteStepButton").forceActiveFocus(Qt.TabFocusReason)
        verify(shown(rows[12]))
        findChild(rows[1], "moveDownButton").forceActiveFocus(Qt.BacktabFocusReason)
        verify(shown(rows[1]))
        compare(ed.list.contentY, rows[1].y)
        // A step moved down past the bottom takes the view along.
        const last = Math.floor((ed.list.contentY + ed.list.height) / 34) - 1
        const button = findChild(rows[last], "moveDownButton")
        button.forceActiveFocus(Qt.TabFocusReason)
        const contentY = ed.list.contentY
        const moved = steps(20)
        moved.splice(last, 2, moved[last + 1], moved[last])
        VnTest.editSteps(moved)
        compare(rows[last].index, last + 1)
        verify(button.activeFocus)
        tryVerify(() => shown(rows[last]) && ed.list.contentY > contentY)
    }

    function test_sent_marks() {
        VnTest.setSteps(steps(4, 2))
        const list = editor().list
        const rows = rowsOf(list)
        for (let i = 0; i < 4; ++i) {
            const sent = i < 2
            // The badge shows the list's one drawing of its state.
            verify(Qt.colorEqual(findChild(rows[i], "stepBadge").source.sourceItem.color, sent ? "#D8ECEB" : "#E2E8EB"),
                   "row " + i)
            compare(part(rows[i], "stepSentMarkSlot") !== null, sent)
            const number = findChild(rows[i], "stepNumberLabel")
            compare(number.visible ? number.text : null, sent ? null : String(i + 1))
        }
        const mark = part(rows[0], "stepSentMarkSlot")
        compare(Qt.rect(mark.x, mark.y, mark.width, mark.height), Qt.rect(0, 0, 12, 12))
        verify(Qt.colorEqual(mark.strokeColor, "#007A7E"))
        // Any edit brings the numbers back.
        VnTest.setSteps(steps(4))
        for (const row of rowsOf(list))
            compare([findChild(row, "stepNumberLabel").visible, findChild(row, "stepNumberLabel").text],
                    [true, String(row.index + 1)])
    }
}
}
