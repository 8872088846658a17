import QtQuick
import Vornacle

// One language of the language menu, written in its own script.
Rectangle {
    id: row

    required property int index
    property string label
    // Row of the current language (bold) and the highlighted row.
    property int currentIndex
    property int highlight

    signal clicked()
    // The accessibility default action, and Space or Return on the focused row.
    signal activated()

    // What takes the keyboard focus; assistive clients see it as the row.
    readonly property alias focusTarget: focusTarget

    x: 4
    y: 4 + 32 * index
    width: 104
    height: 32
    radius: 5
    color: touch.containsMouse || index === highlight ? Theme.menuHighlight : "transparent"

    Text {
        x: 8
        width: implicitWidth
        height: 32
        text: row.label
        color: Theme.buttonLabel
        font.pixelSize: 12
        font.weight: row.index === row.currentIndex ? 650 : 400
        verticalAlignment: Text.AlignVCenter
        // The menu item says it; a label beside it would count as another entry.
        Accessible.ignored: true
    }

    FocusItem {
        id: focusTarget
        width: 104
        height: 32
        // Inside the menu the arrows move; Tab is the menu's.
        activeFocusOnTab: false
        accessibleRole: Accessible.MenuItem
        accessibleName: row.label
        onPressAction: row.activated()
        onKeyActivated: row.activated()
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clicked()
    }
}
