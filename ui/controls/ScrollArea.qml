import QtQuick
import Vornacle

// A clipped area whose content scrolls vertically, with the window's scroll
// bar over its right edge while the content moves. The items declared in it
// are the content; contentWidth and contentHeight size it.
FocusScope {
    id: area

    property alias contentWidth: flick.contentWidth
    property alias contentHeight: flick.contentHeight
    readonly property alias flickable: flick
    default property alias content: flick.flickableData

    Flickable {
        id: flick
        width: area.width
        height: area.height
        clip: true
        pixelAligned: true
    }

    ScrollRail {
        objectName: "verticalScrollBar"
        x: area.width - width
        height: area.height
        flickable: flick
    }
}
