import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The language menu of the root window, by pointer and by keyboard, and the
// texts a language choice changes.
MainWindowCase {
    id: testCase
    name: "LanguageMenu"

    // ---- Language menu ---------------------------------------------------

    function test_language_menu_opens_below_the_button() {
        AppWindow.language = "ja"
        const menu = openMenuByClick()
        verify(win.languageMenuOpen)
        compare(win.languageMenuHighlight, 2)
        compare([menu.x, menu.y, menu.width, menu.height], [0, 35, 112, 104])
        const rows = menuRows(menu)
        compare(rows.map(r => r.label), ["简体中文", "English", "日本語"])
        compare(rows.map(r => r.y), [4, 36, 68])
        compare(String(rows[2].color), "#e3e9ec")
        compare(rows[0].color.a, 0)
        compare(rows[2].children[0].font.weight, 650)
        compare(rows[1].children[0].font.weight, 400)
    }

    function test_language_menu_opens_once() {
        const first = openMenuByClick()
        win.showLanguageMenu()
        const second = win.languageMenuPopup
        verify(second !== first)
        verify(second.opened || second.visible)
        tryVerify(() => first === null || !first.visible)
        verify(win.languageMenuOpen)
        // A click outside closes it without a choice.
        mouseClick(find("statusTitle"))
        tryVerify(() => !win.languageMenuOpen)
        compare(languageSpy.count, 0)
    }

    function test_language_menu_refused_while_busy_data() {
        return [
            { tag: "locating", state: CheckState.locating },
            { tag: "sequence test", state: CheckState.sequenceTesting },
        ]
    }
    function test_language_menu_refused_while_busy(data) {
        AppWindow.language = "en"
        AppWindow.checkState = data.state
        mouseClick(find("languageButton"))
        win.showLanguageMenu()
        find("languageButton").accessibleNode.Accessible.pressAction()
        compare(win.languageMenuPopup, null)
        verify(!win.languageMenuOpen)
        compare(win.languageMenuHighlight, 0)
    }

    // Every text of the window itself, as shown or announced.
    function windowTexts() {
        return {
            tagline: find("tagline").text,
            hint: find("modifierHint").text,
            language: find("languageButton").text,
            languageLabel: VnTest.accessible(find("languageButton").accessibleNode).name,
            guideLabel: VnTest.accessible(find("guideButton").accessibleNode).name,
            control: VnTest.accessible(find("controlTag").accessibleNode).name,
            command: VnTest.accessible(find("commandTag").accessibleNode).name,
        }
    }

    function test_language_choice_changes_every_text_at_once() {
        languageHandler.enabled = true
        AppWindow.guideScrollY = 40
        AppWindow.optionSelected = true
        const badge = find("badge").text
        const tagText = find("optionTag").text
        const menu = openMenuByClick()
        mouseClick(menuRows(menu)[1])
        compare(languageSpy.count, 1)
        compare(list(languageSpy.signalArguments[0]), ["en"])
        compare(AppWindow.guideScrollY, 0)
        compare(windowTexts(), {
            tagline: "One key to find the conflict",
            hint: "Click a selected tag to remove it",
            language: "English",
            languageLabel: "Language",
            guideLabel: "Open instructions",
            control: "Add ⌃ Ctrl",
            command: "Add ⌘ Cmd",
        })
        compare(find("badge").text, badge)
        compare(find("optionTag").text, tagText)
        compare(win.languageMenuPopup, null)
        tryVerify(() => !win.languageMenuOpen)
        verify(!win.languageButtonRingVisible)

        // Through the accessibility action of a row; the ring flag keeps its value.
        const again = openMenuByClick()
        win.languageButtonRingVisible = true
        verify(VnTest.accessibleDefaultAction(menuRows(again)[2].focusTarget))
        compare(list(languageSpy.signalArguments[1]), ["ja"])
        compare(windowTexts(), {
            tagline: "1 キーで競合を検出",
            hint: "選択済みのタグをクリックして削除",
            language: "日本語",
            languageLabel: "言語",
            guideLabel: "使い方を開く",
            control: "追加 ⌃ Ctrl",
            command: "追加 ⌘ Cmd",
        })
        verify(win.languageButtonRingVisible)
        compare(win.languageMenuPopup, null)
    }

    function test_unknown_language_reads_as_chinese() {
        AppWindow.language = "fr"
        compare(find("languageButton").text, "简体中文")
        compare(find("tagline").text, "一按，找到快捷键冲突")
        compare(VnTest.accessible(find("languageButton").accessibleNode).name, "语言")
    }



    // The language menu from the keyboard: Space opens it on the current
    // language, the arrows move round the rows, Home and End to the ends, Return chooses, Escape closes;
    // the focus comes back to the language button either way.
    function test_language_menu_by_keyboard() {
        languageHandler.enabled = true
        AppWindow.language = "en"
        const button = find("languageButton")
        button.focusScope.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        let menu = win.languageMenuPopup
        verify(menu !== null)
        tryVerify(() => menu.opened)
        verify(win.languageMenuOpen)
        let rows = menuRows(menu)
        verify(rows[1].focusTarget.activeFocus)
        compare(VnTest.accessible(button.accessibleNode).value, "English")
        keyClick(Qt.Key_Down)
        verify(rows[2].focusTarget.activeFocus)
        compare(win.languageMenuHighlight, 2)
        keyClick(Qt.Key_Down)
        verify(rows[0].focusTarget.activeFocus)
        // Home and End go to the ends, without going round.
        keyClick(Qt.Key_End)
        verify(rows[2].focusTarget.activeFocus)
        keyClick(Qt.Key_End)
        verify(rows[2].focusTarget.activeFocus)
        keyClick(Qt.Key_Home)
        verify(rows[0].focusTarget.activeFocus)
        compare(win.languageMenuHighlight, 0)
        keyClick(Qt.Key_End)
        compare(win.languageMenuHighlight, 2)
        keyClick(Qt.Key_Return)
        compare(list(languageSpy.signalArguments[0]), ["ja"])
        compare(win.languageMenuPopup, null)
        tryVerify(() => button.focusScope.activeFocus)
        tryVerify(() => !win.languageMenuOpen)

        keyClick(Qt.Key_Return)
        menu = win.languageMenuPopup
        tryVerify(() => menu.opened)
        verify(menuRows(menu)[2].focusTarget.activeFocus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !menu.visible)
        compare(languageSpy.count, 1)
        tryVerify(() => button.focusScope.activeFocus)
        tryVerify(() => !win.languageMenuOpen)
    }
}
