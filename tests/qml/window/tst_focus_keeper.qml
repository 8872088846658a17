import QtQuick
import QtTest
import Vornacle

// Where the keyboard focus goes when the control that held it goes away: a
// window of its own with a keeper, a row of rebuilt buttons, a lone button and
// a panel with its opener.
TestCase {
    id: testCase
    name: "FocusKeeper"
    when: windowShown

    property var win: null

    Component {
        id: windowComponent
        Window {
            id: w
            width: 400; height: 300
            property int rowCount: 3
            property int rowSpacing: 10
            property bool panelOpen: false
            property alias rows: rows
            property alias lone: lone
            property alias opener: opener
            property alias panel: panel
            property alias inner: inner
            property alias heirA: heirA
            property alias heirB: heirB
            property alias refusing: refusing
            property alias beside: beside
            property int refusals: 0

            FocusKeeper { window: w }

            Row {
                y: 10; spacing: w.rowSpacing
                Repeater {
                    id: rows
                    model: w.rowCount
                    ProgramButton { width: 60; height: 30; text: "row " + index; required property int index }
                }
            }
            ProgramButton { id: lone; y: 100; width: 60; height: 30; text: "lone" }
            ProgramButton { id: opener; x: 300; y: 100; width: 60; height: 30; text: "opener" }
            // Two that name each other as heirs, with a neighbour as near on the other side.
            ProgramButton { id: heirA; x: 220; y: 160; width: 30; height: 30; text: "a"
                            property Item focusHeir: heirB }
            ProgramButton { id: heirB; x: 250; y: 160; width: 30; height: 30; text: "b"
                            property Item focusHeir: heirA }
            ProgramButton { id: beside; x: 280; y: 160; width: 30; height: 30; text: "beside" }
            ProgramButton { id: refusing; x: 330; y: 160; width: 60; height: 30; text: "refusing"
                            handlerRefuses: true; onClicked: w.refusals++ }
            PanelScope {
                id: panel
                y: 200; width: 400; height: 100
                enabled: w.panelOpen
                ProgramButton { id: inner; width: 60; height: 30; text: "inner" }
            }
        }
    }

    function init() {
        win = windowComponent.createObject(null)
        win.show()
        win.requestActivate()
        tryVerify(() => win.active)
    }
    function cleanup() {
        win.destroy()
        win = null
    }

    // Rows rebuilt by a new model: the focus goes to the button now in the
    // focused one's place, or the nearest one when that place is gone.
    function test_rebuilt_rows_data() {
        return [{ tag: "same place", focused: 1, count: 3, lands: 1, spacing: 10 },
                { tag: "same place between touching neighbours", focused: 1, count: 3, lands: 1, spacing: 0 },
                { tag: "place gone", focused: 2, count: 2, lands: 1, spacing: 10 }]
    }
    function test_rebuilt_rows(data) {
        win.rowSpacing = data.spacing
        const old = win.rows.itemAt(data.focused)
        old.forceActiveFocus(Qt.TabFocusReason)
        win.rowCount = 0
        win.rowCount = data.count
        const lands = win.rows.itemAt(data.lands)
        verify(lands !== old)
        tryVerify(() => lands.activeFocus)
        // Programmatic focus: the ring shows, as for any keyboard focus.
        verify(lands.ring !== null)
    }

    // A focused button disabled by its own action hands the focus to the
    // nearest usable control, with its ring, and takes it back when enabled
    // again unless the user has moved on. Focus the pointer gave is left
    // where it fell: a pointer user sees no ring appear elsewhere.
    function test_disabled_button_data() {
        return [{ tag: "keyboard focus", reason: Qt.TabFocusReason, moves: true, movedOn: false, back: true },
                { tag: "moved on meanwhile", reason: Qt.TabFocusReason, moves: true, movedOn: true, back: false },
                { tag: "pointer focus", reason: Qt.MouseFocusReason, moves: false, movedOn: false, back: true }]
    }
    function test_disabled_button(data) {
        win.lone.forceActiveFocus(data.reason)
        win.lone.enabled = false
        waitForRendering(win.contentItem)
        const row = win.rows.itemAt(0)
        compare(row.activeFocus, data.moves)
        compare(row.ring !== null, data.moves)
        if (data.movedOn)
            win.opener.forceActiveFocus(Qt.TabFocusReason)
        win.lone.enabled = true
        waitForRendering(win.contentItem)
        compare(win.lone.activeFocus, data.back)
        if (data.moves)
            compare(win.lone.ring !== null, data.back)
        compare(win.opener.activeFocus, data.movedOn)
    }

    // A focus cleared on purpose while its button stays usable is left alone.
    function test_cleared_focus_stays_cleared() {
        win.lone.forceActiveFocus(Qt.TabFocusReason)
        win.lone.focus = false
        verify(!win.lone.activeFocus)
        // The keeper settles before the next frame, which the lost focus asked for.
        waitForRendering(win.contentItem)
        verify(win.activeFocusItem === win.contentItem || win.activeFocusItem === null)
    }

    // A control that names an heir hands it the focus when it is disabled
    // under it, and does not take it back: the heir is where the user now acts.
    function test_heir_takes_the_focus() {
        win.heirB.forceActiveFocus(Qt.TabFocusReason)
        win.heirB.enabled = false
        tryVerify(() => win.heirA.activeFocus)
        win.heirB.enabled = true
        waitForRendering(win.contentItem)
        verify(win.heirA.activeFocus)
    }

    // A button whose handler refuses keeps the focus when it becomes
    // unavailable under it; it reads and looks disabled, Space reaches its
    // handler, and once the focus has left, Tab passes it by.
    function test_refusing_button_keeps_the_focus() {
        win.refusing.forceActiveFocus(Qt.TabFocusReason)
        win.refusing.available = false
        waitForRendering(win.contentItem)
        verify(win.refusing.activeFocus)
        tryCompare(win.refusing, "opacity", Theme.disabledOpacity)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(win.refusals, 2)
        win.opener.forceActiveFocus(Qt.TabFocusReason)
        verify(!win.refusing.enabled)
        win.beside.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(!win.beside.activeFocus && !win.refusing.activeFocus)
        // Available again: an ordinary button.
        win.refusing.available = true
        verify(win.refusing.enabled)
    }

    // A closing panel gives the focus back to the control that had it before.
    function test_closed_panel_gives_focus_back_to_its_opener() {
        win.opener.forceActiveFocus(Qt.TabFocusReason)
        win.panelOpen = true
        win.panel.focusFirstControl(true)
        verify(win.inner.activeFocus)
        verify(win.inner.ring !== null)
        win.panelOpen = false
        tryVerify(() => win.opener.activeFocus)
    }
}
