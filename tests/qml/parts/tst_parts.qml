import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The main window's small parts against the real AppWindow.
Item {
    id: root
    width: 460
    height: 700

    // Stands in for the main window's focus scope around the app selection panel.
    PanelScope {
        id: panelScope
        objectName: "appPanelScope"
        width: 10; height: 10
        enabled: AppWindow.appPanelOpen
    }

    Component { id: openFileComponent; OpenFileLocationButton {} }
    Component { id: listenersComponent; CheckListenersButton {} }
    Component { id: hintComponent; CheckHintLine { width: 236 } }
    Component { id: modeComponent; ModeSwitch {} }
    Component { id: detailComponent; StatusDetailPanel {} }
    Component { id: summaryComponent; SequenceResultSummary {} }

    SignalSpy { id: openSpy; target: AppWindow; signalName: "openFileLocation" }
    SignalSpy { id: listSpy; target: AppWindow; signalName: "listListenerCandidates" }
    SignalSpy { id: switchSpy; target: AppWindow; signalName: "switchMode" }

    TestCase {
        name: "MainWindowParts"
        when: windowShown

        function init() {
            AppWindow.language = "zh"
            AppWindow.checkState = CheckState.idle
            AppWindow.isMacos = true
            AppWindow.listenerCheckRunning = false
            AppWindow.ownerPath = ""
            AppWindow.professionalMode = false
            AppWindow.appPanelOpen = false
            AppWindow.sequenceStatus = ""
            AppWindow.sequenceStarted = false
            AppWindow.sequenceAdminListening = false
            AppWindow.combinationLabel = "⌃ + ⌥ + K"
            AppWindow.resultDetails = ""
            openSpy.clear(); listSpy.clear(); switchSpy.clear()
        }

        function make(component) {
            return createTemporaryObject(component, root)
        }

        // Every button of the parts, found as an assistive client finds them,
        // does what a click does when its default action runs. The mode
        // switch's two are radio buttons, whose checked state a screen reader speaks.
        function test_every_button_is_an_accessible_button_that_clicks() {
            AppWindow.language = "en"
            AppWindow.checkState = CheckState.ownerFound
            AppWindow.ownerPath = "/Applications/Tool.app/Contents/MacOS/Tool"
            AppWindow.combinationReady = true
            VnTest.installListenerHandlers([{ name: "Tool", path: "/bin/tool", pid: 42 }], "")
            const host = createTemporaryObject(hostComponent, root)
            const before = VnTest.listings()
            const nodes = VnTest.accessibleTree(host)
            const buttons = nodes.filter(function(n) { return n.role === Accessible.Button || n.role === Accessible.RadioButton })
            compare(buttons.map(function(n) { return n.name }).sort(),
                    ["Check global listeners", "Normal", "Open file location", "Professional"])
            compare(nodes.filter(function(n) { return n.role === Accessible.RadioButton }).map(function(n) {
                return [n.name, n.checkable, n.checked] }), [["Normal", true, true], ["Professional", true, false]])
            for (const node of buttons) {
                verify(node.actions.indexOf("Press") >= 0, node.name)
                verify(VnTest.accessibleDefaultAction(node.object), node.name)
            }
            compare(openSpy.count, 1)
            compare(VnTest.listings(), before + 1)
            compare(switchSpy.count, 2)
        }
        Component {
            id: hostComponent
            Item {
                width: 460; height: 700
                OpenFileLocationButton { x: 28; y: 354 }
                CheckHintLine { x: 28; y: 300; width: 236 }
                CheckListenersButton {}
                ModeSwitch {}
                StatusDetailPanel {}
                SequenceResultSummary {}
            }
        }

        function test_button_labels_follow_language_data() {
            return [
                { tag: "zh", lang: "zh", open: "打开文件位置", listeners: "检查全局监听", normal: "普通模式", pro: "专业模式" },
                { tag: "en", lang: "en", open: "Open file location", listeners: "Check global listeners", normal: "Normal", pro: "Professional" },
                { tag: "ja", lang: "ja", open: "ファイルの場所を開く", listeners: "グローバル監視を調べる", normal: "通常モード", pro: "プロモード" },
                { tag: "other code", lang: "fr", open: "打开文件位置", listeners: "检查全局监听", normal: "普通模式", pro: "专业模式" },
                { tag: "empty code", lang: "", open: "打开文件位置", listeners: "检查全局监听", normal: "普通模式", pro: "专业模式" },
            ]
        }
        function test_button_labels_follow_language(data) {
            const open = make(openFileComponent)
            const listeners = make(listenersComponent)
            const mode = make(modeComponent)
            AppWindow.language = data.lang
            compare(open.text, data.open)
            compare(listeners.text, data.listeners)
            compare(mode.normalButton.text, data.normal)
            compare(mode.professionalButton.text, data.pro)
            compare(VnTest.accessible(open.accessibleNode).name, data.open)
        }

        function test_open_file_location_needs_an_owner_path() {
            const button = make(openFileComponent)
            compare(button.width, 132); compare(button.height, 44); compare(button.radius, 10)
            verify(!button.enabled)
            tryCompare(button, "opacity", 0.42)
            mouseClick(button)
            VnTest.accessibleDefaultAction(button.accessibleNode)
            compare(openSpy.count, 0)
            AppWindow.ownerPath = "/Applications/Tool.app/Contents/MacOS/Tool"
            verify(button.enabled)
            mouseClick(button)
            VnTest.accessibleDefaultAction(button.accessibleNode)
            compare(openSpy.count, 2)
        }

        function test_check_listeners_hands_focus_to_the_panel_scope() {
            AppWindow.combinationReady = true
            VnTest.installListenerHandlers([{ name: "Tool", path: "/bin/tool", pid: 42 }], "")
            const button = make(listenersComponent)
            compare(Qt.rect(button.x, button.y, button.width, button.height), Qt.rect(28, 410, 404, 36))
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.ring !== null)
            const before = VnTest.listings()
            VnTest.accessibleDefaultAction(button.accessibleNode)
            compare(VnTest.listings(), before + 1)
            verify(AppWindow.appPanelOpen)
            verify(panelScope.activeFocus)
            verify(!button.activeFocus)
            compare(button.ring, null)
        }

        function test_hint_line_text_data() {
            return [
                { tag: "waiting ja", state: CheckState.waitingKey, lang: "ja", text: "中止するにはキャンセルをクリック" },
                { tag: "waiting en", state: CheckState.waitingKey, lang: "en", text: "Click Cancel to stop" },
                { tag: "waiting zh", state: CheckState.waitingKey, lang: "zh", text: "点击取消可停止检测" },
                { tag: "listener check beats locating", state: CheckState.locating, running: true, lang: "en", text: "Restores listeners after checking" },
                { tag: "listener check ja", state: CheckState.locating, running: true, lang: "ja", text: "検査後にリスナーを復元" },
                { tag: "listener check zh", state: CheckState.locating, running: true, lang: "zh", text: "检查结束后恢复监听" },
                { tag: "owner search", state: CheckState.locating, lang: "en", text: "One trigger · Observe process messages" },
                { tag: "owner search ja", state: CheckState.locating, lang: "ja", text: "1 回送信 · プロセスメッセージを観測" },
                { tag: "owner search zh", state: CheckState.locating, lang: "zh", text: "触发一次 · 观察进程消息" },
                { tag: "idle macOS ja", state: CheckState.idle, lang: "ja", text: "macOS" },
                { tag: "occupied other platform", state: CheckState.occupied, mac: false, lang: "en", text: "Windows 10 / 11" },
            ]
        }
        function test_hint_line_text(data) {
            AppWindow.isMacos = data.mac !== false
            AppWindow.listenerCheckRunning = data.running === true
            AppWindow.checkState = data.state
            AppWindow.language = data.lang
            const line = make(hintComponent)
            compare(line.text, data.text)
            compare(line.height, 44)
        }

        function test_hint_dot_follows_status_colour() {
            const line = make(hintComponent)
            const dot = line.children[0]
            compare(Qt.rect(dot.x, dot.y, dot.width, dot.height), Qt.rect(0, 18, 8, 8))
            AppWindow.statusColor = "#007A7E"
            compare(String(dot.color), "#007a7e")
            AppWindow.statusColor = "#C9342A"
        }

        function test_mode_switch_look_follows_mode_data() {
            return [
                { tag: "normal", pro: false, nFill: "#f8fafb", nBorder: "#11171c", pFill: "transparent", pBorder: "#aab6bc" },
                { tag: "professional", pro: true, nFill: "transparent", nBorder: "#aab6bc", pFill: "#f8fafb", pBorder: "#007a7e" },
            ]
        }
        function test_mode_switch_look_follows_mode(data) {
            AppWindow.professionalMode = data.pro
            const mode = make(modeComponent)
            const n = mode.normalButton, p = mode.professionalButton
            const fill = function(c) { return c.a === 0 ? "transparent" : String(c) }
            compare(fill(n.fillColor), data.nFill)
            compare(String(n.borderColor), data.nBorder)
            compare(fill(p.fillColor), data.pFill)
            compare(String(p.borderColor), data.pBorder)
            compare(VnTest.accessible(n.accessibleNode).checked, !data.pro)
            compare(VnTest.accessible(p.accessibleNode).checked, data.pro)
            verify(VnTest.accessible(n.accessibleNode).checkable)
            // Hovering a mode button does not change its look.
            mouseMove(n, 5, 5)
            compare(fill(n.fillColor), data.nFill)
        }

        function test_mode_switch_enabled_rule_data() {
            return [
                { tag: "idle", state: CheckState.idle, enabled: true },
                { tag: "locating", state: CheckState.locating, enabled: false },
                { tag: "sequence running", state: CheckState.sequenceTesting, enabled: false },
                { tag: "prefix of locating", state: "locating-owner", enabled: true },
                { tag: "other case", state: "Locating", enabled: true },
            ]
        }
        function test_mode_switch_enabled_rule(data) {
            AppWindow.checkState = data.state
            const mode = make(modeComponent)
            compare(mode.normalButton.enabled, data.enabled)
            compare(mode.professionalButton.enabled, data.enabled)
            mouseClick(mode.professionalButton)
            compare(switchSpy.count, data.enabled ? 1 : 0)
            tryCompare(mode.normalButton, "opacity", data.enabled ? 1.0 : 0.42)
        }

        function test_mode_switch_clicks_and_widths() {
            AppWindow.language = "en"
            const mode = make(modeComponent)
            compare(Qt.rect(mode.x, mode.y, mode.width, mode.height), Qt.rect(28, 73, 230, 30))
            const n = mode.normalButton, p = mode.professionalButton
            // Equal shares of the spare width on top of each label, 6 px apart, 230 in all.
            fuzzyCompare(n.width - n.label.width, p.width - p.label.width, 0.5)
            fuzzyCompare(p.x - n.width, 6, 0.01)
            fuzzyCompare(p.x + p.width, 230, 0.5)
            mouseClick(n)
            mouseClick(p)
            VnTest.accessibleDefaultAction(p.accessibleNode)
            compare(switchSpy.count, 3)
            compare(switchSpy.signalArguments[0][0], false)
            compare(switchSpy.signalArguments[1][0], true)
            compare(switchSpy.signalArguments[2][0], true)
            verify(!n.activeFocus && !p.activeFocus)
            // Tab shows the ring 2 px outside; a pointer press takes the ring away.
            p.forceActiveFocus(Qt.TabFocusReason)
            verify(p.ring !== null)
            compare(p.ring.height, 34)
            compare(p.ring.radius, 10)
            mousePress(p)
            compare(p.ring, null)
            mouseRelease(p)
            AppWindow.language = "zh"
            fuzzyCompare(n.width, p.width, 0.5)
        }

        function test_status_detail_panel_shows_and_scrolls_findings() {
            const panel = make(detailComponent)
            compare(Qt.rect(panel.x, panel.y, panel.width, panel.height), Qt.rect(28, 178, 404, 160))
            compare(panel.title.text, "⌃ + ⌥ + K")
            compare(panel.scrollView.contentHeight, 114)
            let lines = []
            for (let i = 0; i < 30; ++i) lines.push("Finding number " + i + " with some words that wrap across the line")
            AppWindow.resultDetails = lines.join("\n")
            compare(panel.body.text, AppWindow.resultDetails)
            verify(panel.scrollView.contentHeight > 114)
            compare(panel.scrollView.contentWidth, 380)
            compare(panel.body.width, 380)
            compare(VnTest.accessible(panel.body).name, AppWindow.resultDetails)
            compare(VnTest.accessible(panel.title).name, "⌃ + ⌥ + K")
            // A long title stays on one line, unelided.
            AppWindow.combinationLabel = "⌃ ⌥ ⇧ ⌘ " + "A very long combination label ".repeat(4)
            compare(panel.title.lineCount, 1)
            verify(panel.title.implicitWidth > 380)
        }

        function test_sequence_summary_text_data() {
            return [
                { tag: "idle en", lang: "en", state: CheckState.sequenceIdle, text: "3-second countdown · Actions will run" },
                { tag: "idle zh", lang: "zh", state: CheckState.sequenceIdle, text: "倒计时 3 秒后发送 · 原操作会执行" },
                { tag: "idle ja", lang: "ja", state: CheckState.sequenceIdle, text: "3秒の後に実行" },
                { tag: "testing without status", lang: "en", state: CheckState.sequenceTesting, text: "3-second countdown · Actions will run" },
                { tag: "status wins", lang: "en", state: CheckState.sequenceResult, status: "Sending…", rows: 4, text: "Sending…" },
                { tag: "result en", lang: "en", state: CheckState.sequenceResult, rows: 4, text: "Events submitted: 4" },
                { tag: "result zh", lang: "zh", state: CheckState.sequenceResult, rows: 4, text: "已提交事件：4" },
                { tag: "result ja", lang: "ja", state: CheckState.sequenceResult, rows: 4, text: "投入イベント：4" },
                { tag: "result none", lang: "en", state: CheckState.sequenceResult, rows: 0, text: "Events submitted: 0" },
                { tag: "other wording", lang: "en", mac: false, state: CheckState.sequenceResult, rows: 2, text: "Events sent: 2" },
                { tag: "standard suffix", lang: "en", mac: false, started: true, status: "Running", text: "Running · Standard listening" },
                { tag: "standard suffix zh", lang: "zh", mac: false, started: true, status: "运行中", text: "运行中 · 普通权限监听" },
                { tag: "admin suffix", lang: "en", mac: false, started: true, admin: true, status: "Running", text: "Running · Listening as administrator" },
                { tag: "admin suffix ja", lang: "ja", mac: false, started: true, admin: true, state: CheckState.sequenceResult, rows: 1, text: "送信イベント：1 · 管理者権限で監視" },
                { tag: "not started", lang: "en", mac: false, admin: true, status: "Preparing", text: "Preparing" },
                { tag: "macOS has no suffix", lang: "en", started: true, admin: true, status: "Running", text: "Running" },
                { tag: "other code", lang: "de", state: CheckState.sequenceIdle, text: "倒计时 3 秒后发送 · 原操作会执行" },
            ]
        }
        function test_sequence_summary_text(data) {
            const rows = []
            for (let i = 0; i < (data.rows || 0); ++i) rows.push({ eventKind: "down", key: "K", time: "0.001 s" })
            VnTest.setSentEvents(rows)
            AppWindow.isMacos = data.mac !== false
            AppWindow.sequenceStarted = data.started === true
            AppWindow.sequenceAdminListening = data.admin === true
            AppWindow.sequenceStatus = data.status || ""
            AppWindow.checkState = data.state || "sequence-testing"
            AppWindow.language = data.lang
            const summary = make(summaryComponent)
            compare(summary.text, data.text)
            compare(VnTest.accessible(summary).name, data.text)
        }

        function test_sequence_summary_follows_row_count() {
            AppWindow.checkState = CheckState.sequenceResult
            AppWindow.language = "en"
            VnTest.setSentEvents([])
            const summary = make(summaryComponent)
            compare(summary.text, "Events submitted: 0")
            VnTest.setSentEvents([{ eventKind: "down", key: "K", time: "0.001 s" }, { eventKind: "up", key: "K", time: "0.002 s" }])
            compare(summary.text, "Events submitted: 2")
            compare(Qt.rect(summary.x, summary.y, summary.width, summary.height), Qt.rect(28, 608, 404, 28))
            compare(summary.wrapMode, Text.WordWrap)
        }
    }
}
