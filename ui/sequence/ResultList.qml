import QtQuick
import QtQuick.Controls

// A result page's list: every record has a live row, stacked from the top;
// the content moves by the scroll bar and the wheel, never by dragging.
// A new model rebuilds all rows; a changed record updates its row in place.
Flickable {
    id: list

    property alias model: rows.model
    property alias delegate: rows.delegate
    property alias spacing: stack.spacing

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, stack.implicitHeight)
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        objectName: "verticalScrollBar"
        policy: ScrollBar.AsNeeded
    }

    // A row that Tab reaches scrolls into view.
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        const row = focusedItem
        if (!row || row.parent !== stack)
            return
        if (row.y < contentY)
            contentY = row.y
        else if (row.y + row.height > contentY + height)
            contentY = Math.min(row.y + row.height - height, contentHeight - height)
    }

    // Takes every press first, so a drag never moves the content.
    MouseArea {
        width: list.contentWidth
        height: list.contentHeight
        preventStealing: true
    }

    Column {
        id: stack
        width: list.contentWidth
        Repeater { id: rows }
    }
}
