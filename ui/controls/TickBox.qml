import QtQuick
import Vornacle

// A check box: a 14 px box, the tick when checked, and its label after it,
// 6 px of padding all round. Space toggles it (on the release, as a click
// does), and so does a click, which also gives it the focus; the outline
// shows the focus only when the keyboard or the program brought it.
// Assistive clients see a check box named by its text. The box never writes
// `checked`: `toggled` offers the owner the other state, and the owner's
// binding shows it.
FocusItem {
    id: box

    property string text
    property alias font: label.font
    // The box is held down by the pointer or by Space.
    readonly property bool down: (touch.pressed && touch.containsMouse) || spaceHeld
    property bool spaceHeld: false

    // The user asks for the other state (a click, Space or a client's toggle).
    signal toggled(bool checked)

    function activate() {
        if (enabled)
            toggled(!checked)
    }

    implicitHeight: Math.max(label.implicitHeight, 14) + 12
    implicitWidth: label.implicitWidth + 12
    accessibleRole: Accessible.CheckBox
    accessibleName: text
    checkable: true
    onPressAction: activate()
    onToggleAction: activate()

    onActiveFocusChanged: if (!activeFocus) spaceHeld = false
    Keys.onPressed: (event) => {
        if (event.key !== Toolkit.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            spaceHeld = true
    }
    Keys.onReleased: (event) => {
        if (event.key !== Toolkit.Key_Space)
            return
        event.accepted = true
        if (event.isAutoRepeat || !spaceHeld)
            return
        spaceHeld = false
        activate()
    }

    Rectangle {
        x: 6
        y: 6 + (box.height - 12 - 14) / 2
        width: 14
        height: 14
        color: !box.enabled ? Theme.tickBoxFillDisabled : box.down ? Theme.tickBoxFillPressed : Theme.controlFill
        border.color: box.visualFocus ? Theme.controlBorderFocused : Theme.tickBoxBorder

        // A faint shadow under the top edge.
        Rectangle {
            x: 1; y: 1
            width: 12
            height: 1
            color: Theme.controlInnerShadow
            visible: box.enabled && !box.down
        }
        Image {
            visible: box.checked
            sourceSize.width: 14; sourceSize.height: 14
            source: "image://vornacle-assets/tick/"
                    + (box.enabled ? Theme.tickMark : Theme.tickMarkDisabled).toString().slice(1)
        }
    }

    Text {
        id: label
        x: 6
        y: 6
        width: Math.max(0, box.width - 12)
        height: Math.max(0, box.height - 12)
        leftPadding: 20
        text: box.text
        color: box.enabled ? Theme.controlText : Theme.controlTextDisabled
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        // A drag that starts on the box never moves a list it is in.
        preventStealing: true
        onPressed: { box.pointerPressed(); box.forceActiveFocus(Toolkit.MouseFocusReason) }
        onClicked: box.activate()
    }
}
