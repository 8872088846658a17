import QtQuick
import Vornacle

// One modifier tag of the check card: a toggle that takes the keyboard focus
// when clicked and shows its red ring whenever it holds the focus, whatever
// brought the focus there.
Item {
    id: tag

    // The modifier's name; the tag shows it with its add or remove mark.
    property string text
    property bool selected
    property string accessibleLabel
    readonly property alias focusScope: scope
    // The focus scope, which takes the focus, is what assistive clients see as the tag.
    readonly property alias accessibleNode: scope
    readonly property alias ring: ringSlot.item

    // The touch-area click, after the tag took the focus.
    signal clicked()
    // The accessibility toggle action, and Space or Return on the focused tag.
    signal activated()

    // The touch-area click: focus first, then the tag's own action. A disabled
    // tag ignores its accessibility action too, like every button.
    function click() {
        if (!enabled)
            return
        scope.forceActiveFocus()
        clicked()
    }

    width: AppWindow.isMacos ? 78 : 58
    height: Theme.controlHeight
    opacity: !enabled ? 0.58 : touch.pressed ? 0.76 : touch.containsMouse ? 0.9 : 1.0
    Behavior on opacity { ButtonStateAnimation {} }

    Rectangle {
        id: body
        width: tag.width
        height: Theme.controlHeight
        radius: 9
        border.width: 1
        border.color: tag.selected ? Theme.ink : Theme.buttonBorder
        color: tag.selected ? Theme.ink : Theme.field
        Behavior on color { ButtonStateAnimation {} }

        Text {
            x: (body.width - width) / 2
            y: (Theme.controlHeight - height) / 2
            text: tag.selected ? tag.text + "  ×" : "+  " + tag.text
            color: tag.selected ? Theme.inkInverse : Theme.buttonLabel
            font.pixelSize: 12
            font.weight: 650
            Accessible.ignored: true
        }

        FocusItem {
            id: scope
            width: tag.width
            height: Theme.controlHeight
            // A check box, not a button: a screen reader speaks a check box's
            // state and no push button's.
            accessibleRole: Accessible.CheckBox
            accessibleName: tag.accessibleLabel
            checkable: true
            checked: tag.selected
            onToggleAction: tag.activated()
            onKeyActivated: tag.activated()
        }

        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tag.click()
        }

        Loader {
            id: ringSlot
            active: scope.activeFocus && tag.enabled
            sourceComponent: FocusRing {
                target: body // qmllint disable unqualified
                inset: 2
                border.color: StatusColors.waiting
            }
        }
    }
}
