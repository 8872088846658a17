import QtQuick
import Vornacle

// The outlined button used for nearly every action. It takes the keyboard
// focus by Tab only and shows its ring only for focus that came from the
// keyboard or from the program, never for a pointer click. A pointer press
// on the focused button hides the ring but leaves the focus there, so the
// next key acts on the button just used.
ButtonBase {
    id: button

    opacity: enabled && available && !locked ? 1.0 : Theme.disabledOpacity
    fillColor: pressed ? Theme.buttonPressed : hasHover ? Theme.buttonHovered : Theme.buttonIdle
    animateFill: true
    ringInset: 2
}
