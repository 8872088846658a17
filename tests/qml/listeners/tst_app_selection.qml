import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The app selection panel and its rows against the real AppWindow, with the
// test helper standing in for the core's listing and selection handlers.
Item {
    id: root
    width: 460
    height: 560

    Component { id: panelComponent; AppSelectionPanel {} }
    Component { id: anchorComponent; Item { width: 1; height: 1; activeFocusOnTab: true } }

    SignalSpy { id: startSpy; target: AppWindow; signalName: "startListenerCheck" }
    SignalSpy { id: announceSpy; target: AppWindow; signalName: "announcementRequested" }

    TestCase {
        name: "AppSelectionPanel"
        when: windowShown

        function candidates(n) {
            const out = []
            for (let i = 0; i < n; ++i)
                out.push({ name: "App" + i, path: "/Applications/App" + i + ".app/Contents/MacOS/App" + i, pid: 500 + i })
            return out
        }

        // Opens the panel the way the listener button does: listing resets the rows.
        function open(n) {
            AppWindow.combinationReady = true
            VnTest.installListenerHandlers(candidates(n), "These are candidates; use of this shortcut has not been confirmed.")
            AppWindow.listListenerCandidates()
            const panel = createTemporaryObject(panelComponent, root)
            compare(panel.list.count, n)
            return panel
        }

        // The view builds the rows near what it shows: the row, brought into view.
        function row(panel, i) {
            panel.list.positionViewAtIndex(i, ListView.Contain)
            return panel.list.itemAtIndex(i)
        }

        function toggle(panel, i) {
            const box = row(panel, i).checkBox
            box.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
        }

        function init() {
            AppWindow.language = "zh"
            AppWindow.appPanelStatus = ""
            startSpy.clear()
        }

        function test_texts_follow_language_data() {
            return [
                { tag: "zh", lang: "zh", title: "选择参与检查的软件", back: "返回", refresh: "刷新列表", start: "开始检查",
                  description: "将暂时停用所选软件的全局监听，并多次触发此组合。其间其他快捷键或按键重映射也可能暂停。最多选择 6 个软件。" },
                { tag: "en", lang: "en", title: "Choose apps to check", back: "Back", refresh: "Refresh", start: "Start check",
                  description: "Their global listeners will pause briefly. The shortcut runs several times; other shortcuts or remapping may pause too. Select up to 6 apps." },
                { tag: "ja", lang: "ja", title: "検査するアプリを選択", back: "戻る", refresh: "更新", start: "検査を開始",
                  description: "選択したアプリのグローバル監視を一時停止し、組み合わせを複数回送信します。他のショートカットやキー変更も一時停止します。最大6個を選択。" },
                { tag: "other code", lang: "ko", title: "选择参与检查的软件", back: "返回", refresh: "刷新列表", start: "开始检查",
                  description: "将暂时停用所选软件的全局监听，并多次触发此组合。其间其他快捷键或按键重映射也可能暂停。最多选择 6 个软件。" },
            ]
        }
        function test_texts_follow_language(data) {
            const panel = open(1)
            AppWindow.language = data.lang
            const names = VnTest.accessibleTree(panel).map(function(n) { return n.name })
            verify(names.indexOf(data.title) >= 0, names)
            verify(names.indexOf(data.description) >= 0, names)
            compare(panel.backButton.text, data.back)
            compare(panel.refreshButton.text, data.refresh)
            compare(panel.startButton.text, data.start)
            // The candidate label reads the same in every language.
            compare(row(panel, 0).checkBox.text, "App0 · PID 500")
            compare(panel.statusLine.text, AppWindow.appPanelStatus)
        }

        function test_start_check_enabled_for_one_to_six_data() {
            return [
                { tag: "none", count: 0, enabled: false },
                { tag: "one", count: 1, enabled: true },
                { tag: "six", count: 6, enabled: true },
                { tag: "seven", count: 7, enabled: false },
            ]
        }
        function test_start_check_enabled_for_one_to_six(data) {
            const panel = open(0)
            AppWindow.selectedAppCount = data.count
            const start = panel.startButton
            compare(start.enabled, data.enabled)
            tryCompare(start, "opacity", data.enabled ? 1.0 : 0.42)
            mouseClick(start)
            VnTest.accessibleDefaultAction(start.accessibleNode)
            compare(startSpy.count, data.enabled ? 2 : 0)
            compare(start.activeFocus, data.enabled)
            compare(start.ring, null)
            AppWindow.selectedAppCount = 0
        }

        function test_rows_follow_toggles_and_refuse_a_seventh() {
            const panel = open(8)
            const first = row(panel, 0)
            toggle(panel, 0)
            compare(VnTest.candidate(0).selected, true)
            compare(AppWindow.selectedAppCount, 1)
            // The toggled row is the same object and keeps the focus.
            compare(row(panel, 0), first)
            verify(first.checkBox.activeFocus)
            verify(first.checkBox.checked)

            for (let i = 1; i < 6; ++i) toggle(panel, i)
            compare(AppWindow.selectedAppCount, 6)
            verify(!row(panel, 6).checkBox.enabled)
            verify(!row(panel, 7).checkBox.enabled)
            verify(row(panel, 5).checkBox.enabled)

            // A seventh tick cannot be made: not by keyboard, pointer or assistive action.
            const seventh = row(panel, 6).checkBox
            seventh.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            VnTest.accessibleDefaultAction(seventh)
            compare(AppWindow.selectedAppCount, 6)
            compare(VnTest.candidate(6).selected, false)
            verify(!seventh.checked)

            // Unticking one re-enables every row.
            VnTest.accessibleDefaultAction(row(panel, 2).checkBox)
            compare(VnTest.candidate(2).selected, false)
            compare(AppWindow.selectedAppCount, 5)
            verify(row(panel, 6).checkBox.enabled)
            verify(row(panel, 7).checkBox.enabled)

            // Refresh lists again: every row rebuilt unticked, the count back at 0.
            mouseClick(panel.refreshButton)
            compare(panel.list.count, 8)
            tryVerify(() => row(panel, 0) !== null && row(panel, 0) !== first)
            compare(AppWindow.selectedAppCount, 0)
            for (let i = 0; i < 8; ++i) verify(!row(panel, i).checkBox.checked)
        }

        // Refresh is heard: how many apps the new listing holds, or its notice alone.
        function test_refresh_is_heard_data() {
            return [
                { tag: "apps listed", lang: "zh", n: 3, heard: "已列出 3 个软件 notice" },
                { tag: "apps listed, English", lang: "en", n: 2, heard: "Apps listed: 2 notice" },
                { tag: "nothing listed", lang: "zh", n: 0, heard: "notice" },
            ]
        }
        function test_refresh_is_heard(data) {
            AppWindow.language = data.lang
            AppWindow.combinationReady = true
            VnTest.installListenerHandlers(candidates(data.n), "notice")
            AppWindow.listListenerCandidates()
            const panel = createTemporaryObject(panelComponent, root)
            announceSpy.clear()
            mouseClick(panel.refreshButton)
            compare(announceSpy.count, 1)
            compare(announceSpy.signalArguments[0][1], data.heard)
        }

        function test_a_refused_tick_does_not_stay_on_the_box() {
            const panel = open(2)
            // A handler that keeps the model as it is (as when a seventh tick is refused).
            VnTest.ignoreToggles()
            toggle(panel, 0)
            verify(!row(panel, 0).checkBox.checked)
            compare(VnTest.candidate(0).selected, false)
        }

        function test_row_accessibility_and_path_line() {
            AppWindow.combinationReady = true
            const longPath = "/Applications/Preview.app/Contents/MacOS/" + "a-very-long-folder-name/".repeat(10) + "Preview"
            VnTest.installListenerHandlers([{ name: "Preview", path: longPath, pid: 512 }], "")
            AppWindow.listListenerCandidates()
            const panel = createTemporaryObject(panelComponent, root)
            const r = row(panel, 0)
            const box = VnTest.accessible(r.checkBox)
            compare(box.role, Accessible.CheckBox)
            compare(box.name, "Preview · PID 512")
            compare(box.checkable, true)
            compare(box.checked, false)
            const line = VnTest.accessible(r.pathLine)
            compare(line.name, longPath)
            compare(r.pathLine.elide, Text.ElideRight)
            verify(r.pathLine.truncated)
            compare(r.pathLine.font.pixelSize, 10)
            compare(String(r.pathLine.color), "#59676d")
            VnTest.accessibleDefaultAction(r.checkBox)
            compare(VnTest.accessible(r.checkBox).checked, true)
        }

        function test_rows_stack_and_scroll() {
            const panel = open(20)
            const r0 = row(panel, 0), r1 = row(panel, 1)
            compare(r0.width, 412)
            compare(r0.height, r0.checkBox.height + 2 + r0.pathLine.height)
            compare(r1.y - (r0.y + r0.height), 8)
            verify(panel.list.contentHeight > 232)
            const place = panel.list.mapToItem(panel, 0, 0)
            compare(Qt.rect(place.x, place.y, panel.list.width, panel.list.height), Qt.rect(24, 148, 412, 232))
            const empty = open(0)
            verify(empty.list.contentHeight <= 232)
        }

        // The view builds only the rows near what it shows: the arrows build
        // the row they reach and bring it into view.
        function test_arrows_reach_rows_outside_the_view() {
            const panel = open(20)
            panel.list.itemAtIndex(0).checkBox.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_End)
            const last = panel.list.itemAtIndex(19)
            verify(last && last.checkBox.activeFocus)
            verify(last.y >= panel.list.contentY && last.y + last.height <= panel.list.contentY + panel.list.height)
            keyClick(Qt.Key_Up)
            verify(panel.list.itemAtIndex(18).checkBox.activeFocus)
            keyClick(Qt.Key_Home)
            verify(panel.list.itemAtIndex(0).checkBox.activeFocus)
            compare(panel.list.contentY, panel.list.originY)
        }

        function test_back_only_closes_the_panel() {
            const panel = open(3)
            toggle(panel, 1)
            AppWindow.appPanelStatus = "note"
            verify(AppWindow.appPanelOpen)
            VnTest.accessibleDefaultAction(panel.backButton.accessibleNode)
            verify(!AppWindow.appPanelOpen)
            compare(AppWindow.selectedAppCount, 1)
            compare(VnTest.candidate(1).selected, true)
            compare(AppWindow.appPanelStatus, "note")
        }

        function test_button_rings() {
            const panel = open(1)
            const start = createTemporaryObject(anchorComponent, root)
            // Tab onto Back: ring; pointer press on it: the ring gone, the click still closes.
            panel.backButton.forceActiveFocus(Qt.TabFocusReason)
            verify(panel.backButton.ring !== null)
            compare(panel.backButton.ring.height, 44)
            compare(panel.backButton.ring.width, panel.backButton.width + 4)
            compare(panel.backButton.ring.radius, 10)
            // A pointer click on Refresh shows no ring.
            mouseClick(panel.refreshButton)
            verify(!panel.refreshButton.activeFocus)
            compare(panel.refreshButton.ring, null)
            // Start check takes the focus on click, without a ring, and shows
            // its ring for focus from the keyboard until it is disabled.
            toggle(panel, 0)
            mouseClick(panel.startButton)
            verify(panel.startButton.activeFocus)
            compare(panel.startButton.ring, null)
            panel.forceActiveFocus()
            panel.startButton.forceActiveFocus(Qt.TabFocusReason)
            verify(panel.startButton.ring !== null)
            compare(panel.startButton.ring.width, panel.startButton.width + 6)
            compare(panel.startButton.ring.height, 50)
            compare(panel.startButton.ring.radius, 13)
            VnTest.accessibleDefaultAction(row(panel, 0).checkBox)
            compare(AppWindow.selectedAppCount, 0)
            compare(panel.startButton.ring, null)
        }

        function test_button_row_layout() {
            const panel = open(0)
            const b = panel.backButton, r = panel.refreshButton, s = panel.startButton
            compare(b.x, 0)
            fuzzyCompare(r.x - (b.x + b.width), 10, 0.01)
            fuzzyCompare(s.x - (r.x + r.width), 10, 0.01)
            fuzzyCompare(s.x + s.width, 412, 0.5)
            // Equal growth beyond each label.
            fuzzyCompare(b.width - b.label.width, r.width - r.label.width, 0.5)
            fuzzyCompare(r.width - r.label.width, s.width - s.label.width, 0.5)
            compare(b.height, 40); compare(s.height, 44)
            compare(String(s.fillColor), "#8b6b16")
        }
    }
}
