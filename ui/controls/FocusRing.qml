import QtQuick
import Vornacle

// The keyboard focus border of one button. It is made only while the focus is
// to be shown (a Loader at the button's origin, or a direct child of the
// button) and lies `inset` pixels outside every edge of `target`.
Rectangle {
    id: ring

    // The button the ring surrounds; give it explicitly when a Loader hosts the ring.
    // Any item: a button form or a plain rectangle, whose radius the ring follows.
    property var target: parent
    property real inset: 2

    x: -inset
    y: -inset
    width: (target ? target.width : 0) + 2 * inset
    height: (target ? target.height : 0) + 2 * inset
    radius: (target && target.radius !== undefined ? target.radius : 0) + inset
    color: "transparent"
    border.width: 2
    border.color: Theme.ink
    Accessible.ignored: true
}
