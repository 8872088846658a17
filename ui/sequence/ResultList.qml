import QtQuick
import Vornacle

// A result page's list: every record has a live row, stacked from the top;
// the content moves by the scroll bar and the wheel, never by dragging.
// A new model rebuilds all rows; a changed record updates its row in place.
Flickable {
    id: list

    property alias model: rows.model
    property alias delegate: rows.delegate
    property alias spacing: stack.spacing
    // Where the list's Tab stop is, or is to be once its row is built (ui/items/ListGrid.h).
    property alias stopPlace: grid.stopPlace
    // The name of the list that holds rows read as their texts: a reader tells
    // a row's place among its own rows. Without one the rows' own nodes (the
    // steps' buttons) stand among the window's.
    property string accessibleName: ""

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, stack.implicitHeight)
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds

    function rowAt(index: int): Item {
        return rows.itemAt(index)
    }
    // The row at a height of the content. An edit moves, adds or removes rows
    // at once, and the column places them at the next frame: a press that
    // comes first (a click on the heels of one that moved a step) finds the
    // row the edit put there, as the next frame shows it.
    function rowUnder(y: real): Item {
        stack.forceLayout()
        return stack.childAt(0, y)
    }

    // The row that holds the keyboard focus, itself or through a button in
    // it, scrolls into view: as Tab reaches it and as an edit moves it.
    readonly property Item focusedRow: {
        let row = Window.activeFocusItem
        while (row && row.parent !== stack)
            row = row.parent
        return row
    }
    onFocusedRowChanged: reveal()
    Connections {
        target: list.focusedRow
        function onYChanged() { list.reveal() }
    }
    function reveal() {
        const row = focusedRow
        if (!row)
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

    // Over the list, not over its content: it stays where it is as the content moves.
    ScrollRail {
        objectName: "verticalScrollBar"
        parent: list
        x: list.width - width
        height: list.height
        flickable: list
    }

    // One Tab stop; the arrows walk the rows and a row's buttons.
    ListGrid {
        id: grid
        rows: stack
    }

    Column {
        id: stack
        // A change of language renames every row at once, and a page or a
        // whole plan shows or removes every row at once; assistive clients
        // read the rows when they ask, and a control's name as it takes the
        // focus, not row by row as they change (ui/access/AccessibleItem.cpp).
        readonly property bool namedOnFocus: true
        Accessible.role: Accessible.List
        Accessible.name: list.accessibleName
        Accessible.ignored: list.accessibleName === ""
        width: list.contentWidth
        Repeater { id: rows }
    }
}
