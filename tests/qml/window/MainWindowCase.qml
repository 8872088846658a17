import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The root window itself, loaded whole, against the real AppWindow singleton:
// what the window's test files share (tst_main_window, tst_language_menu,
// tst_window_access).
TestCase {
    when: windowShown

    property var win: null
    readonly property var mainComponent: Qt.createComponent("qrc:/Vornacle/Main.qml")

    // QAccessible roles as assistive clients see them.
    readonly property int roleButton: 0x2B
    readonly property int roleCheckBox: 0x2C
    readonly property int roleComboBox: 0x2E
    readonly property int rolePopupMenu: 0x0B
    readonly property int roleMenuItem: 0x0C

    readonly property SignalSpy startSpy: SignalSpy { target: AppWindow; signalName: "startCheck" }
    readonly property SignalSpy cancelSpy: SignalSpy { target: AppWindow; signalName: "cancelCheck" }
    readonly property SignalSpy locateSpy: SignalSpy { target: AppWindow; signalName: "locateOwner" }
    readonly property SignalSpy resetSpy: SignalSpy { target: AppWindow; signalName: "resetCheck" }
    readonly property SignalSpy languageSpy: SignalSpy { target: AppWindow; signalName: "languageChosen" }
    readonly property SignalSpy captureSpy: SignalSpy { target: AppWindow; signalName: "captureKeyPressed" }
    readonly property SignalSpy sequenceSpy: SignalSpy { target: AppWindow; signalName: "startSequenceTest" }

    // Stand-ins for the core's handlers where a test needs their effect.
    readonly property Connections startHandler: Connections {
        target: AppWindow
        enabled: false
        function onStartCheck() { AppWindow.checkState = CheckState.waitingKey }
    }
    readonly property Connections languageHandler: Connections {
        target: AppWindow
        enabled: false
        function onLanguageChosen(code) { AppWindow.language = code }
    }

    function resetContract() {
        AppWindow.checkState = CheckState.idle
        AppWindow.language = "zh"
        AppWindow.isMacos = true
        AppWindow.combinationReady = false
        AppWindow.guideOpen = false
        AppWindow.professionalMode = false
        AppWindow.appPanelOpen = false
        AppWindow.actionEnabled = true
        AppWindow.controlSelected = false
        AppWindow.optionSelected = false
        AppWindow.shiftSelected = false
        AppWindow.commandSelected = false
        AppWindow.guideScrollY = 0
        AppWindow.guideSequenceTab = false
        AppWindow.pickingKey = false
    }

    function init() {
        resetContract()
        for (const spy of [startSpy, cancelSpy, locateSpy, resetSpy, languageSpy, captureSpy, sequenceSpy])
            spy.clear()
        startHandler.enabled = false
        languageHandler.enabled = false
        compare(mainComponent.status, Component.Ready, mainComponent.errorString())
        win = mainComponent.createObject(null)
        win.show()
        win.requestActivate()
        tryVerify(() => win.active)
    }

    function cleanup() {
        win.destroy()
        win = null
        wait(0)
    }

    function list(items) {
        const out = []
        for (let i = 0; i < items.length; ++i)
            out.push(items[i])
        return out
    }

    function find(name) {
        const found = findChild(win, name)
        verify(found !== null, "no element " + name)
        return found
    }

    // The language menu, opened by a click on its button, and its rows in order.
    function openMenuByClick() {
        mouseClick(find("languageButton"))
        const menu = win.languageMenuPopup
        verify(menu !== null)
        tryVerify(() => menu.opened)
        return menu
    }
    function menuRows(menu) {
        return list(menu.contentItem.children).filter(c => c.label !== undefined).sort((a, b) => a.index - b.index)
    }
}
