import QtQuick
import QtTest
import Vornacle

// Loads the whole root window and walks it through its pages and states: any
// QML warning on the way (a broken binding, a missing type, a bad anchor, a
// binding loop) fails the test.
TestCase {
    name: "MainWindowWarnings"
    when: windowShown

    Connections {
        target: AppWindow
        function onLanguageChosen(code) { AppWindow.language = code }
    }

    function test_whole_window_runs_without_warnings() {
        // The offscreen platform itself reports that it ignores the window's
        // fixed size; that is no fault of the window.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)

        AppWindow.isMacos = true
        const component = Qt.createComponent("qrc:/Vornacle/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const win = component.createObject(null)
        verify(win !== null)
        win.show()
        win.requestActivate()
        tryVerify(() => win.active)

        const pages = [
            { checkState: CheckState.idle },
            { controlSelected: true, optionSelected: true },
            { checkState: CheckState.waitingKey },
            { checkState: CheckState.occupied, combinationReady: true, combinationLabel: "⌃ + ⌥ + K" },
            { checkState: CheckState.locating, listenerCheckRunning: true },
            { checkState: CheckState.ownerFound, listenerCheckRunning: false, ownerPath: "/Applications/Demo.app" },
            { checkState: CheckState.filterResult, resultDetails: "one\ntwo\nthree" },
            { appPanelOpen: true },
            { appPanelOpen: false, guideOpen: true },
            { guideOpen: false, professionalMode: true, checkState: CheckState.sequenceIdle },
            { checkState: CheckState.sequenceTesting },
            { checkState: CheckState.sequenceResult, professionalMode: false },
            { isMacos: false, checkState: CheckState.available },
            { isMacos: true, checkState: CheckState.idle, combinationReady: false },
        ]
        for (const language of ["zh", "en", "ja"]) {
            AppWindow.language = language
            for (const page of pages) {
                for (const key in page)
                    AppWindow[key] = page[key]
                wait(20)
            }
        }

        // The language menu, chosen from and dismissed.
        win.showLanguageMenu()
        win.showLanguageMenu()
        wait(20)
        win.chooseLanguageRow(2, true)
        compare(AppWindow.language, "ja")
        win.showLanguageMenu()
        win.closeLanguageMenu()
        wait(20)

        win.destroy()
        wait(20)
        AppWindow.language = "zh"
        AppWindow.controlSelected = false
        AppWindow.optionSelected = false
    }
}
