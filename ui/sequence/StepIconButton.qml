import QtQuick
import Vornacle

// One of a step row's three small buttons: the outlined button's keys, focus
// ring, states and click path (ui/controls/ProgramButton.qml), without a
// border or a label, built for a list of many rows. What only one button
// shows at a time, the pointer's press and its fill, the step list keeps once
// for all rows (ui/sequence/StepList.qml); the focus ring is made while shown.
FocusItem {
    id: button

    // What assistive clients announce.
    property string accessibleName
    // A running test locks every row's buttons without an event for each
    // (read by the window's accessible interface, ui/AccessibleItem.h).
    property bool locked: false
    // The step list is one Tab stop; its arrows walk the buttons (ui/ListGrid.h).
    property bool tabStop: false
    // The button that takes the focus when this one is disabled under it (ui/FocusKeeper.h).
    property Item focusHeir: null
    // The icon, drawn once for every row (ui/sequence/StepList.qml).
    property alias icon: icon.source
    property alias iconX: icon.x
    property alias iconY: icon.y
    // How the focus ring is made (one for every row's buttons).
    property Component ringComponent: null
    readonly property Item accessibleNode: button
    readonly property real radius: 4
    // The ring shows for focus from the keyboard or the program, never for a
    // pointer press, which hides it and leaves the focus.
    property bool ringVisible: false
    readonly property bool ringShown: activeFocus && ringVisible && enabled
    property Item ring: null

    signal clicked()

    function click() {
        if (enabled && !locked)
            clicked()
    }
    // The pointer went down on the button.
    function pointerPressed() {
        ringVisible = false
    }
    function showsRingFor(reason) {
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason
            || reason === Qt.ShortcutFocusReason || reason === Qt.OtherFocusReason
    }

    width: 28
    height: 28
    activeFocusOnTab: (tabStop && !locked) || activeFocus
    opacity: enabled && !locked ? 1.0 : Theme.disabledOpacity
    Behavior on opacity { ButtonStateAnimation {} }

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: click()
    onKeyActivated: click()

    // The focus reason may change before or after the focus flag itself;
    // both orders end in the same ring state.
    onActiveFocusChanged: ringVisible = activeFocus && showsRingFor(focusReason)
    onFocusReasonChanged: {
        if (activeFocus)
            ringVisible = showsRingFor(focusReason)
    }
    onRingShownChanged: {
        if (ringShown && ringComponent) {
            ring = ringComponent.createObject(button, { target: button, inset: 2 })
        } else if (ring) {
            ring.destroy()
            ring = null
        }
    }

    TextureView {
        id: icon
        width: source ? source.width : 0
        height: source ? source.height : 0
    }
}
