import QtQuick
import Vornacle

// The header's language button. It has no focus ring: its border darkens
// while keyboard navigation brought the focus to it.
Item {
    id: button

    property string text
    property string accessibleLabel
    // The focus is to be shown (the window decides from the focus reason).
    property bool ringVisible
    readonly property alias focusScope: scope
    // The language menu is open (the combo box reports expanded).
    property bool expanded
    // The focus scope, which takes the focus, is what assistive clients see as the button.
    readonly property alias accessibleNode: scope
    readonly property bool hovered: touch.containsMouse

    signal clicked()
    // The accessibility default and expand actions, and Space or Return on the focused button.
    signal activated()
    signal focusGained(int reason)
    signal focusLost()

    width: Theme.languageButtonWidth
    height: Theme.controlHeight
    opacity: enabled ? 1.0 : Theme.disabledOpacity

    Rectangle {
        id: body
        objectName: "languageButtonBody"
        width: Theme.languageButtonWidth
        height: Theme.controlHeight
        radius: Theme.buttonRadius
        border.width: 1
        border.color: scope.activeFocus && button.ringVisible && button.enabled ? Theme.textSecondary : Theme.buttonBorder
        color: button.hovered && button.enabled ? Theme.cardFill : Theme.field

        Text {
            x: 10
            width: 78
            height: Theme.controlHeight
            text: button.text
            color: Theme.buttonLabel
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }

        // The chevron in its 8 × 4 box at (94, 13), an image drawn by the
        // window with a margin around the box (ui/engine/AssetImages.h): both scene
        // graphs show its pixels alike.
        Image {
            x: 94 - (width - 8) / 2; y: 13 - (height - 4) / 2
            sourceSize.width: 12; sourceSize.height: 8
            source: "image://vornacle-assets/chevron/" + Theme.textSecondary.toString().slice(1)
        }

        // Takes the focus by Tab only, never from a pointer press.
        FocusItem {
            id: scope
            objectName: "languageButtonFocus"
            width: Theme.languageButtonWidth
            height: Theme.controlHeight
            accessibleRole: Accessible.ComboBox
            accessibleName: button.accessibleLabel
            accessibleValue: button.text
            shownText: button.text
            expanded: button.expanded
            // The default and the expand action both open the menu, as do Space and Return.
            onPressAction: button.activated()
            onKeyActivated: button.activated()
            onActiveFocusChanged: {
                if (activeFocus)
                    button.focusGained(focusReason)
                else
                    button.focusLost()
            }
        }

        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
