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

    // A focus cleared on purpose while its button stays usable (a pointer
    // press on the focused button) is left alone.
    function test_cleared_focus_stays_cleared() {
        win.lone.forceActiveFocus(Qt.TabFocusReason)
        mousePress(win.lone)
        verify(!win.lone.activeFocus)
        mouseRelease(win.lone)
        // The keeper settles before the next frame, which the lost focus asked for.
        waitForRendering(win.contentItem)
        verify(win.activeFocusItem === win.contentItem || win.activeFocusItem === null)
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
