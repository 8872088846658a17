import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The step editor's add-step form: its layout and texts, the action and key
// lists, the wait field, the Add button and a picked key.
Item {
    id: root
    width: 460
    height: 700

StepEditorCase {
    id: testCase
    name: "AddStepForm"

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

    // A choice by the user is offered to the window, never written into the
    // control: a value the logic sets afterwards (a picked key, a wait set
    // elsewhere) shows at once, in the control and to assistive clients, and
    // is the one Add takes.
    function test_logic_write_after_a_user_choice_data() {
        return [
            { tag: "key list by keys", slot: "stepKeyComboBoxSlot", how: "keys", chosen: 2, later: 10, shown: "K" },
            { tag: "key list by pointer", slot: "stepKeyComboBoxSlot", how: "pointer", chosen: 3, later: 10, shown: "K" },
            { tag: "key list by a client", slot: "stepKeyComboBoxSlot", how: "client", chosen: 2, later: 10, shown: "K" },
            { tag: "action list by keys", slot: "actionComboBox", how: "keys", chosen: 2, later: 1, shown: "Key down" },
            { tag: "wait by keys", slot: "waitDurationSpinBoxSlot", how: "keys", chosen: 80, later: 700, shown: "700" },
            { tag: "wait typed", slot: "waitDurationSpinBoxSlot", how: "typed", chosen: 300, later: 700, shown: "700" },
            { tag: "wait by a client", slot: "waitDurationSpinBoxSlot", how: "client", chosen: 400, later: 700, shown: "700" },
        ]
    }
    function test_logic_write_after_a_user_choice(data) {
        const wait = data.slot === "waitDurationSpinBoxSlot"
        const action = data.slot === "actionComboBox"
        AppWindow.stepActionIndex = wait ? 3 : 0
        const ed = editor()
        const box = action ? findChild(ed.form, data.slot) : part(ed.form, data.slot)
        const owned = () => wait ? AppWindow.waitMs : action ? AppWindow.stepActionIndex : AppWindow.selectedKeyIndex
        const setOwned = (v) => { if (wait) AppWindow.waitMs = v; else if (action) AppWindow.stepActionIndex = v;
                                  else AppWindow.selectedKeyIndex = v }
        box.forceActiveFocus(Qt.TabFocusReason)
        if (data.how === "keys") {
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
        } else if (data.how === "typed") {
            box.contentItem.selectAll()
            keyClick(Qt.Key_3); keyClick(Qt.Key_0); keyClick(Qt.Key_0); keyClick(Qt.Key_Return)
        } else if (wait) {
            verify(VnTest.accessibleSetValue(box, data.chosen))
        } else {
            if (data.how === "pointer") mouseClick(box)
            else verify(VnTest.accessibleAction(box, "Press"))
            tryCompare(box.popup, "opened", true)
            const entry = box.popup.contentItem.itemAtIndex(data.chosen)
            if (data.how === "pointer") mouseClick(entry)
            else verify(VnTest.accessibleAction(entry, "Press"))
            tryCompare(box.popup, "visible", false)
        }
        compare(owned(), data.chosen, "the user's choice reached the window")
        setOwned(data.later)
        compare(box.displayText, data.shown)
        compare(VnTest.accessible(box).value, data.shown)
        compare(owned(), data.later)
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

    // The open list keeps the focus on the box: the arrows walk it (the reader
    // on each entry, the value unchanged), Escape or a press beside it closes it
    // choosing nothing, and a typed letter jumps to the next key it starts.
    function test_walking_the_open_list_data() {
        return [
            { tag: "escape", close: "escape" },
            { tag: "press beside", close: "press" },
        ]
    }
    function test_walking_the_open_list(data) {
        AppWindow.language = "en"
        AppWindow.stepActionIndex = 0
        const ed = editor()
        const action = findChild(ed.form, "actionComboBox")
        action.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(action.popup, "opened", true)
        compare(action.highlightedIndex, 0)
        const heard = [action.accessibleFocus.text]
        for (const k of [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up]) {
            keyClick(k)
            heard.push(action.accessibleFocus.text)
        }
        compare(heard, ["Tap", "Key down", "Key up", "Key down"])
        compare([action.highlightedIndex, action.currentIndex, AppWindow.stepActionIndex], [1, 0, 0])
        if (data.close === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(root, 400, 650)
        tryCompare(action.popup, "visible", false)
        compare([action.highlightedIndex, action.currentIndex, AppWindow.stepActionIndex], [-1, 0, 0])
        verify(action.activeFocus && !action.accessibleFocus)
        // Closed, a letter chooses the next key that starts with it.
        AppWindow.selectedKeyIndex = 0
        const key = part(ed.form, "stepKeyComboBoxSlot")
        key.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_K)
        compare(key.displayText, "K")
        compare(AppWindow.selectedKeyIndex, 10)
    }

    // A refused typed number gives way to the value it left.
    function test_refused_typed_wait_shows_the_value() {
        AppWindow.stepActionIndex = 3
        AppWindow.waitMs = 300
        const spin = part(editor().form, "waitDurationSpinBoxSlot")
        spin.forceActiveFocus(Qt.TabFocusReason)
        spin.contentItem.selectAll()
        for (const c of "2500") keyClick(c)
        keyClick(Qt.Key_Return)
        compare(spin.value, 300)
        compare(spin.contentItem.text, spin.displayText)
    }

    // A step edit is heard once, from the page layer that made it: the name
    // of the button that made it, then the step's row in the words its
    // buttons carry (where it now stands; a deleted one as it stood), alike by
    // the keyboard, the pointer and an assistive client.
    function test_an_edit_is_heard_as_its_button_and_step_data() {
        const ops = [
            { op: "add", row: 3, button: (ed) => findChild(ed.form, "addButton"),
              heard: { zh: "添加，第 4 步：点按 Ctrl", en: "Add, Step 4: Tap Ctrl", ja: "追加、ステップ 4：押して離す Ctrl" } },
            { op: "move up", row: 1, button: (ed) => findChild(rowsOf(ed.list)[2], "moveUpButton"),
              heard: { en: "Move up, Step 2: Tap D" } },
            { op: "move down", row: 2, button: (ed) => findChild(rowsOf(ed.list)[1], "moveDownButton"),
              heard: { en: "Move down, Step 3: Tap S" } },
            { op: "delete", row: -1, button: (ed) => findChild(rowsOf(ed.list)[1], "deleteStepButton"),
              heard: { en: "Delete step, Step 2: Tap S" } },
        ]
        const rows = []
        for (const o of ops)
            for (const by of ["keyboard", "pointer", "reader"])
                rows.push({ tag: o.op + " by " + by, op: o, by: by, lang: "en" })
        rows.push({ tag: "add in zh", op: ops[0], by: "keyboard", lang: "zh" })
        rows.push({ tag: "add in ja", op: ops[0], by: "reader", lang: "ja" })
        return rows
    }
    function test_an_edit_is_heard_as_its_button_and_step(data) {
        AppWindow.language = data.lang
        // A, S and D tapped.
        VnTest.installSequenceEditor([0, 1, 2])
        try {
            const ed = editor()
            tryVerify(() => rowsOf(ed.list).length === 3)
            const button = data.op.button(ed)
            verify(button)
            const name = button.accessibleName
            announceSpy.clear()
            if (data.by === "keyboard") {
                button.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
            } else if (data.by === "pointer") {
                mouseClick(button)
            } else {
                verify(VnTest.accessibleDefaultAction(button))
            }
            const heard = announceSpy.signalArguments.filter((a) => a[0] === Topic.Steps).map((a) => a[1])
            compare(heard, [data.op.heard[data.lang]])
            // The words are the row's own: its buttons' name and description.
            if (data.op.row >= 0) {
                const row = rowsOf(ed.list)[data.op.row]
                compare(heard[0], name + (data.lang === "en" ? ", " : data.lang === "zh" ? "，" : "、")
                                  + row.buttonDescription)
            }
        } finally {
            VnTest.removeSequenceEditor()
        }
    }

    // A plan put in place as a whole is no step's edit: nothing is heard of it.
    function test_a_whole_plan_is_no_edit() {
        const ed = editor()
        VnTest.setSteps(steps(3))
        announceSpy.clear()
        VnTest.editSteps(steps(4))
        VnTest.editSteps(steps(3), "remove", 3)
        wait(50)
        compare(announceSpy.signalArguments.filter((a) => a[0] === Topic.Steps).length, 0)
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
