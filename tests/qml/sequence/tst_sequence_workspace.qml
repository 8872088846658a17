import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The Professional page's card and run bar, built from the real components
// against the real AppWindow, with no QML warning on the way.
Item {
    id: root
    width: 460
    height: 700

TestCase {
    id: testCase
    name: "SequenceWorkspace"
    when: windowShown

    Component { id: workspaceComponent; SequenceWorkspace {} }
    Component { id: runBarComponent; SequenceRunBar {} }

    SignalSpy { id: chosenSpy; target: AppWindow; signalName: "historyEntryChosen" }
    SignalSpy { id: clearSpy; target: AppWindow; signalName: "clearSteps" }
    SignalSpy { id: startSpy; target: AppWindow; signalName: "startSequenceTest" }

    // The part a slot holds, or null while its condition is false.
    function part(parentItem, slotName) {
        const slot = findChild(parentItem, slotName)
        verify(slot !== null, slotName)
        return slot.item
    }
    function placeIn(item, ancestor) {
        const p = item.mapToItem(ancestor, 0, 0)
        return Qt.rect(Math.round(p.x), Math.round(p.y), Math.round(item.width), Math.round(item.height))
    }
    function sameColor(a, b) { return Qt.colorEqual(a, b) }
    // A list's row items in model order.
    function rowsOf(list, name) {
        const out = []
        const stack = list.contentItem.children
        for (let i = 0; i < stack.length; ++i)
            for (let j = 0; j < stack[i].children.length; ++j)
                if (stack[i].children[j].objectName === name) out.push(stack[i].children[j])
        return out.sort((a, b) => a.index - b.index)
    }

    function stripRows(strip) {
        const rows = []
        for (let i = 0; i < strip.children.length; ++i)
            if (strip.children[i].summary !== undefined) rows.push(strip.children[i])
        return rows.sort((a, b) => a.entryIndex - b.entryIndex)
    }

    function workspace() { return createTemporaryObject(workspaceComponent, root) }
    function runBar() { return createTemporaryObject(runBarComponent, root) }

    function init() {
        failOnWarning(/qrc:|\.qml/)
        mouseMove(root, 455, 5)
        AppWindow.language = "en"
        AppWindow.isMacos = false
        AppWindow.checkState = CheckState.sequenceIdle
        AppWindow.pickingKey = false
        AppWindow.keyNotListed = false
        AppWindow.sequenceTab = 0
        AppWindow.actionEnabled = true
        AppWindow.actionLabel = "Test sequence"
        AppWindow.historyError = ""
        AppWindow.planMessage = ""
        AppWindow.planValid = true
        AppWindow.listenAsAdmin = false
        VnTest.setHistory([])
        VnTest.setStepCount(0)
        VnTest.setSentEvents([])
        VnTest.setResponses([])
        chosenSpy.clear(); clearSpy.clear(); startSpy.clear()
    }

    // ---- the 36 px shift -------------------------------------------------

    function test_history_shift_data() {
        return [
            { tag: "no stored plans", history: [], strip: false, s: 0 },
            { tag: "one stored plan", history: ["A ↕"], strip: true, s: 36 },
            { tag: "two stored plans", history: ["A ↕", "B ↕ → 100 ms"], strip: true, s: 36 },
        ]
    }
    function test_history_shift(data) {
        VnTest.setHistory(data.history)
        const card = workspace()
        compare(placeIn(card, root), Qt.rect(28, 178, 404, 420))
        compare(part(card, "recentSequenceListSlot") !== null, data.strip)
        compare(findChild(card, "summaryArea").y, 38 + data.s)
        compare(findChild(card, "summarySeparator").y, 104 + data.s)
        compare(findChild(card, "tabBar").y, 114 + data.s)
        // Tops move, bottoms stay; the fixed editor rows never move.
        const expect = [
            [0, "stepListSlot", Qt.rect(16, 154 + data.s, 372, 160 - data.s)],
            [0, "keyPickRowSlot", Qt.rect(16, 320, 372, 24)],
            [0, "addStepFormSlot", Qt.rect(16, 350, 372, 32)],
            [0, "stepEditorHintSlot", Qt.rect(16, 388, 372, 22)],
            [1, "sentEventHeaderSlot", Qt.rect(16, 154 + data.s, 372, 18)],
            [1, "sentEventListSlot", Qt.rect(16, 178 + data.s, 372, 226 - data.s)],
            [1, "sentEventEmptyNoticeSlot", Qt.rect(16, 180 + data.s, 372, 44)],
            [2, "responseListSlot", Qt.rect(16, 154 + data.s, 372, 250 - data.s)],
            [2, "responseEmptyNoticeSlot", Qt.rect(16, 180 + data.s, 372, 84)],
        ]
        for (const [tab, name, rect] of expect) {
            AppWindow.sequenceTab = tab
            const item = part(card, name)
            verify(item !== null, name)
            compare(placeIn(item, card), rect, name)
        }
        // The strip going away moves everything back at once.
        VnTest.setHistory([])
        compare(findChild(card, "tabBar").y, 114)
        compare(part(card, "recentSequenceListSlot"), null)
    }

    // ---- the recent strip ------------------------------------------------

    function test_recent_strip_data() {
        const longText = "Shift ↓ → A ↕ → 100 ms → B ↕ → 200 ms → C ↕ → Shift ↑ → D ↕ → 300 ms → E ↕"
        return [
            { tag: "one plan fills the strip", history: ["A ↕"], elided: [false] },
            { tag: "two short plans", history: ["A ↕", "Shift ↓ → B ↕ → Shift ↑"], elided: [false, false] },
            { tag: "two long plans", history: [longText, longText + " → F ↕"], elided: [true, true] },
        ]
    }
    function test_recent_strip(data) {
        VnTest.setHistory(data.history)
        const card = workspace()
        const rows = stripRows(part(card, "recentSequenceListSlot"))
        compare(rows.length, data.history.length)
        compare(rows[0].x, 0)
        const last = rows[rows.length - 1]
        fuzzyCompare(last.x + last.width, 372, 0.5)
        if (rows.length === 2) {
            fuzzyCompare(rows[1].x, rows[0].x + rows[0].width + 8, 0.5)
            const extra = 372 - 8 - rows[0].preferredWidth - rows[1].preferredWidth
            if (extra >= 0) {
                // Both grow by the same amount.
                fuzzyCompare(rows[0].width - rows[0].preferredWidth, extra / 2, 0.5)
                fuzzyCompare(rows[1].width - rows[1].preferredWidth, extra / 2, 0.5)
            } else {
                verify(rows[0].width >= rows[0].minimumWidth && rows[1].width >= rows[1].minimumWidth)
            }
        } else {
            compare(findChild(rows[0], "loadButton").width, 341)
            compare(findChild(rows[0], "deleteButton").x, 344)
        }
        for (let i = 0; i < rows.length; ++i) {
            const load = findChild(rows[i], "loadButton")
            compare(load.label.truncated, data.elided[i], "row " + i)
            compare(load.label.text, data.history[i])
            compare(findChild(rows[i], "deleteButton").width, 28)
        }
    }

    function test_recent_row_actions_and_accessibility() {
        VnTest.setHistory(["A ↕", "B ↕"])
        AppWindow.language = "ja"
        const card = workspace()
        const row = stripRows(part(card, "recentSequenceListSlot"))[1]
        const load = findChild(row, "loadButton"), remove = findChild(row, "deleteButton")
        let node = VnTest.accessible(load.accessibleNode)
        compare(node.role, Accessible.Button)
        compare(node.name, "履歴を読み込む：B ↕")
        compare(VnTest.accessible(remove.accessibleNode).name, "履歴を削除：B ↕")
        mouseClick(load)
        mouseClick(remove)
        verify(VnTest.accessibleDefaultAction(load.accessibleNode))
        compare(chosenSpy.count, 3)
        const calls = [0, 1, 2].map(i => [chosenSpy.signalArguments[i][0], chosenSpy.signalArguments[i][1]])
        compare(calls, [[1, false], [1, true], [1, false]])
        // While a test runs the buttons are dimmed and take no click.
        AppWindow.checkState = CheckState.sequenceTesting
        tryCompare(load, "opacity", 0.42)
        mouseClick(remove)
        compare(chosenSpy.count, 3)
    }

    function test_history_error_notice_data() {
        return [
            { tag: "none", error: "", lang: "en", text: null },
            { tag: "load en", error: "load", lang: "en", text: "History could not be read" },
            { tag: "save en", error: "save", lang: "en", text: "History could not be saved" },
            { tag: "other value", error: "x", lang: "en", text: "History could not be saved" },
            { tag: "load ja", error: "load", lang: "ja", text: "履歴を読み込めません" },
            { tag: "save zh", error: "save", lang: "zh", text: "历史记录保存失败" },
            { tag: "load empty language", error: "load", lang: "", text: "历史记录读取失败" },
        ]
    }
    function test_history_error_notice(data) {
        AppWindow.language = data.lang
        AppWindow.historyError = data.error
        const notice = part(workspace(), "historyErrorNoticeSlot")
        if (data.text === null) {
            compare(notice, null)
            return
        }
        compare(notice.text, data.text)
        compare(notice.elide, Text.ElideRight)
    }

    // ---- tabs and pages ----------------------------------------------------

    function test_tabs_and_pages_data() {
        return [
            { tag: "Sequence", tab: 0, sent: 0, responses: 0,
              pages: ["stepListSlot", "keyPickRowSlot", "addStepFormSlot", "stepEditorHintSlot"] },
            { tag: "Sent, empty", tab: 1, sent: 0, responses: 0,
              pages: ["sentEventHeaderSlot", "sentEventListSlot", "sentEventEmptyNoticeSlot"] },
            { tag: "Sent, 12 events", tab: 1, sent: 12, responses: 0,
              pages: ["sentEventHeaderSlot", "sentEventListSlot"] },
            { tag: "Responses, none", tab: 2, sent: 12, responses: 0,
              pages: ["responseListSlot", "responseEmptyNoticeSlot"] },
            { tag: "Responses, two", tab: 2, sent: 3, responses: 2, pages: ["responseListSlot"] },
        ]
    }
    function test_tabs_and_pages(data) {
        const events = []
        for (let i = 0; i < data.sent; ++i) events.push({ eventKind: "down", key: "A", time: "0.0" + i + " s" })
        VnTest.setSentEvents(events)
        const responses = []
        for (let i = 0; i < data.responses; ++i)
            responses.push({ app: "HotkeyDemo", responseKind: "hotkey", detail: "⌃⌥K", pid: 10 + i, path: "/p" })
        VnTest.setResponses(responses)
        AppWindow.sequenceTab = data.tab
        const card = workspace()
        compare(findChild(card, "tabButton0").text, "Sequence")
        compare(findChild(card, "tabButton1").text, "Sent (" + data.sent + ")")
        compare(findChild(card, "tabButton2").text, "Responses (" + data.responses + ")")
        for (let k = 0; k < 3; ++k)
        {
            const face = findChild(card, "tabButton" + k).fillColor
            verify(k === data.tab ? sameColor(face, "#F8FAFB") : face.a === 0, "tab " + k)
        }
        const all = ["stepListSlot", "keyPickRowSlot", "addStepFormSlot", "stepEditorHintSlot", "sentEventHeaderSlot",
                     "sentEventListSlot", "sentEventEmptyNoticeSlot", "responseListSlot", "responseEmptyNoticeSlot"]
        for (const name of all)
            compare(part(card, name) !== null, data.pages.indexOf(name) >= 0, name)
        // A click on another tab chooses it; the counts follow the models.
        mouseClick(findChild(card, "tabButton" + ((data.tab + 1) % 3)))
        compare(AppWindow.sequenceTab, (data.tab + 1) % 3)
        VnTest.setSentEvents([{ eventKind: "up", key: "B", time: "1" }])
        compare(findChild(card, "tabButton1").text, "Sent (1)")
    }

    function test_tabs_and_clear_while_picking() {
        VnTest.setStepCount(2)
        const card = workspace()
        const clear = findChild(card, "clearButton")
        compare(clear.enabled, true)
        mouseClick(clear)
        compare(clearSpy.count, 1)
        AppWindow.pickingKey = true
        for (let k = 0; k < 3; ++k) {
            const tab = findChild(card, "tabButton" + k)
            tryCompare(tab, "opacity", 0.42)
            compare(tab.enabled, false)
            // Disabled, a tab still tells whether it is the chosen one.
            const node = VnTest.accessible(tab.accessibleNode)
            compare(node.role, Accessible.RadioButton)
            compare([node.enabled, node.checkable, node.checked], [false, true, k === 0])
            mouseClick(tab)
        }
        compare(AppWindow.sequenceTab, 0)
        compare(clear.enabled, false)
        tryCompare(clear, "opacity", 0.42)
        AppWindow.pickingKey = false
        VnTest.setStepCount(0)
        compare(clear.enabled, false)
        // The Clear button's accessible action reaches the same handler.
        VnTest.setStepCount(1)
        verify(VnTest.accessibleDefaultAction(clear.accessibleNode))
        compare(clearSpy.count, 2)
    }

    // ---- result rows ---------------------------------------------------------

    function test_sent_rows_update_in_place_and_scroll_data() {
        return [
            { tag: "7 events", n: 7, history: [], bar: false },
            { tag: "8 events", n: 8, history: [], bar: false },
            { tag: "8 events with stored plans", n: 8, history: ["A ↕"], bar: true },
            { tag: "9 events", n: 9, history: [], bar: true },
        ]
    }
    function test_sent_rows_update_in_place_and_scroll(data) {
        const events = []
        for (let i = 0; i < data.n; ++i) events.push({ eventKind: "down", key: "Key " + i, time: i + " ms" })
        VnTest.setSentEvents(events)
        VnTest.setHistory(data.history)
        AppWindow.sequenceTab = 1
        const list = part(workspace(), "sentEventListSlot")
        compare(findChild(list, "verticalScrollBar").size < 1.0, data.bar)
        compare(list.contentWidth, 372)
        const row = rowsOf(list, "sentEventRow")[2]
        compare(row.key, "Key 2")
        compare(row.y, 52)
        compare(row.height, 26)
        // A changed record keeps its row; a new model rebuilds every row.
        VnTest.setSentEvent(2, { eventKind: "up-missing", key: "Q", time: "9 ms" })
        compare(rowsOf(list, "sentEventRow")[2], row)
        compare(findChild(row, "kindText").text, "Up (no down)")
        VnTest.setSentEvents(events)
        verify(rowsOf(list, "sentEventRow")[2] !== row)
    }

    function test_sent_row_kinds_data() {
        return [
            { tag: "held", kind: "held", lang: "en", text: "Already held", color: "#007A7E" },
            { tag: "repeat ja", kind: "repeat", lang: "ja", text: "リピート", color: "#007A7E" },
            { tag: "down zh", kind: "down", lang: "zh", text: "按下", color: "#007A7E" },
            { tag: "up-missing ja", kind: "up-missing", lang: "ja", text: "解放（押下なし）", color: "#8B6B16" },
            { tag: "up", kind: "up", lang: "en", text: "Up", color: "#536168" },
            { tag: "unknown code", kind: "UP", lang: "en", text: "Up", color: "#007A7E" },
            { tag: "empty code zh", kind: "", lang: "", text: "松开", color: "#007A7E" },
        ]
    }
    function test_sent_row_kinds(data) {
        AppWindow.language = data.lang
        VnTest.setSentEvents([{ eventKind: data.kind, key: "A very long key name that cannot fit in its column at all", time: "0.125 s" }])
        AppWindow.sequenceTab = 1
        const card = workspace()
        const list = part(card, "sentEventListSlot")
        const kind = findChild(list, "kindText")
        compare(kind.text, data.text)
        verify(sameColor(kind.color, data.color))
        compare(findChild(list, "keyText").truncated, true)
        compare(placeIn(kind, list).x, 274)
        compare(placeIn(findChild(part(card, "sentEventHeaderSlot"), "eventTitle"), card).x, 16 + 274)
        compare(placeIn(findChild(part(card, "sentEventHeaderSlot"), "keyTitle"), card).width, 184)
    }

    function test_response_rows_data() {
        const base = { app: "HotkeyDemo", bitness: "64-bit", binding: "", input: "", path: "/Apps/HotkeyDemo",
                       time: "0.210 s", detail: "⌃⌥K", pid: 4242, tid: 17, linked: false }
        const with_ = (extra) => Object.assign({}, base, extra)
        return [
            { tag: "carbon en", rec: with_({ responseKind: "carbon" }), lang: "en",
              title: "Marked Carbon hotkey receipt", lines: ["matchNote"] },
            { tag: "hotkey ja", rec: with_({ responseKind: "hotkey" }), lang: "ja",
              title: "ホットキーの受信: ⌃⌥K", lines: [] },
            { tag: "carbon ja", rec: with_({ responseKind: "carbon" }), lang: "ja",
              title: "本テストの Carbon ホットキー通知", lines: ["matchNote"] },
            { tag: "other kind ja, linked, bound", rec: with_({ responseKind: "gd-notice", detail: "3", linked: true,
                                                                binding: "⌃⌥K", input: "0.1–0.2 s" }), lang: "ja",
              title: "ホットキー通知 · スロット 3", lines: ["bindingLine", "matchNote", "inputLine"] },
            { tag: "Hotkey in capitals zh", rec: with_({ responseKind: "Hotkey", detail: "" }), lang: "zh",
              title: "热键触发通知 · 槽位 ", lines: ["matchNote"] },
            { tag: "macOS process line", rec: with_({ responseKind: "hotkey" }), lang: "en", macos: true,
              title: "Hotkey receiver: ⌃⌥K", lines: [] },
        ]
    }
    function test_response_rows(data) {
        AppWindow.language = data.lang
        AppWindow.isMacos = data.macos === true
        VnTest.setResponses([data.rec, data.rec])
        AppWindow.sequenceTab = 2
        const list = part(workspace(), "responseListSlot")
        const [first, second] = rowsOf(list, "responseRow")
        compare(findChild(first, "headline").text, "0.210 s · HotkeyDemo")
        compare(findChild(first, "titleLine").text, data.title)
        for (const name of ["bindingLine", "matchNote", "inputLine"])
            compare(findChild(first, name) !== null, data.lines.indexOf(name) >= 0, name)
        compare(findChild(first, "processLine").text, data.macos ? "PID 4242 · macOS" : "PID 4242 / TID 17 · 64-bit")
        const present = 4 + data.lines.length
        let heights = 0
        for (const name of ["headline", "titleLine", "bindingLine", "matchNote", "inputLine", "processLine", "pathLine"]) {
            const item = findChild(first, name)
            if (item) heights += item.height
        }
        compare(first.height, heights + 3 * (present - 1))
        compare(second.y, first.height + 12)
        if (data.rec.linked)
            verify(sameColor(findChild(first, "matchNote").color, "#007A7E"))
    }

    // ---- texts per language ----------------------------------------------------

    function test_texts_per_language_data() {
        return [
            { tag: "en", lang: "en", title: "SEQUENCE", clear: "Clear", placeholder: "Add key steps below",
              sent: "No events sent yet",
              responses: "No supported response observed. This does not rule out other keyboard listeners.",
              limits: "32 steps · 5 seconds maximum", prompt: "Press one key. Esc is selectable; click Cancel to stop.",
              header: ["Time", "Key", "Event"], admin: "Listen as administrator", hint: "Actions run as usual" },
            { tag: "ja", lang: "ja", title: "シーケンス", clear: "消去", placeholder: "下でキーステップを追加",
              sent: "まだ送信されていません", responses: "対応する応答を観測していません。他のキー監視は除外できません。",
              limits: "最大32ステップ・5秒", prompt: "キーを1つ入力。Escも選択できます。中止はクリック。",
              header: ["時刻", "キー", "イベント"], admin: "管理者権限で監視", hint: "元の操作も実行されます" },
            { tag: "zh", lang: "zh", title: "编排序列", clear: "清空", placeholder: "在下方添加按键步骤",
              sent: "尚未发送按键事件", responses: "尚未观察到受支持的响应；不能据此排除其他键盘监听。",
              limits: "最多 32 步 · 总时长 5 秒", prompt: "请按一个键；Esc 也可选，取消请用鼠标。",
              header: ["相对时间", "按键", "动作"], admin: "以管理员权限监听", hint: "原快捷键动作会正常执行" },
            { tag: "other value", lang: "fr", title: "编排序列", clear: "清空", placeholder: "在下方添加按键步骤",
              sent: "尚未发送按键事件", responses: "尚未观察到受支持的响应；不能据此排除其他键盘监听。",
              limits: "最多 32 步 · 总时长 5 秒", prompt: "请按一个键；Esc 也可选，取消请用鼠标。",
              header: ["相对时间", "按键", "动作"], admin: "以管理员权限监听", hint: "原快捷键动作会正常执行" },
        ]
    }
    function test_texts_per_language(data) {
        AppWindow.language = data.lang
        const card = workspace()
        compare(findChild(card, "workspaceTitle").text, data.title)
        compare(findChild(card, "clearButton").text, data.clear)
        compare(findChild(card, "planSummary").text, data.placeholder)
        const hint = part(card, "stepEditorHintSlot")
        compare(hint.text, data.limits)
        verify(sameColor(hint.color, "#59676D"))
        AppWindow.pickingKey = true
        compare(hint.text, data.prompt)
        verify(sameColor(hint.color, "#007A7E"))
        AppWindow.pickingKey = false
        AppWindow.sequenceTab = 1
        compare(part(card, "sentEventEmptyNoticeSlot").text, data.sent)
        const header = part(card, "sentEventHeaderSlot")
        compare([findChild(header, "timeTitle").text, findChild(header, "keyTitle").text, findChild(header, "eventTitle").text], data.header)
        AppWindow.sequenceTab = 2
        const notice = part(card, "responseEmptyNoticeSlot")
        compare(notice.text, data.responses)
        compare(notice.horizontalAlignment, Text.AlignHCenter)
        verify(notice.lineCount >= 1 && notice.contentWidth <= 372)
        const bar = runBar()
        compare(part(bar, "adminListenCheckBoxSlot").text, data.admin)
        AppWindow.isMacos = true
        compare(part(bar, "actionsRunHintSlot").text, data.hint)
    }

    // The summary keeps 13 px, wrapped whole at 372 px, with the countdown
    // note 5 px below it; a summary longer than its area scrolls there.
    function test_plan_summary_scrolls_when_longer_data() {
        return [
            { tag: "one step", steps: 1, scrolls: false },
            { tag: "the longest plan", steps: 32, scrolls: true },
        ]
    }
    function test_plan_summary_scrolls_when_longer(data) {
        const card = workspace()
        const summary = findChild(card, "planSummary")
        const area = findChild(card, "summaryArea")
        const text = Array(data.steps).fill("K ↕").join(" → ")
        AppWindow.planSummary = text
        try {
            compare([summary.fontInfo.pixelSize, summary.width, summary.truncated, summary.Accessible.name],
                    [13, 372, false, text])
            compare(summary.height, summary.contentHeight)
            tryCompare(findChild(card, "countdownNote"), "y", summary.height + 5)
            compare(area.flickable.contentHeight > area.height, data.scrolls)
            if (data.scrolls) {
                verify(summary.lineCount > 3)
                mouseWheel(area, 100, 20, 0, -120)
                tryVerify(() => area.flickable.contentY > 0, 60000, "the wheel did not scroll the summary")
            }
        } finally {
            AppWindow.planSummary = ""
        }
    }

    function test_step_hint_rules_data() {
        return [
            { tag: "invalid plan", picking: false, notListed: false, message: "Add at least one step.", valid: false,
              text: "Add at least one step.", color: "#8B6B16" },
            { tag: "message on a valid plan", picking: false, notListed: false, message: "Up to 32 steps.", valid: true,
              text: "Up to 32 steps.", color: "#59676D" },
            { tag: "unlisted key while picking", picking: true, notListed: true, message: "x", valid: false,
              text: "Key not recognized. Try another or cancel to use the list.", color: "#007A7E" },
            { tag: "unlisted flag after picking", picking: false, notListed: true, message: "", valid: true,
              text: "32 steps · 5 seconds maximum", color: "#59676D" },
            { tag: "picking while VoiceOver runs", picking: true, notListed: false, message: "", valid: true,
              modifiersLeft: true, text: "Press one key. Modifiers stay with VoiceOver: use the Key list.",
              color: "#007A7E" },
            { tag: "picking while VoiceOver runs zh", picking: true, notListed: false, message: "", valid: true,
              modifiersLeft: true, lang: "zh", text: "请按一个键；修饰键留给 VoiceOver，请从按键列表选。",
              color: "#007A7E" },
            { tag: "picking while VoiceOver runs ja", picking: true, notListed: false, message: "", valid: true,
              modifiersLeft: true, lang: "ja", text: "キーを1つ入力。修飾キーはVoiceOver用、一覧から選択。",
              color: "#007A7E" },
            { tag: "picking", picking: true, notListed: false, message: "", valid: true,
              text: "Press one key. Esc is selectable; click Cancel to stop.", color: "#007A7E" },
        ]
    }
    function test_step_hint_rules(data) {
        AppWindow.pickingKey = data.picking
        AppWindow.keyNotListed = data.notListed
        AppWindow.pickLeavesModifiers = data.modifiersLeft ?? false
        AppWindow.language = data.lang ?? "en"
        AppWindow.planMessage = data.message
        AppWindow.planValid = data.valid
        const hint = part(workspace(), "stepEditorHintSlot")
        compare(hint.text, data.text)
        verify(sameColor(hint.color, data.color))
        compare(hint.elide, Text.ElideNone)
        verify(hint.lineCount === 1 && hint.implicitWidth <= hint.width, "the hint fits its one line")
    }

    // ---- the run bar ------------------------------------------------------------

    function test_run_button_data() {
        return [
            { tag: "idle, valid plan", state: CheckState.sequenceIdle, enabled: true, picking: false, opacity: 1.0 },
            { tag: "invalid plan", state: CheckState.sequenceIdle, enabled: false, picking: false, opacity: 0.42 },
            { tag: "picking a key", state: CheckState.sequenceIdle, enabled: true, picking: true, opacity: 0.42 },
            { tag: "running", state: CheckState.sequenceTesting, enabled: true, picking: false, opacity: 1.0 },
            { tag: "cancel requested", state: CheckState.sequenceTesting, enabled: false, picking: false, opacity: 0.42 },
        ]
    }
    function test_run_button(data) {
        AppWindow.checkState = data.state
        AppWindow.actionEnabled = data.enabled
        AppWindow.pickingKey = data.picking
        const bar = runBar()
        compare(placeIn(bar, root), Qt.rect(28, 638, 404, 40))
        const button = findChild(bar, "runButton")
        const on = data.enabled && !data.picking
        compare(button.enabled, on)
        tryCompare(button, "opacity", data.opacity)
        // The box sits left of the button unless a test runs.
        const running = data.state === CheckState.sequenceTesting
        compare(part(bar, "adminListenCheckBoxSlot") !== null, !running)
        compare(button.x, running ? 0 : 250)
        compare(button.width, 154)
        const node = VnTest.accessible(button.accessibleNode)
        compare(node.role, Accessible.Button)
        compare(node.name, "Test sequence")
        // A click takes the focus, without a ring, only while enabled; a
        // disabled button takes no click. Focus from the keyboard shows the ring.
        mouseClick(button)
        compare(startSpy.count, on ? 1 : 0)
        compare(button.activeFocus, on)
        compare(button.ring, null)
        if (on) {
            button.parent.forceActiveFocus()
            button.forceActiveFocus(Qt.TabFocusReason)
        }
        compare(button.ring !== null, on)
        if (on) {
            compare(Qt.rect(button.ring.x, button.ring.y, button.ring.width, button.ring.height), Qt.rect(-3, -3, 160, 46))
            compare(button.ring.radius, 13)
            mouseMove(button, 10, 10)
            tryCompare(button, "opacity", 0.9)
            mousePress(button, 10, 10)
            tryCompare(button, "opacity", 0.78)
            mouseRelease(button, 10, 10)
            // A cancel under way: the button keeps the focus (its ring hidden
            // by the press), looks and reads disabled, and a key there reaches
            // the handler, which says again what is under way.
            AppWindow.actionEnabled = false
            verify(button.activeFocus)
            compare(button.ring, null)
            tryCompare(button, "opacity", 0.42)
            compare(VnTest.accessible(button.accessibleNode).enabled, false)
            const pressed = startSpy.count
            keyClick(Qt.Key_Space)
            compare(startSpy.count, pressed + 1)
            // Once the focus has moved on, it is an ordinary disabled button.
            button.focus = false
            compare(button.enabled, false)
            compare(button.ring, null)
        }
        verify(VnTest.accessibleDefaultAction(button.accessibleNode))
    }

    function test_admin_check_box_is_one_value_with_the_property() {
        AppWindow.listenAsAdmin = true
        const bar = runBar()
        let box = part(bar, "adminListenCheckBoxSlot")
        compare(box.checked, true)
        compare(placeIn(box, bar), Qt.rect(0, 0, 238, 40))
        mouseClick(box)
        compare(AppWindow.listenAsAdmin, false)
        AppWindow.listenAsAdmin = true
        compare(box.checked, true)
        const node = VnTest.accessible(box)
        compare(node.role, Accessible.CheckBox)
        compare(node.name, "Listen as administrator")
        compare(node.checked, true)
        verify(VnTest.accessibleDefaultAction(box))
        compare(AppWindow.listenAsAdmin, false)
        compare(box.checked, false)
        AppWindow.listenAsAdmin = true
        // Gone for the length of a test, back with its tick afterwards.
        AppWindow.checkState = CheckState.sequenceTesting
        compare(part(bar, "adminListenCheckBoxSlot"), null)
        AppWindow.checkState = CheckState.sequenceResult
        box = part(bar, "adminListenCheckBoxSlot")
        compare(box.checked, true)
        // Never on macOS.
        AppWindow.isMacos = true
        compare(part(bar, "adminListenCheckBoxSlot"), null)
        compare(placeIn(part(bar, "actionsRunHintSlot"), bar), Qt.rect(0, 0, 238, 40))
        compare(findChild(bar, "runButton").x, 250)
    }
}
}
