import QtQuick
import Vornacle

// One entry of a DropDown's open list: its text on the field's fill (a list
// item's look) or on the list's own (a menu's look, the chosen one heavier), filled
// with the highlight when the arrows or the pointer reach it. A click or an
// assistive client's press chooses it. Either way it reads as a list item.
FocusItem {
    id: entry

    property string text
    property bool menuEntry: false
    property bool chosen: false
    property bool highlighted: false
    property alias font: label.font
    readonly property bool hovered: touch.containsMouse
    readonly property bool down: touch.pressed && touch.containsMouse

    signal clicked()

    implicitHeight: Math.max(20, label.implicitHeight + 12)

    // The focus stays on the list's box.
    activeFocusOnTab: false
    accessibleRole: Accessible.ListItem
    accessibleName: text
    onPressAction: clicked()

    Rectangle {
        anchors.fill: parent
        visible: !entry.menuEntry || entry.down || entry.highlighted
        color: entry.down ? Theme.raisedDownHovered
                          : entry.highlighted ? Theme.controlHighlight : Theme.controlFill
    }
    Text {
        id: label
        x: 6
        width: Math.max(0, entry.width - 12)
        height: entry.height
        text: entry.text
        font.weight: entry.menuEntry && entry.chosen ? Font.DemiBold : Font.Normal
        color: entry.highlighted || (entry.menuEntry && entry.down) ? Theme.inkInverse : Theme.controlText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        // A drag on an entry never moves the list: the wheel and the keys do.
        preventStealing: true
        onClicked: entry.clicked()
    }
}
