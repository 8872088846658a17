import QtQuick
import Vornacle

// The outlined button used for nearly every action. It takes the keyboard
// focus by Tab only and shows its ring only for focus that came from the
// keyboard or from the program, never for a pointer click. A pointer press
// on the focused button hides the ring but leaves the focus there, so the
// next key acts on the button just used.
ButtonBase {
    id: button

    // The current focus arrived by keyboard navigation or programmatically.
    property bool ringVisible: false

    opacity: enabled && available && !locked ? 1.0 : Theme.disabledOpacity
    fillColor: pressed ? Theme.buttonPressed : hasHover ? Theme.buttonHovered : Theme.buttonIdle
    animateFill: true
    ringInset: 2
    ringShown: hasFocus && ringVisible && enabled

    function showsRingFor(reason) {
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason
            || reason === Qt.ShortcutFocusReason || reason === Qt.OtherFocusReason
    }

    // The control may update its focus reason before or after the focus
    // flag itself; both orders must end in the same ring state.
    onActiveFocusChanged: ringVisible = activeFocus && showsRingFor(focusReason)
    onFocusReasonChanged: {
        if (activeFocus)
            ringVisible = showsRingFor(focusReason)
    }
    // No ring stays behind a click; the focus does.
    onPointerPressed: ringVisible = false
}
