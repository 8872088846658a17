import QtQuick
import Vornacle

// The state change of every program button: 110 ms, once, ease-out.
// Works for numbers (opacity) and colours (fill) alike.
PropertyAnimation {
    duration: Theme.stateAnimationMs
    easing.type: Easing.Bezier
    easing.bezierCurve: Theme.stateEasingCurve
}
