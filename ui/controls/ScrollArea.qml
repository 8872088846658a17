import QtQuick
import Vornacle

// A clipped area whose content scrolls vertically by the wheel and the
// window's scroll bar over its right edge, never by dragging the content.
// The items declared in it are the content; contentWidth and contentHeight
// size it.
FocusScope {
    id: area

    property alias contentWidth: flick.contentWidth
    property alias contentHeight: flick.contentHeight
    property alias alwaysOn: bar.alwaysOn
    readonly property alias flickable: flick
    readonly property alias verticalBar: bar
    default property alias content: flick.flickableData

    // A press on the content, which stays where it is.
    signal pressed()

    Flickable {
        id: flick
        width: area.width
        height: area.height
        clip: true
        pixelAligned: true

        // Beneath the content: takes every press nothing in it takes, so a
        // drag never moves the content; the wheel passes to the Flickable.
        MouseArea {
            objectName: "contentPress"
            width: flick.contentWidth
            height: flick.contentHeight
            preventStealing: true
            onPressed: area.pressed()
        }
    }

    ScrollRail {
        id: bar
        objectName: "verticalScrollBar"
        x: area.width - width
        height: area.height
        flickable: flick
    }
}
