import QtQuick
import Vornacle

// What both button forms share: an opacity layer over a rounded body with a
// centred one-line label, a touch area, the focus ring while the focus is
// shown, and one click path for the pointer, Space, Return and the
// accessibility default action. Assistive clients see a button named by its
// label unless a place names it by what it does.
// Use ProgramButton or PrimaryButton, not this.
FocusItem {
    id: control

    property string text
    property real radius: Theme.buttonRadius
    property color fillColor: "transparent"
    property bool animateFill: false
    property color borderColor: Theme.buttonBorder
    property real borderWidth: 1
    property color labelColor: Theme.buttonLabel
    property real ringInset: 2
    // A button whose handler refuses by itself, with a message, is pressed by
    // its accessibility action even while disabled, so the message is shown.
    property bool handlerRefuses: false
    // It is enabled while `available`; one whose handler refuses keeps the
    // focus when it becomes unavailable under it (its own press reached a
    // limit): it looks and reads disabled, and Space or Return there is
    // answered with the refusal. Tab no longer stops on it. A `locked` one
    // looks disabled, refuses and is passed by Tab.
    enabled: available || (handlerRefuses && activeFocus)

    // Whether Tab stops on the button: a list's cells are not stops of their
    // own, the list makes one of them its stop (ui/items/ListGrid.h).
    property bool tabStop: true
    // Whether the focus ring exists.
    readonly property bool ringShown: visualFocus && enabled

    readonly property bool pressed: touch.pressed && enabled && !locked
    readonly property bool hasHover: touch.containsMouse && enabled && !locked
    readonly property alias label: label
    // The label's face: the window's font at the button's size and weight.
    property alias font: label.font
    // The control itself, which takes the focus, is what assistive clients see
    // as the button (states and actions: ui/access/AccessibleItem.h).
    readonly property Item accessibleNode: control
    readonly property alias ring: ringSlot.item

    signal clicked()
    // The pointer went down on the button (before the click on release).
    signal pointerDown()

    function click() {
        if (enabled && !locked)
            clicked()
    }
    // The accessibility default action: the click, or the handler's refusal.
    function press() {
        if (!locked && (enabled || handlerRefuses))
            clicked()
    }

    // The toolkit refuses to take Tab focus from the focused item; a locked
    // button that holds the focus gives it up to Tab once the focus moves on.
    activeFocusOnTab: (tabStop && !locked) || activeFocus
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Behavior on opacity { ButtonStateAnimation {} }

    accessibleRole: Accessible.Button
    accessibleName: text
    onPressAction: press()
    onKeyActivated: click()

    Rectangle {
        id: body
        width: control.width
        height: control.height
        radius: control.radius
        color: control.fillColor
        border.width: control.borderWidth
        border.color: control.borderColor

        Behavior on color {
            enabled: control.animateFill
            ButtonStateAnimation {}
        }

        // Natural size, centred; a label wider than the button overhangs both edges.
        Text {
            id: label
            x: (body.width - width) / 2
            y: (body.height - height) / 2
            text: control.text
            font.pixelSize: 13
            font.weight: 650
            color: control.labelColor
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            Accessible.ignored: true
        }

        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            // A drag that starts on a button never moves a list around it.
            preventStealing: true
            onPressed: { control.pointerPressed(); control.pointerDown() }
            onClicked: control.click()
        }

        Loader {
            id: ringSlot
            active: control.ringShown
            sourceComponent: FocusRing {
                target: control // qmllint disable unqualified
                inset: control.ringInset // qmllint disable unqualified
            }
        }
    }
}
