import QtQuick
import Vornacle

// The guide's scroll area: 364 × 342 with its vertical bar always shown and
// never a horizontal one. The page is laid out 348 wide; a page shorter than
// the area sits centred and does not scroll, a taller one scrolls by exactly
// its excess. The offset is AppWindow.guideScrollY, negated (0 at the top,
// negative further down), so a panel built again opens where the last one was.
FocusScope {
    id: view

    // The page to show; replacing it builds the new page and drops the old one.
    property Component page
    readonly property alias flickable: flick
    readonly property alias pageItem: pageSlot.item
    readonly property alias verticalBar: bar

    width: 364
    height: 342

    Flickable {
        id: flick
        width: view.width
        height: view.height
        contentWidth: 348
        contentHeight: Math.max(342, pageSlot.implicitHeight)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // One value with the window's offset, both ways; a Binding element
        // stays in force whoever else moves the view.
        Binding on contentY { value: -AppWindow.guideScrollY }
        onContentYChanged: {
            if (AppWindow.guideScrollY !== -contentY)
                AppWindow.guideScrollY = -contentY
        }

        Loader {
            id: pageSlot
            objectName: "guidePageSlot"
            width: 348
            y: (flick.contentHeight - implicitHeight) / 2
            sourceComponent: view.page
        }
    }

    ScrollRail {
        id: bar
        x: view.width - width
        height: view.height
        flickable: flick
        alwaysOn: true
    }
}
