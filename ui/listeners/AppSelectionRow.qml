import QtQuick
import Vornacle

// One listener candidate: a check box labelled with the program and its
// process id, and the executable path below. The row never writes its record:
// a toggle goes to appRowToggled and the model row comes back changed.
Column {
    id: row

    // Pushed in per model row by the panel's view.
    required property int index
    required property string name
    required property string path
    required property int pid
    required property bool selected

    readonly property alias checkBox: box
    readonly property alias pathLine: pathLine

    // Shift+Tab on the check box; the panel decides where the focus goes.
    signal backtabPressed(var event)

    width: Theme.panelContentWidth
    spacing: 2

    TickBox {
        id: box
        width: row.width
        text: row.name + " · PID " + row.pid
        checked: row.selected
        // Six ticked rows disable every unticked one, so a seventh tick cannot be made.
        enabled: row.selected || AppWindow.selectedAppCount < Limits.maxListenerApps
        // The panel's list makes one row its Tab stop (ui/items/ListGrid.h).
        activeFocusOnTab: false

        // The model row comes back changed, or unchanged when the handler refuses.
        onToggled: (checked) => AppWindow.appRowToggled(row.index, checked)
        Keys.onBacktabPressed: (event) => row.backtabPressed(event)
    }

    Text {
        id: pathLine
        width: row.width
        text: row.path
        font.pixelSize: 10
        color: Theme.quietText
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
