import QtQuick
import Vornacle

// The state change of every program button: 110 ms, once, ease-out.
// Works for numbers (opacity) and colours (fill) alike.
PropertyAnimation {
    duration: Theme.stateAnimationMs
    easing.type: Easing.Bezier
    // Qt wants the curve as control point pairs ending at (1, 1).
    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
}
