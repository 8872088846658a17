import QtQuick
import Vornacle

// The vertical scroll bar of a Flickable, in the look the window's lists have
// always had: a 6 px rounded handle in a 10 px strip, shown while the content
// moves or the pointer is on the strip (or always), fading out after it. A
// drag or a press on the strip moves the content; the wheel passes to the
// Flickable beneath. While the content is longer than its area, assistive
// clients see a scroll bar whose value is how far down the content is, in
// pixels (from 0 to 1 through the Mac's bridge, ui/AccessibleItem.h); a value
// they set moves the content.
// Place it over the Flickable's right edge.
NumberItem {
    id: rail

    property Flickable flickable
    property bool alwaysOn: false
    // The part of the content shown and where it starts, as fractions of the content.
    readonly property real size: flickable ? flickable.visibleArea.heightRatio : 1
    readonly property real position: flickable ? flickable.visibleArea.yPosition : 0
    readonly property bool pressed: touch.pressed
    readonly property bool active: (flickable && flickable.movingVertically) || touch.pressed || touch.containsMouse

    // The handle is never shorter than the strip is wide: a short handle's
    // travel is scaled so that it still ends at the strip's end.
    readonly property real minimumSize: width / Math.max(1, height)
    readonly property real scaledPosition: minimumSize > size && size !== 1
                                           ? position / (1 - size) * (1 - minimumSize) : position
    readonly property real visualSize: Math.min(Math.max(0, Math.max(size, minimumSize) + Math.min(0, scaledPosition)),
                                                Math.max(0, 1 - scaledPosition))
    readonly property real visualPosition: Math.min(Math.max(0, scaledPosition), Math.max(0, 1 - visualSize))
    readonly property real track: height - 4

    width: 10
    activeFocusOnTab: false
    accessibleRole: Accessible.ScrollBar
    from: 0
    to: flickable ? Math.max(0, Math.round(flickable.contentHeight - flickable.height)) : 0
    value: flickable ? Math.round(flickable.contentY - flickable.originY) : 0
    onValueModified: (value) => { if (flickable) flickable.contentY = value + flickable.originY }

    // Moves the content so the handle's `grip` (a fraction of the content) lies under the pointer at y.
    function moveTo(y: real, grip: real) {
        const at = Math.min(Math.max(0, (y - 2) / track - grip), Math.max(0, 1 - size))
        flickable.contentY = at * flickable.contentHeight + flickable.originY
    }

    Rectangle {
        id: handle
        x: 2
        y: 2 + rail.visualPosition * rail.track
        width: 6
        height: rail.visualSize * rail.track
        radius: 3
        color: rail.pressed ? Theme.scrollHandlePressed : Theme.scrollHandle
        opacity: 0

        states: State {
            name: "active"
            when: rail.alwaysOn || (rail.active && rail.size < 1.0)
            PropertyChanges { handle.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; duration: 200; property: "opacity"; to: 0.0 }
            }
        }
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        // Where on the handle it was taken: its middle when the press was beside it.
        property real grip: 0
        onPressed: (mouse) => {
            const at = (mouse.y - 2) / rail.track
            grip = at - rail.position
            if (grip < 0 || grip > rail.size)
                grip = rail.size / 2
            if (rail.flickable)
                rail.moveTo(mouse.y, grip)
        }
        onPositionChanged: (mouse) => {
            if (pressed && rail.flickable)
                rail.moveTo(mouse.y, grip)
        }
    }
}
