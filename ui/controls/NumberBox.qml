import QtQuick
import Vornacle

// A whole-number field with a step up and a step down, in the look of the
// window's toolkit spin boxes: the number centred, the two arrows in a raised
// strip at the right. Up and Down step it, and so does a press on an arrow,
// which repeats while held; a step that would leave the range is ignored. A
// typed number is taken on Return or as the focus leaves, through
// `valueFromText`; the field then shows the value again. The field never
// writes `value`: `valueModified` offers the owner the user's number.
NumberItem {
    id: spin

    property var locale: Qt.locale()
    readonly property string displayText: textFromValue(value, locale)
    readonly property alias contentItem: field
    readonly property QtObject up: QtObject {
        readonly property Item indicator: upIndicator
        readonly property bool pressed: upArea.pressed
        readonly property bool hovered: upArea.containsMouse
    }
    readonly property QtObject down: QtObject {
        readonly property Item indicator: downIndicator
        readonly property bool pressed: downArea.pressed
        readonly property bool hovered: downArea.containsMouse
    }

    // How a value reads, and the value a text reads as (it may throw: a sign
    // alone reads as no number); a place may declare its own.
    function textFromValue(value: int, locale): string { return Number(value).toLocaleString(locale, 'f', 0) }
    function valueFromText(text: string, locale): int { return Number.fromLocaleString(locale, text) }
    function takePointerFocus() {
        if (spin.activeFocus)
            return
        pointerPressed()
        field.forceActiveFocus(Toolkit.MouseFocusReason)
    }
    // Offers the typed number; the field shows the value again. A client
    // hears it again when the number was not taken: on Return after any
    // typing, even digits the field refused as they were typed, and as the
    // focus leaves when the field showed another text. The one way a typed
    // number is taken (Return, the focus leaving, an owner's action such as
    // Add); a text that reads as no number is refused like one out of range,
    // and the field is bound to the value again whatever a place's
    // valueFromText does.
    function commit(returned: bool) {
        // An empty field holds no number, nor does a text valueFromText refuses.
        let typed = NaN
        if (field.text.trim() !== "")
            try { typed = valueFromText(field.text, locale) } catch (e) {}
        const shown = field.text === displayText
        if (!(Number.isInteger(typed) && offer(typed)) && (returned ? keysTyped : !shown))
            valueShownAgain()
        keysTyped = false
        field.text = Qt.binding(() => spin.displayText)
    }
    // A key that types went to the field since it last took or refused a number.
    property bool keysTyped: false

    accessibleRole: Accessible.SpinBox
    accessibleValue: displayText
    shownText: field.text
    implicitWidth: 120
    implicitHeight: 24
    activeFocusOnTab: true

    onActiveFocusChanged: if (!activeFocus) commit(false)
    Keys.onUpPressed: step(1)
    Keys.onDownPressed: step(-1)

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: Theme.controlFill
        border.color: spin.activeFocus ? Theme.controlBorderFocused : Theme.controlOutline
        Rectangle {
            x: 2; y: 1
            width: parent.width - 4
            height: 1
            color: Theme.controlInnerShadow
        }
        // The arrows' raised strip.
        Rectangle {
            id: strip
            x: parent.width - width - 1
            y: 1
            width: 17
            height: parent.height - 2
            radius: 2
            readonly property bool hovered: upArea.containsMouse || downArea.containsMouse
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.raisedStart }
                GradientStop {
                    position: 1
                    color: spin.visualFocus ? (strip.hovered ? Theme.raisedFocusedHoveredEnd : Theme.raisedFocusedEnd)
                                            : (strip.hovered ? Theme.raisedHoveredEnd : Theme.raisedEnd)
                }
            }
            Rectangle {
                width: 1
                height: parent.height
                color: Theme.controlOutline
            }
        }
        Rectangle {
            x: 1; y: 1
            width: parent.width - 2
            height: parent.height - 2
            radius: 1.7
            color: "transparent"
            border.color: Theme.controlFocusFrame
            visible: spin.activeFocus
        }
    }

    TextInput {
        id: field
        z: 2
        x: 20; y: 4
        width: Math.max(0, spin.width - 40)
        height: Math.max(0, spin.height - 8)
        focus: true
        text: spin.displayText
        color: Theme.controlText
        selectionColor: Theme.controlHighlight
        selectedTextColor: Theme.inkInverse
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        validator: IntValidator {
            bottom: Math.min(spin.from, spin.to)
            top: Math.max(spin.from, spin.to)
        }
        Keys.onPressed: (event) => { if (event.text.length > 0) spin.keysTyped = true }
        Keys.onReturnPressed: spin.commit(true)
        Keys.onEnterPressed: spin.commit(true)
    }
    // A press anywhere on the box gives it the focus without its keyboard look.
    MouseArea {
        z: 3
        anchors.fill: parent
        onPressed: (mouse) => {
            spin.takePointerFocus()
            mouse.accepted = false
        }
    }

    component Arrow: Rectangle {
        id: arrow
        property bool pressed: false
        // -1 turns the arrow to point up.
        property real turn: 1
        property bool dimmed: false
        width: 16
        radius: 1.7
        clip: true
        color: pressed ? Theme.raisedDownHovered : "transparent"
        Image {
            scale: arrow.turn
            width: parent.width
            height: parent.height
            opacity: arrow.dimmed ? 0.5 : 1.0
            fillMode: Image.Pad
            sourceSize.width: 10; sourceSize.height: 6
            source: "image://vornacle-assets/arrow/" + Theme.controlText.toString().slice(1)
        }
    }
    Arrow {
        id: upIndicator
        z: 4
        x: spin.width - width - 1
        height: spin.height / 2 - 1
        dimmed: !spin.enabled
        y: 1
        pressed: upArea.pressed
        turn: -1
        MouseArea {
            id: upArea
            anchors.fill: parent
            hoverEnabled: true
            onPressed: { spin.takePointerFocus(); repeater.begin(1) }
            onReleased: repeater.stop()
            onCanceled: repeater.stop()
        }
    }
    Arrow {
        id: downIndicator
        z: 4
        x: spin.width - width - 1
        height: spin.height / 2 - 1
        dimmed: !spin.enabled
        y: spin.height - height - 1
        pressed: downArea.pressed
        MouseArea {
            id: downArea
            anchors.fill: parent
            hoverEnabled: true
            onPressed: { spin.takePointerFocus(); repeater.begin(-1) }
            onReleased: repeater.stop()
            onCanceled: repeater.stop()
        }
    }
    // An arrow held steps again after the platform's hold delay, then every 100 ms.
    Timer {
        id: repeater
        property int direction: 0
        repeat: true
        function begin(towards: int) {
            direction = towards
            spin.step(towards)
            interval = Qt.styleHints.mousePressAndHoldInterval // qmllint disable type
            restart()
        }
        onTriggered: { interval = 100; spin.step(direction) }
    }
}
