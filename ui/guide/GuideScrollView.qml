import QtQuick
import Vornacle

// The guide's scroll area: 364 × 342 with its vertical bar always shown and
// never a horizontal one. The page is laid out 348 wide; a page shorter than
// the area sits centred and does not scroll, a taller one scrolls by exactly
// its excess. The offset is AppWindow.guideScrollY, negated (0 at the top,
// negative further down), so a panel built again opens where the last one was.
ScrollArea {
    id: view

    // The page to show; replacing it builds the new page and drops the old one.
    property Component page
    readonly property alias pageItem: pageSlot.item

    width: 364
    height: 342
    contentWidth: 348
    contentHeight: Math.max(342, pageSlot.implicitHeight)
    alwaysOn: true
    flickable.flickableDirection: Flickable.VerticalFlick
    flickable.boundsBehavior: Flickable.StopAtBounds
    flickable.pixelAligned: false

    // One value with the window's offset, both ways; a Binding element stays
    // in force whoever else moves the view.
    Binding {
        target: view.flickable
        property: "contentY"
        value: -AppWindow.guideScrollY
    }
    Connections {
        target: view.flickable
        function onContentYChanged() {
            if (AppWindow.guideScrollY !== -view.flickable.contentY)
                AppWindow.guideScrollY = -view.flickable.contentY
        }
    }

    Loader {
        id: pageSlot
        objectName: "guidePageSlot"
        width: 348
        y: (view.contentHeight - implicitHeight) / 2
        sourceComponent: view.page
    }
}
