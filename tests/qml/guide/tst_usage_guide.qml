import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The "How to use" card and its pages, built from the real components against
// the real AppWindow, with no QML warning on the way.
Item {
    id: root
    width: 460
    height: 620

    // The guide host's part: a focus scope the card lives in.
    FocusScope {
        id: host
        width: 460; height: 620
        activeFocusOnTab: true
    }

TestCase {
    id: testCase
    name: "UsageGuide"
    when: windowShown

    readonly property int roleButton: 0x2B
    readonly property int roleRadioButton: 0x2D
    readonly property int roleStaticText: 0x29
    readonly property var mainComponent: Qt.createComponent("qrc:/Vornacle/Main.qml")

    Component { id: panelComponent; UsageGuidePanel {} }
    Component { id: scrollComponent; GuideScrollView {} }
    Component { id: shortPage; Rectangle { implicitHeight: 120; color: "#ff0000" } }
    Component { id: tallPage; Rectangle { implicitHeight: 800; color: "#ff0000" } }

    SignalSpy { id: repositorySpy; target: AppWindow; signalName: "openRepository" }

    function find(item, name) {
        const found = findChild(item, name)
        verify(found !== null, "no element " + name)
        return found
    }
    function placeIn(item, ancestor) {
        const p = item.mapToItem(ancestor, 0, 0)
        return Qt.rect(p.x, p.y, item.width, item.height)
    }
    function panel() {
        const made = createTemporaryObject(panelComponent, host)
        verify(made !== null)
        return made
    }
    function page(guide) {
        const item = find(guide, "guideScrollView").pageItem
        waitForItemPolished(item)
        return item
    }
    // The texts a page shows, top to bottom, with their boxes.
    function pageTexts(pageItem) {
        const out = []
        const visit = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.text !== undefined && child.font !== undefined)
                    out.push({ text: child.text, box: placeIn(child, pageItem) })
                else
                    visit(child)
            }
        }
        visit(pageItem)
        return out.sort((a, b) => a.box.y - b.box.y)
    }

    function init() {
        failOnWarning(/qrc:|\.qml/)
        mouseMove(root, 455, 5)
        AppWindow.language = "en"
        AppWindow.isMacos = true
        AppWindow.professionalMode = false
        AppWindow.guideOpen = false
        AppWindow.guideSequenceTab = false
        AppWindow.guideScrollY = 0
        AppWindow.checkState = CheckState.idle
        repositorySpy.clear()
    }

    // ---- Opening ------------------------------------------------------------

    function test_opens_on_the_mode_tab_at_the_top_data() {
        return [
            { tag: "normal mode", pro: false, lastTab: true, page: "normalCheckGuideSteps" },
            { tag: "professional mode", pro: true, lastTab: false, page: "sequenceTestGuideSteps" },
        ]
    }
    function test_opens_on_the_mode_tab_at_the_top(data) {
        compare(mainComponent.status, Component.Ready, mainComponent.errorString())
        const win = createTemporaryObject(mainComponent, null)
        win.show()
        AppWindow.professionalMode = data.pro
        AppWindow.checkState = data.pro ? "sequence-idle" : "idle"
        // What the last opening left behind must not matter.
        AppWindow.guideSequenceTab = data.lastTab
        AppWindow.guideScrollY = -60
        verify(findChild(win, "usageGuidePanel") === null)
        win.guideButtonClicked()
        const guide = findChild(win, "usageGuidePanel")
        verify(guide !== null)
        compare(AppWindow.guideSequenceTab, data.pro)
        compare(AppWindow.guideScrollY, 0)
        compare(find(guide, "guideScrollView").flickable.contentY, 0)
        compare(page(guide).objectName, data.page)
        compare(find(guide, "guideNormalTab").checked, !data.pro)
        compare(find(guide, "guideSequenceTab").checked, data.pro)
        // The card in the host; the chosen tab has the focus inside it, and as
        // the pointer opened the guide, no ring shows.
        compare(placeIn(find(guide, "guideCard"), find(win, "guideScope")), Qt.rect(28, 72, 404, 500))
        verify(find(win, "guideScope").activeFocus)
        tryVerify(() => find(guide, data.pro ? "guideSequenceTab" : "guideNormalTab").activeFocus)
        for (const name of ["guideNormalTab", "guideSequenceTab", "repositoryButton"])
            compare(find(guide, name).ring, null)
        win.guideButtonClicked()
        compare(find(win, "usageGuidePanelSlot").item, null)
    }

    // Opened from the keyboard, the guide's host holds the focus through its
    // first tab, which shows no ring; a round of forward Tab comes back to both tabs, and closing gives the focus back
    // to the button that opened the guide.
    function test_keyboard_round_through_the_guide() {
        const win = createTemporaryObject(mainComponent, null)
        win.show()
        win.requestActivate()
        tryCompare(win, "active", true)
        const button = find(win, "guideButton")
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        const guide = findChild(win, "usageGuidePanel")
        verify(guide !== null)
        const first = find(guide, "guideNormalTab")
        tryVerify(() => first.activeFocus)
        verify(find(win, "guideScope").activeFocus)
        compare(first.ring, null)
        const names = []
        for (let i = 0; i < 2 && names.length < 12; ) {
            keyClick(Qt.Key_Tab)
            const item = win.activeFocusItem
            names.push(item.objectName)
            if (item === first)
                ++i
        }
        compare(names, ["guideSequenceTab", "repositoryButton", "guideButton", "languageButtonFocus", "guideNormalTab",
                        "guideSequenceTab", "repositoryButton", "guideButton", "languageButtonFocus", "guideNormalTab"])
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        verify(!AppWindow.guideOpen)
        verify(button.activeFocus)
    }

    // A press anywhere on the guide but its buttons gives the focus to the
    // guide's host: the tab's focus, and its ring, go.
    function test_press_gives_the_host_the_focus_data() {
        return [
            { tag: "beside the card", x: 10, y: 300 },
            { tag: "the card's blank", x: 60, y: 560 },
            { tag: "the page's top", x: 100, y: 200 },
            { tag: "the page's middle", x: 200, y: 350 },
        ]
    }
    function test_press_gives_the_host_the_focus(data) {
        const win = createTemporaryObject(mainComponent, null)
        win.show()
        win.requestActivate()
        tryCompare(win, "active", true)
        find(win, "guideButton").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        const guide = findChild(win, "usageGuidePanel")
        verify(guide !== null)
        const tab = find(guide, "guideNormalTab")
        tryVerify(() => tab.activeFocus)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Backtab)
        verify(tab.activeFocus && tab.ring !== null)
        const scope = find(win, "guideScope")
        mouseClick(scope, data.x, data.y)
        compare(win.activeFocusItem, scope)
        verify(!tab.activeFocus)
        compare(tab.ring, null)
    }

    // A language chosen from the menu re-reads the page from its top.
    function test_language_choice_scrolls_the_guide_to_the_top() {
        const win = createTemporaryObject(mainComponent, null)
        win.show()
        win.guideButtonClicked()
        const guide = findChild(win, "usageGuidePanel")
        AppWindow.guideScrollY = -40
        win.languageRowChosen("ja")
        compare(AppWindow.guideScrollY, 0)
        compare(find(guide, "guideScrollView").flickable.contentY, 0)
    }

    // ---- Card layout and texts ----------------------------------------------

    function test_tabs_share_the_row_in_every_language_data() {
        return [
            { tag: "zh", lang: "zh", title: "使用说明", tabs: ["普通检测", "序列测试"], hint: "点击右上角 × 返回", footer: "打开 GitHub 仓库" },
            { tag: "en", lang: "en", title: "How to use", tabs: ["Normal check", "Sequence test"], hint: "Click × to return", footer: "Open GitHub repository" },
            { tag: "ja", lang: "ja", title: "使い方", tabs: ["通常の検査", "シーケンステスト"], hint: "× をクリックして戻る", footer: "GitHub リポジトリを開く" },
        ]
    }
    function test_tabs_share_the_row_in_every_language(data) {
        // Built in another language first: the labels and widths follow a switch.
        AppWindow.language = data.lang === "en" ? "ja" : "en"
        const guide = panel()
        AppWindow.language = data.lang
        const tabs = [find(guide, "guideNormalTab"), find(guide, "guideSequenceTab")]
        compare([tabs[0].text, tabs[1].text], data.tabs)
        compare(find(guide, "guideTitle").text, data.title)
        compare(find(guide, "guideHint").text, data.hint)
        const footer = find(guide, "repositoryButton")
        compare(footer.text, "GitHub ↗")
        compare(VnTest.accessible(footer.accessibleNode).name, data.footer)

        const row = find(guide, "guideTabRow")
        compare(placeIn(row, find(guide, "guideCard")), Qt.rect(20, 58, 364, 30))
        compare(tabs[0].width + 8 + tabs[1].width, 364)
        compare(tabs[1].x, tabs[0].width + 8)
        // Each gets its label's width and an equal share of the rest.
        const natural = tabs.map(t => Math.ceil(t.label.implicitWidth))
        verify(natural[0] > 0 && natural[1] > 0)
        fuzzyCompare(tabs[0].width - natural[0], tabs[1].width - natural[1], 1e-9)
        for (const tab of tabs) {
            compare(tab.height, 30)
            fuzzyCompare(tab.label.x, (tab.width - tab.label.width) / 2, 1e-9)
        }
        compare(placeIn(footer, find(guide, "guideCard")), Qt.rect(276, 459, 108, 30))
        compare(placeIn(find(guide, "guideScrollView"), find(guide, "guideCard")), Qt.rect(20, 106, 364, 342))
    }

    // ---- Tabs -------------------------------------------------------------------

    function test_tab_clicks_choose_the_page_from_its_top() {
        AppWindow.language = "ja"
        const guide = panel()
        const tabs = [find(guide, "guideNormalTab"), find(guide, "guideSequenceTab")]
        const view = find(guide, "guideScrollView")
        const first = page(guide)
        compare(first.objectName, "normalCheckGuideSteps")

        AppWindow.guideScrollY = -20
        mouseClick(tabs[0])
        compare(AppWindow.guideScrollY, 0)
        compare(view.flickable.contentY, 0)
        compare(page(guide), first)

        AppWindow.guideScrollY = -20
        mouseClick(tabs[1])
        compare(AppWindow.guideSequenceTab, true)
        compare(AppWindow.guideScrollY, 0)
        compare(page(guide).objectName, "sequenceTestGuideSteps")
        verify(findChild(guide, "normalCheckGuideSteps") === null)
        compare([tabs[0].checked, tabs[1].checked], [false, true])
        verify(Qt.colorEqual(tabs[1].borderColor, "#007A7E"))
        verify(Qt.colorEqual(tabs[0].borderColor, "#AAB6BC"))
        // A pointer click gives no focus and so no ring.
        verify(!tabs[1].activeFocus)
        compare(tabs[1].ring, null)

        // Hover or press leaves the chosen face alone.
        mousePress(tabs[0])
        verify(Qt.colorEqual(tabs[0].fillColor, "#00F8FAFB"))
        mouseRelease(tabs[0])
        tryVerify(() => Qt.colorEqual(tabs[0].label.parent.color, "#F8FAFB"))
        verify(Qt.colorEqual(tabs[1].fillColor, "#00F8FAFB"))
    }

    // Tab shows each button's ring; Space, Return and Enter then do what a click does.
    function test_keyboard_rings_and_key_clicks() {
        const guide = panel()
        host.forceActiveFocus()
        const order = ["guideNormalTab", "guideSequenceTab", "repositoryButton"]
        for (const name of order) {
            keyClick(Qt.Key_Tab)
            const button = find(guide, name)
            verify(button.activeFocus, name)
            verify(button.ring !== null, name)
            compare([button.ring.x, button.ring.y, button.ring.width, button.ring.height, button.ring.radius],
                    [-2, -2, button.width + 4, 34, 10])
        }
        compare(find(guide, "repositoryButton").ring.width, 112)
        const clicks = [[Qt.Key_Space, "guideSequenceTab", true], [Qt.Key_Return, "guideNormalTab", false],
                        [Qt.Key_Enter, "guideSequenceTab", true]]
        for (const [key, name, sequence] of clicks) {
            const tab = find(guide, name)
            tab.forceActiveFocus(Qt.TabFocusReason)
            AppWindow.guideScrollY = -20
            keyClick(key)
            compare(AppWindow.guideSequenceTab, sequence, name)
            compare(AppWindow.guideScrollY, 0, name)
            verify(tab.activeFocus, name)
        }
        const footer = find(guide, "repositoryButton")
        footer.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(repositorySpy.count, 1)
        // A press on the focused button hides its ring and keeps its focus; the click still runs.
        mousePress(footer)
        verify(footer.activeFocus)
        compare(footer.ring, null)
        mouseRelease(footer)
        compare(repositorySpy.count, 2)
    }

    function test_accessibility_of_the_card() {
        AppWindow.language = "en"
        const guide = panel()
        const nodes = VnTest.accessibleTree(guide)
        // The tabs are radio buttons: a screen reader speaks a radio button's
        // checked state, and no push button's.
        const buttons = nodes.filter(n => n.role === roleButton || n.role === roleRadioButton)
        compare(buttons.map(n => n.name), ["Normal check", "Sequence test", "Open GitHub repository"])
        compare(buttons.map(n => n.role), [roleRadioButton, roleRadioButton, roleButton])
        compare(buttons.map(n => n.checkable), [true, true, false])
        compare(buttons.map(n => n.checked), [true, false, false])
        for (const node of buttons)
            compare(node.enabled, true)
        const texts = nodes.filter(n => n.role === roleStaticText).map(n => n.name)
        verify(texts.includes("How to use"))
        verify(texts.includes("Click × to return"))
        verify(texts.includes("1  Choose modifiers"))

        AppWindow.guideScrollY = -30
        verify(VnTest.accessibleDefaultAction(find(guide, "guideSequenceTab").accessibleNode))
        compare(AppWindow.guideSequenceTab, true)
        compare(AppWindow.guideScrollY, 0)
        const after = VnTest.accessibleTree(guide).filter(n => n.role === roleButton || n.role === roleRadioButton)
        compare(after.map(n => n.checked), [false, true, false])

        verify(VnTest.accessibleDefaultAction(find(guide, "repositoryButton").accessibleNode))
        compare(repositorySpy.count, 1)
        compare(AppWindow.guideSequenceTab, true)
    }

    // ---- Scrolling --------------------------------------------------------------

    function test_scroll_area_by_page_height_data() {
        return [
            { tag: "short page", page: shortPage, height: 120, y: 111, excess: 0 },
            { tag: "tall page", page: tallPage, height: 800, y: 0, excess: 458 },
        ]
    }
    function test_scroll_area_by_page_height(data) {
        const view = createTemporaryObject(scrollComponent, host, { page: data.page })
        const flick = view.flickable
        waitForItemPolished(view)
        compare(placeIn(view.pageItem, flick.contentItem), Qt.rect(0, data.y, 348, data.height))
        compare(flick.contentHeight, Math.max(342, data.height))
        verify(view.verticalBar.visible)
        // Scroll far down with the wheel until a turn moves nothing more: it
        // stops at exactly the excess. Each turn's flick runs to its end on
        // the held animation clock, so a busy machine cannot cut it short.
        VnTest.holdAnimations(true)
        try {
            let before = -1
            for (let turn = 0; turn < 100 && flick.contentY !== before; ++turn) {
                before = flick.contentY
                mouseWheel(view, 100, 100, 0, -1200)
                for (let frame = 0; frame < 1000 && flick.moving; ++frame)
                    VnTest.stepAnimations(16)
                verify(!flick.moving, "the flick did not end")
            }
        } finally {
            VnTest.holdAnimations(false)
        }
        // A wheel flick may end a rounding error short of the bound.
        fuzzyCompare(flick.contentY, data.excess, 0.01)
        fuzzyCompare(AppWindow.guideScrollY, -data.excess, 0.01)
        compare(flick.contentX, 0)
    }

    function test_scroll_offset_is_one_value_with_the_window() {
        // A view built while the offset is set opens there.
        AppWindow.guideScrollY = -30
        const view = createTemporaryObject(scrollComponent, host, { page: tallPage })
        const flick = view.flickable
        compare(flick.contentY, 30)
        flick.contentY = 40
        compare(AppWindow.guideScrollY, -40)
        AppWindow.guideScrollY = 0
        compare(flick.contentY, 0)
        mouseWheel(view, 100, 100, 0, -120)
        tryVerify(() => flick.contentY > 0, 60000)
        compare(AppWindow.guideScrollY, -flick.contentY)
    }

    // ---- Pages ------------------------------------------------------------------

    function test_pages_by_platform_data() {
        const normalMac = ["1  Choose modifiers", "Select Control, Option, Shift, or Command. Leave them off if not needed.",
                           "2  Press the target key", "Click Start check, then press only the target key.",
                           "3  Locate the app", "Click Locate the app and grant Accessibility access when prompted. This may run the shortcut action."]
        const normalWin = normalMac.slice()
        normalWin[1] = "Select Ctrl, Alt, Shift, or Win. Leave them off if not needed."
        normalWin[5] = "If a conflict is shown, click Locate the app. This may run the shortcut action."
        const seqMac = ["1  Add key steps", "Choose an action, click Pick key and press one key, then click Add. For Wait, set a duration.",
                        "Ctrl+C+C: Ctrl down → tap C → wait 100 ms → tap C → Ctrl up.",
                        "2  Test the sequence", "Click Test sequence. For in-app shortcuts, switch to the target window within 3 seconds. Actions will run; Cancel test stops later keys.",
                        "Grant Vornacle Accessibility access when prompted before testing.",
                        "3  Read the results", "Check Sent and Responses for the keys and responding apps. No response does not mean the shortcut is unused."]
        const seqWin = seqMac.slice()
        seqWin[5] = "To check administrator apps, enable Listen as administrator before testing."
        return [
            { tag: "normal, macOS", seq: false, macos: true, texts: normalMac },
            { tag: "normal, elsewhere", seq: false, macos: false, texts: normalWin },
            { tag: "sequence, macOS", seq: true, macos: true, texts: seqMac },
            { tag: "sequence, elsewhere", seq: true, macos: false, texts: seqWin },
        ]
    }
    function test_pages_by_platform(data) {
        AppWindow.isMacos = !data.macos
        AppWindow.guideSequenceTab = data.seq
        const guide = panel()
        // The tips follow the platform flag while the page exists.
        AppWindow.isMacos = data.macos
        const pageItem = page(guide)
        const texts = pageTexts(pageItem)
        compare(texts.map(t => t.text), data.texts)
        let y = 0
        for (const t of texts) {
            compare(t.box.x, 0)
            compare(t.box.width, 348)
            compare(t.box.y, y, t.text)
            y += t.box.height + 12
        }
        compare(pageItem.implicitHeight, y - 12)
        // Titles keep one line; the longest explanation wraps.
        const titles = texts.filter(t => /^[123]  /.test(t.text))
        compare(titles.length, 3)
        compare(titles[1].box.height, titles[0].box.height)
        compare(titles[2].box.height, titles[0].box.height)
        verify(texts[data.seq ? 4 : 5].box.height > texts[0].box.height)
    }

    function test_page_language_and_rewrap() {
        AppWindow.guideSequenceTab = true
        const guide = panel()
        const pageItem = page(guide)
        const heights = {}
        for (const lang of ["en", "ja", "zh", "", "fr"]) {
            AppWindow.language = lang
            waitForItemPolished(pageItem)
            heights[lang] = pageItem.implicitHeight
            compare(pageTexts(pageItem)[0].text,
                    lang === "en" ? "1  Add key steps" : lang === "ja" ? "1  キーステップを追加" : "1  添加按键步骤")
        }
        verify(heights.ja !== heights.en)
        compare(heights[""], heights.zh)
        compare(heights.fr, heights.zh)
        // The scroll area follows the page's new height.
        compare(find(guide, "guideScrollView").flickable.contentHeight, Math.max(342, heights.fr))
    }
}
}
