import QtQuick
import QtQuick.Controls
import QtTest
import Vornacle
import VornacleTest

// The step editor inside the real workspace card: the rows of the plan, the
// key-pick row and the add-step form, against the real AppWindow.
Item {
    id: root
    width: 460
    height: 700

TestCase {
    id: testCase
    name: "StepEditor"
    when: windowShown

    Component { id: workspaceComponent; SequenceWorkspace {} }

    SignalSpy { id: editSpy; target: AppWindow; signalName: "editStep" }
    SignalSpy { id: addSpy; target: AppWindow; signalName: "addStep" }
    SignalSpy { id: pickSpy; target: AppWindow; signalName: "togglePickKey" }
    SignalSpy { id: announceSpy; target: AppWindow; signalName: "announcementRequested" }

    readonly property var keys: ["A", "S", "D", "F", "H", "G", "Z", "X", "C", "V", "K", "F9"]

    function part(parentItem, slotName) {
        const slot = findChild(parentItem, slotName)
        verify(slot !== null, slotName)
        return slot.item
    }
    function rowsOf(list) {
        const out = []
        const stack = list.contentItem.children
        for (let i = 0; i < stack.length; ++i)
            for (let j = 0; j < stack[i].children.length; ++j)
                if (stack[i].children[j].objectName === "stepRow") out.push(stack[i].children[j])
        return out.sort((a, b) => a.index - b.index)
    }
    function steps(n, sentCount) {
        const out = []
        for (let i = 0; i < n; ++i)
            out.push({ keyLabel: keys[i % keys.length], action: i % 3, parameter: 0, sent: i < (sentCount || 0) })
        return out
    }
    function editor() {
        const card = createTemporaryObject(workspaceComponent, root)
        return { card: card, list: part(card, "stepListSlot"), pick: part(card, "keyPickRowSlot"),
                 form: part(card, "addStepFormSlot"), hint: part(card, "stepEditorHintSlot") }
    }

    function init() {
        failOnWarning(/qrc:|\.qml/)
        mouseMove(root, 455, 5)
        AppWindow.language = "en"
        AppWindow.checkState = CheckState.sequenceIdle
        AppWindow.pickingKey = false
        AppWindow.keyNotListed = false
        AppWindow.sequenceTab = 0
        AppWindow.stepActionIndex = 0
        AppWindow.selectedKeyIndex = 0
        AppWindow.waitMs = 100
        AppWindow.planMessage = ""
        AppWindow.planValid = true
        VnTest.setKeyOptions(keys)
        VnTest.setHistory([])
        VnTest.setSteps([])
        editSpy.clear(); addSpy.clear(); pickSpy.clear()
    }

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
                [0, 28, 56])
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
            verify(Qt.colorEqual(findChild(rows[i], "stepBadge").color, sent ? "#D8ECEB" : "#E2E8EB"), "row " + i)
            compare(part(rows[i], "stepSentMarkSlot") !== null, sent)
            const number = part(rows[i], "stepNumberSlot")
            compare(number === null ? null : number.text, sent ? null : String(i + 1))
        }
        const mark = part(rows[0], "stepSentMarkSlot")
        compare(Qt.rect(mark.x, mark.y, mark.width, mark.height), Qt.rect(0, 0, 12, 12))
        verify(Qt.colorEqual(mark.strokeColor, "#007A7E"))
        // Any edit brings the numbers back.
        VnTest.setSteps(steps(4))
        for (const row of rowsOf(list))
            compare(part(row, "stepNumberSlot").text, String(row.index + 1))
    }

    // ---- key-pick row ------------------------------------------------------

    function test_key_pick_row_data() {
        return [
            { tag: "en key", lang: "en", action: 0, picking: false, titles: ["Action", "Key"], button: "Pick key" },
            { tag: "en picking", lang: "en", action: 1, picking: true, titles: ["Action", "Key"], button: "Cancel" },
            { tag: "en wait", lang: "en", action: 3, picking: false, titles: ["Action", "Wait (ms)"], button: null },
            { tag: "ja key", lang: "ja", action: 2, picking: false, titles: ["操作", "キー"], button: "キーを入力" },
            { tag: "ja picking", lang: "ja", action: 0, picking: true, titles: ["操作", "キー"], button: "中止" },
            { tag: "ja wait", lang: "ja", action: 3, picking: false, titles: ["操作", "待機（ms）"], button: null },
            { tag: "zh key", lang: "zh", action: 0, picking: false, titles: ["动作", "按键"], button: "按键选取" },
            { tag: "zh picking", lang: "zh", action: 0, picking: true, titles: ["动作", "按键"], button: "取消选取" },
            { tag: "other language wait", lang: "de", action: 3, picking: false, titles: ["动作", "等待（ms）"], button: null },
        ]
    }
    function test_key_pick_row(data) {
        AppWindow.language = data.lang
        AppWindow.stepActionIndex = data.action
        AppWindow.pickingKey = data.picking
        const row = editor().pick
        compare([findChild(row, "actionTitle").text, findChild(row, "valueTitle").text], data.titles)
        compare(findChild(row, "valueTitle").x, 108)
        const button = part(row, "pickKeyButtonSlot")
        if (data.button === null) {
            compare(button, null)
            return
        }
        compare(button.text, data.button)
        compare(button.mapToItem(row, 0, 0).x, 256)
        compare([button.width, button.height], [116, 24])
        const node = VnTest.accessible(button.accessibleNode)
        compare(node.role, Accessible.Button)
        compare(node.name, data.button)
        // Picking does not disable it: it is how picking is cancelled.
        compare(button.enabled, true)
        mouseClick(button)
        compare(pickSpy.count, 1)
        verify(VnTest.accessibleDefaultAction(button.accessibleNode))
        compare(pickSpy.count, 2)
    }

    function test_pick_key_button_while_running() {
        const button = part(editor().pick, "pickKeyButtonSlot")
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.ring !== null)
        compare(Qt.rect(button.ring.x, button.ring.y, button.ring.width, button.ring.height), Qt.rect(-2, -2, 120, 28))
        AppWindow.checkState = CheckState.sequenceTesting
        compare(button.ring, null)
        compare(button.enabled, false)
        tryCompare(button, "opacity", 0.42)
        mouseClick(button)
        compare(pickSpy.count, 0)
    }

    // ---- add-step form -----------------------------------------------------

    function test_form_layout_and_texts_data() {
        return [
            { tag: "en", lang: "en", names: ["Tap", "Key down", "Key up", "Wait"], add: "Add", title: "Action" },
            { tag: "ja", lang: "ja", names: ["押して離す", "押下", "解放", "待機"], add: "追加", title: "操作" },
            { tag: "zh", lang: "zh", names: ["点按", "按下", "松开", "等待"], add: "添加", title: "动作" },
        ]
    }
    function test_form_layout_and_texts(data) {
        AppWindow.stepActionIndex = 2
        const form = editor().form
        const action = findChild(form, "actionComboBox")
        compare([action.x, action.width, action.height], [0, 100, 32])
        const key = part(form, "stepKeyComboBoxSlot")
        compare([key.mapToItem(form, 0, 0).x, key.width, key.height], [108, 140, 32])
        const add = findChild(form, "addButton")
        compare([add.x, add.width, add.height], [256, 116, 32])
        compare(action.displayText, "Key up")
        // A language change keeps the chosen action and shows it in the new words.
        AppWindow.language = data.lang
        compare(action.currentIndex, 2)
        compare(AppWindow.stepActionIndex, 2)
        compare(action.displayText, data.names[2])
        compare(add.text, data.add)
        compare(add.label.x, (116 - add.label.width) / 2)
        // Named by the title over it, in the window's language; the chosen action is its value.
        let node = VnTest.accessible(action)
        compare(node.role, Accessible.ComboBox)
        compare(node.name, data.title)
        compare(node.value, data.names[2])
        node = VnTest.accessible(add.accessibleNode)
        compare(node.role, Accessible.Button)
        compare(node.name, data.add)
        // The drop-down lists the four actions in order.
        action.popup.open()
        tryCompare(action.popup, "opened", true)
        for (let i = 0; i < 4; ++i)
            compare(action.popup.contentItem.itemAtIndex(i).text, data.names[i])
        action.popup.close()
        tryCompare(action.popup, "visible", false)
    }

    function test_choosing_actions_by_pointer_and_keyboard() {
        AppWindow.selectedKeyIndex = 10
        const ed = editor()
        const action = findChild(ed.form, "actionComboBox")
        compare(part(ed.form, "stepKeyComboBoxSlot").displayText, "K")
        // Keyboard: Down on the focused drop-down chooses the next action.
        action.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        compare(AppWindow.stepActionIndex, 1)
        // Pointer: open the list and click "Wait".
        mouseClick(action)
        tryCompare(action.popup, "opened", true)
        mouseClick(action.popup.contentItem.itemAtIndex(3))
        compare(AppWindow.stepActionIndex, 3)
        compare(part(ed.form, "stepKeyComboBoxSlot"), null)
        const spin = part(ed.form, "waitDurationSpinBoxSlot")
        compare(spin.value, 100)
        compare(part(ed.pick, "pickKeyButtonSlot"), null)
        compare(findChild(ed.pick, "valueTitle").text, "Wait (ms)")
        // Back to Tap: the same key row comes back.
        AppWindow.stepActionIndex = 0
        compare(part(ed.form, "stepKeyComboBoxSlot").currentIndex, 10)
        compare(AppWindow.selectedKeyIndex, 10)
    }

    // Return opens a closed list as Space does, on its release, choosing
    // nothing; in the open list it chooses.
    function test_return_opens_the_lists() {
        AppWindow.selectedKeyIndex = 3
        const ed = editor()
        for (const box of [findChild(ed.form, "actionComboBox"), part(ed.form, "stepKeyComboBoxSlot")]) {
            const before = box.currentIndex
            box.forceActiveFocus(Qt.TabFocusReason)
            keyPress(Qt.Key_Return)
            verify(!box.popup.visible, box.objectName)
            keyRelease(Qt.Key_Return)
            tryCompare(box.popup, "opened", true)
            compare(box.currentIndex, before, box.objectName)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(box.popup, "visible", false)
            compare(box.currentIndex, before + 1, box.objectName)
        }
    }

    // An edit of a long plan is heard as its step's row, where it now stands
    // (a deleted one as it stood); a whole plan put in place is no edit.
    function test_an_edit_is_heard_as_its_step() {
        const ed = editor()
        const heard = () => announceSpy.signalArguments.filter((a) => a[0] === Topic.Steps).map((a) => a[1])
        let plan = steps(30)
        VnTest.setSteps(plan)
        wait(0)
        announceSpy.clear()
        plan = plan.concat([{ keyLabel: "J", action: 0, parameter: 0, sent: false }])
        VnTest.editSteps(plan)
        tryCompare(announceSpy, "count", 1)
        compare(heard(), ["Step 31: Tap J"])
        // Step 2 moved down by its focused button, then step 4 moved up by the pointer's.
        findChild(rowsOf(ed.list)[1], "moveDownButton").forceActiveFocus(Qt.TabFocusReason)
        plan = [plan[0], plan[2], plan[1]].concat(plan.slice(3))
        VnTest.editSteps(plan)
        tryCompare(announceSpy, "count", 2)
        compare(heard()[1], "Step 3: Key down S")
        root.forceActiveFocus()
        plan = plan.slice(0, 2).concat([plan[3], plan[2]], plan.slice(4))
        VnTest.editSteps(plan)
        tryCompare(announceSpy, "count", 3)
        compare(heard()[2], "Step 3: Tap F")
        plan = plan.slice(0, 4).concat(plan.slice(5))
        VnTest.editSteps(plan)
        tryCompare(announceSpy, "count", 4)
        compare(heard()[3], "Step 5: Key down H")
        VnTest.editSteps(steps(3))
        wait(50)
        compare(announceSpy.count, 4)
    }

    function test_key_combo_and_spin_box_accessibility() {
        AppWindow.language = "en"
        AppWindow.selectedKeyIndex = 3
        const form = editor().form
        const key = part(form, "stepKeyComboBoxSlot")
        let node = VnTest.accessible(key)
        compare(node.role, Accessible.ComboBox)
        compare([node.name, node.value], ["Key", "F"])
        compare(node.enabled, true)
        // Its press action opens the list.
        verify(VnTest.accessibleAction(key, "Press"))
        tryCompare(key.popup, "opened", true)
        key.popup.close()
        tryCompare(key.popup, "visible", false)
        AppWindow.stepActionIndex = 3
        AppWindow.waitMs = 1500
        const spin = part(form, "waitDurationSpinBoxSlot")
        node = VnTest.accessible(spin)
        compare(node.role, Accessible.SpinBox)
        compare([node.name, node.value], ["Wait (ms)", "1500"])
    }

    function test_wait_spin_box_data() {
        const rows = [
            { tag: "typed in range", start: 100, keys: "25", value: 25 },
            { tag: "typed above the range", start: 100, keys: "2500", value: 100 },
            { tag: "typed below the range", start: 100, keys: "10", value: 100 },
        ]
        // A step that would leave the range is ignored, not clamped to the
        // bound, and steps keep off-grid values off the grid.
        const steps = [
            { start: 100, step: 1, value: 120 },
            { start: 40, step: -1, value: 20 },
            { start: 25, step: 1, value: 45 },
            { start: 25, step: -1, value: 25 },
            { start: 1990, step: 1, value: 1990 },
            { start: 2000, step: 1, value: 2000 },
            { start: 20, step: -1, value: 20 },
        ]
        for (const by of ["key", "indicator", "action"])
            for (const s of steps)
                rows.push(Object.assign({ tag: `${by} ${s.step > 0 ? "up" : "down"} from ${s.start}`, by: by }, s))
        return rows
    }
    function test_wait_spin_box(data) {
        AppWindow.stepActionIndex = 3
        AppWindow.waitMs = data.start
        const spin = part(editor().form, "waitDurationSpinBoxSlot")
        compare(spin.value, data.start)
        compare([spin.from, spin.to, spin.stepSize], [20, 2000, 20])
        spin.forceActiveFocus(Qt.TabFocusReason)
        if (data.by === "key") {
            keyClick(data.step > 0 ? Qt.Key_Up : Qt.Key_Down)
        } else if (data.by === "indicator") {
            const indicator = data.step > 0 ? spin.up.indicator : spin.down.indicator
            mousePress(indicator)
            mouseRelease(indicator)
        } else if (data.by === "action") {
            verify(VnTest.accessibleAction(spin, data.step > 0 ? "Increase" : "Decrease"))
        } else {
            spin.contentItem.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const c of data.keys) keyClick(c)
            keyClick(Qt.Key_Return)
        }
        compare(spin.value, data.value)
        compare(AppWindow.waitMs, data.value)
        compare(spin.displayText, spin.textFromValue(data.value, spin.locale))
    }
    // Held, an indicator repeats its step up to the last one the range allows.
    function test_wait_spin_box_held_indicator() {
        AppWindow.stepActionIndex = 3
        AppWindow.waitMs = 1930
        const spin = part(editor().form, "waitDurationSpinBoxSlot")
        mousePress(spin.up.indicator)
        verify(spin.up.pressed)
        tryCompare(spin, "value", 1990)
        wait(300) // a few more repeats, had they gone on to the bound
        compare(spin.value, 1990)
        mouseRelease(spin.up.indicator)
        verify(!spin.up.pressed)
        compare(AppWindow.waitMs, 1990)
    }

    // A pointer click on Add takes the number the field shows, confirmed or not;
    // one out of range is refused as a confirmed one is.
    property int waitAtAdd: 0
    Connections {
        target: AppWindow
        function onAddStep() { testCase.waitAtAdd = AppWindow.waitMs }
    }
    function test_add_takes_the_typed_wait_data() {
        return [
            { tag: "typed", keys: "400", value: 400 },
            { tag: "typed above the range", keys: "2500", value: 300 },
        ]
    }
    function test_add_takes_the_typed_wait(data) {
        AppWindow.stepActionIndex = 3
        AppWindow.waitMs = 300
        const ed = editor()
        const spin = part(ed.form, "waitDurationSpinBoxSlot")
        mouseClick(spin.contentItem)
        spin.contentItem.selectAll()
        for (const c of data.keys) keyClick(c)
        mouseClick(findChild(ed.form, "addButton"))
        compare(addSpy.count, 1)
        compare(waitAtAdd, data.value)
        compare(spin.value, data.value)
    }
    function test_add_button_limit_data() {
        return [
            { tag: "empty plan", n: 0, on: true },
            { tag: "31 steps", n: 31, on: true },
            { tag: "32 steps", n: 32, on: false },
        ]
    }
    function test_add_button_limit(data) {
        VnTest.setSteps(steps(data.n))
        const ed = editor()
        const add = findChild(ed.form, "addButton")
        compare(add.enabled, data.on)
        tryCompare(add, "opacity", data.on ? 1.0 : 0.42)
        mouseClick(add)
        compare(addSpy.count, data.on ? 1 : 0)
        // The accessibility action reaches add-step even at the limit, whose
        // handler then refuses with its message.
        verify(VnTest.accessibleDefaultAction(add.accessibleNode))
        compare(addSpy.count, data.on ? 2 : 1)
        if (data.n === 32) {
            compare(rowsOf(ed.list)[31].y, 1054)
            compare(ed.list.contentHeight, 1086)
            // The engine's refusal reads under the form; a deleted step enables Add again.
            AppWindow.planMessage = "最多编排 32 个步骤。"
            compare(ed.hint.text, "最多编排 32 个步骤。")
            VnTest.setSteps(steps(31))
            compare(add.enabled, true)
        }
    }

    function test_add_button_focus_and_keys() {
        const ed = editor()
        const add = findChild(ed.form, "addButton")
        add.forceActiveFocus(Qt.TabFocusReason)
        verify(add.ring !== null)
        compare(Qt.rect(add.ring.x, add.ring.y, add.ring.width, add.ring.height), Qt.rect(-2, -2, 120, 36))
        compare(add.ring.radius, 10)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(addSpy.count, 2)
        verify(add.activeFocus)
        mouseClick(add)
        compare(add.ring, null)
        verify(add.activeFocus)
        compare(addSpy.count, 3)
        // Full under the focus, Add keeps the focus and its ring and looks
        // disabled; Space still reaches add-step, which refuses aloud.
        findChild(ed.form, "actionComboBox").forceActiveFocus(Qt.TabFocusReason)
        add.forceActiveFocus(Qt.TabFocusReason)
        VnTest.setSteps(steps(32))
        verify(add.activeFocus)
        verify(add.ring !== null)
        tryCompare(add, "opacity", 0.42)
        keyClick(Qt.Key_Space)
        compare(addSpy.count, 4)
        // Left, it is disabled: Tab passes it by.
        findChild(ed.form, "actionComboBox").forceActiveFocus(Qt.TabFocusReason)
        compare(add.enabled, false)
        compare(add.ring, null)
    }

    function test_tab_order() {
        const ed = editor()
        const action = findChild(ed.form, "actionComboBox")
        action.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(part(ed.form, "stepKeyComboBoxSlot").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(findChild(ed.form, "addButton").activeFocus)
    }

    // The values live in AppWindow: a rebuilt form shows them, whatever the widgets held.
    function test_rebuilt_form_shows_bound_values_data() {
        return [
            { tag: "key down, row 10", action: 1, key: 10, wait: 100, shown: "K" },
            { tag: "tap, row 0", action: 0, key: 0, wait: 1500, shown: "A" },
            { tag: "wait 1500", action: 3, key: 10, wait: 1500, shown: 1500 },
            { tag: "wait 25", action: 3, key: 4, wait: 25, shown: 25 },
        ]
    }
    function test_rebuilt_form_shows_bound_values(data) {
        const ed = editor()
        AppWindow.stepActionIndex = data.action
        AppWindow.selectedKeyIndex = data.key
        AppWindow.waitMs = data.wait
        AppWindow.sequenceTab = 1
        compare(part(ed.card, "addStepFormSlot"), null)
        AppWindow.sequenceTab = 0
        const form = part(ed.card, "addStepFormSlot")
        compare(findChild(form, "actionComboBox").currentIndex, data.action)
        const wait = data.action === StepAction.Wait
        const field = part(form, wait ? "waitDurationSpinBoxSlot" : "stepKeyComboBoxSlot")
        compare(wait ? field.value : field.displayText, data.shown)
        compare([AppWindow.stepActionIndex, AppWindow.selectedKeyIndex, AppWindow.waitMs],
                [data.action, data.key, data.wait])
    }

    // What the logic does on a picked key shows at once; the filter and its
    // handler are the core's (tested there and in the real window).
    function test_picking_a_listed_and_an_unlisted_key_data() {
        return [
            { tag: "listed key", listed: true },
            { tag: "unlisted key", listed: false },
        ]
    }
    function test_picking_a_listed_and_an_unlisted_key(data) {
        AppWindow.selectedKeyIndex = 0
        const ed = editor()
        announceSpy.clear()
        AppWindow.pickingKey = true
        // The prompt is heard when picking starts.
        compare(announceSpy.count, 1)
        compare(announceSpy.signalArguments[0][1], "Press one key. Esc is selectable; click Cancel to stop.")
        const key = part(ed.form, "stepKeyComboBoxSlot")
        for (const name of ["actionComboBox", "addButton"])
            compare(findChild(ed.form, name).enabled, false, name)
        compare(key.enabled, false)
        compare(part(ed.pick, "pickKeyButtonSlot").text, "Cancel")
        if (data.listed) {
            AppWindow.selectedKeyIndex = 10
            AppWindow.pickingKey = false
            compare(key.displayText, "K")
            compare(part(ed.pick, "pickKeyButtonSlot").text, "Pick key")
            compare(key.enabled, true)
        } else {
            AppWindow.keyNotListed = true
            compare(key.displayText, "A")
            compare(part(ed.pick, "pickKeyButtonSlot").text, "Cancel")
            compare(ed.hint.text, "Key not recognized. Try another or cancel to use the list.")
            compare(announceSpy.count, 2)
            compare(announceSpy.signalArguments[1][1], ed.hint.text)
        }
    }
}
}
