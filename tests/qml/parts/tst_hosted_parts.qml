import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The parts as the main window hosts them: built from the real components,
// at their places on the page, with no QML warning on the way.
TestCase {
    id: testCase
    name: "HostedParts"
    when: windowShown

    property var window: null


    function part(slotName) {
        const slot = findChild(window.contentItem, slotName)
        verify(slot !== null, slotName)
        return slot.item
    }

    function placeOf(item) {
        const p = item.mapToItem(window.contentItem, 0, 0)
        return Qt.rect(Math.round(p.x), Math.round(p.y), item.width, item.height)
    }

    function initTestCase() {
        failOnWarning(/qrc:|\.qml/)
        AppWindow.isMacos = true
        const component = Qt.createComponent("qrc:/Vornacle/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        window.show()
        tryCompare(window, "visible", true)
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        failOnWarning(/qrc:|\.qml/)
        AppWindow.language = "en"
        AppWindow.guideOpen = false
        AppWindow.appPanelOpen = false
        AppWindow.professionalMode = false
        AppWindow.combinationReady = false
        AppWindow.checkState = CheckState.idle
    }

    function test_places_on_the_page_data() {
        return [
            { tag: "hint line", state: CheckState.idle, slot: "checkHintLineSlot", text: "macOS", x: 28, y: 354, h: 44 },
            { tag: "open file location", state: CheckState.ownerFound, slot: "openFileLocationButtonSlot",
              text: "Open file location", rect: Qt.rect(28, 354, 132, 44) },
            { tag: "check listeners", state: CheckState.occupied, ready: true, slot: "checkListenersButtonSlot",
              text: "Check global listeners", rect: Qt.rect(28, 410, 404, 36) },
            { tag: "mode switch", state: CheckState.idle, slot: "modeSwitchSlot", rect: Qt.rect(28, 73, 230, 30) },
            { tag: "status detail", state: CheckState.filterResult, slot: "statusDetailPanelSlot", rect: Qt.rect(28, 178, 404, 160) },
            { tag: "sequence summary", state: CheckState.sequenceIdle, professional: true, slot: "sequenceResultSummarySlot",
              text: "3-second countdown · Actions will run", rect: Qt.rect(28, 608, 404, 28) },
            { tag: "app selection", state: CheckState.occupied, ready: true, panel: true, slot: "appSelectionPanelSlot",
              rect: Qt.rect(0, 0, 460, 560) },
        ]
    }
    function test_places_on_the_page(data) {
        AppWindow.professionalMode = data.professional === true
        AppWindow.combinationReady = data.ready === true
        AppWindow.checkState = data.state
        AppWindow.appPanelOpen = data.panel === true
        const item = part(data.slot)
        verify(item !== null, data.slot + " holds no part")
        if (data.text !== undefined)
            compare(item.text, data.text)
        const place = placeOf(item)
        if (data.rect !== undefined) {
            compare(place, data.rect)
        } else {
            compare(place.x, data.x)
            compare(place.y, data.y)
            compare(place.height, data.h)
        }
    }

    // The panel's first control takes the focus, shown as keyboard focus only
    // when the keyboard pressed the button; Tab goes on from there.
    function test_listener_button_moves_focus_into_the_panel_data() {
        return [{ tag: "pointer", keyboard: false }, { tag: "Return", keyboard: true },
                { tag: "Space", keyboard: true, key: Qt.Key_Space }]
    }
    function test_listener_button_moves_focus_into_the_panel(data) {
        window.requestActivate()
        tryCompare(window, "active", true)
        AppWindow.combinationReady = true
        AppWindow.checkState = CheckState.occupied
        VnTest.installListenerHandlers([{ name: "Tool", path: "/bin/tool", pid: 42 }], "")
        const button = part("checkListenersButtonSlot")
        if (data.keyboard) {
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key ?? Qt.Key_Return)
        } else {
            mouseClick(button)
        }
        verify(AppWindow.appPanelOpen)
        verify(findChild(window.contentItem, "appPanelScope").activeFocus)
        const panel = part("appSelectionPanelSlot")
        const box = panel.list.itemAtIndex(0).checkBox
        verify(box.activeFocus)
        compare(box.visualFocus, data.keyboard)
        keyClick(Qt.Key_Tab)
        verify(panel.backButton.activeFocus)
    }
}
