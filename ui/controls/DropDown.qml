import QtQuick
import Vornacle

// A drop-down list in the look of the window's toolkit drop-downs: a raised
// box with the chosen entry and an arrow, and a list laid over the window
// while open. `model` is a list of texts or a string list model (its `count`
// and display role). The focus stays on the box while the list is open: the
// arrows walk the list, Space or Return chooses, Escape closes choosing
// nothing. Closed, Space and Return open it on their release (so the release
// does not choose in the list it has just opened) and the arrows choose the
// next entry at once. The list never writes `currentIndex`: `activated`
// offers the owner the user's choice, and the owner's binding shows it.
// `highlightedIndex` is the entry the arrows or the pointer reach, -1 while
// closed. Assistive clients see a combo box whose value is the chosen entry;
// its press and its expand action open the list. While open, the reader
// follows the highlighted entry, a list item with its position in the list,
// and comes back to the box as the list closes.
FocusItem {
    id: box

    property var model: []
    property int currentIndex: -1
    readonly property int count: Array.isArray(model) ? model.length : (model ? model.count : 0)
    readonly property string displayText: textAt(currentIndex)
    property int highlightedIndex: -1
    // The entries drawn as a menu's, the chosen one in a heavier weight on
    // the list's own fill; otherwise on the field's fill. Both read as list items.
    property bool menuEntries: false
    property alias font: label.font
    readonly property alias popup: layer
    // Held by the pointer or by Space or Return, or open.
    readonly property bool down: layer.visible || touch.pressed || keyHeld
    property bool keyHeld: false
    readonly property bool hovered: touch.containsMouse

    signal activated(int index)

    function textAt(index: int): string {
        if (index < 0 || index >= count)
            return ""
        if (Array.isArray(model))
            return model[index] ?? ""
        return model.data(model.index(index, 0)) ?? ""
    }
    function choose(index: int) {
        if (index >= 0 && index < count)
            activated(index)
    }
    // Closes the list, choosing the highlighted entry when `accept`: chosen
    // first, so the reader, back on the box, hears the new value.
    function hide(accept: bool) {
        if (accept)
            choose(highlightedIndex)
        layer.close()
    }
    // The next entry whose text starts with `text`, after the current one and round the end.
    function search(text: string) {
        const from = layer.visible ? highlightedIndex : currentIndex
        const wanted = text.toLowerCase()
        for (let i = 1; i <= count; ++i) {
            const index = (from + i + count) % count
            if (textAt(index).toLowerCase().startsWith(wanted))
                return index
        }
        return -1
    }
    function move(index: int) {
        if (index < 0 || index >= count)
            return
        if (layer.visible) {
            highlightedIndex = index
            // The entry the keys reach comes to the top, as far as the list reaches.
            list.positionViewAtIndex(index, ListView.Beginning)
        } else if (index !== currentIndex)
            choose(index)
    }

    implicitWidth: 120
    implicitHeight: 24
    activeFocusOnTab: true
    accessibleRole: Accessible.ComboBox
    accessibleValue: displayText
    shownText: displayText
    expanded: layer.visible
    // The open list's entries are all built before an entry is highlighted (`layer.open`).
    accessibleFocus: layer.visible && highlightedIndex >= 0 ? list.itemAtIndex(highlightedIndex) : null
    onPressAction: layer.open()

    onActiveFocusChanged: if (!activeFocus) { keyHeld = false; layer.close() }
    onEnabledChanged: if (!enabled) layer.close()

    Keys.onPressed: (event) => {
        const open = layer.visible
        const from = open ? highlightedIndex : currentIndex
        switch (event.key) {
        case Toolkit.Key_Space: case Toolkit.Key_Return: case Toolkit.Key_Enter:
            if (!event.isAutoRepeat)
                keyHeld = true
            break
        case Toolkit.Key_Escape:
            if (!open)
                return
            break
        case Toolkit.Key_Up: move(from - 1); break
        case Toolkit.Key_Down: move(from + 1); break
        case Toolkit.Key_Home: move(0); break
        case Toolkit.Key_End: move(count - 1); break
        default:
            if (event.text.length === 0 || event.modifiers & (Toolkit.ControlModifier | Toolkit.AltModifier | Toolkit.MetaModifier)
                    || event.text.trim().length === 0)
                return
            move(search(event.text))
        }
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        switch (event.key) {
        case Toolkit.Key_Space: case Toolkit.Key_Return: case Toolkit.Key_Enter:
            event.accepted = true
            if (event.isAutoRepeat || !keyHeld)
                return
            keyHeld = false
            if (layer.visible)
                hide(true)
            else
                layer.open()
            break
        case Toolkit.Key_Escape:
            if (!layer.visible)
                return
            event.accepted = true
            hide(false)
            break
        }
    }

    // The raised box: a gradient fill, flat and darker while held or open.
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: 2
        readonly property color fill: !box.visualFocus ? (box.down ? (box.hovered ? Theme.raisedDownHovered : Theme.raisedDown)
                                                                  : (box.hovered ? Theme.raisedHoveredEnd : Theme.raisedEnd))
                                                       : (box.down ? (box.hovered ? Theme.raisedFocusedDownHovered : Theme.raisedFocusedDown)
                                                                   : (box.hovered ? Theme.raisedFocusedHoveredEnd : Theme.raisedFocusedEnd))
        color: fill
        gradient: box.down ? null : raised
        Gradient {
            id: raised
            GradientStop { position: 0; color: Theme.raisedStart }
            GradientStop { position: 1; color: panel.fill }
        }
        border.color: !box.enabled ? Theme.controlOutlineDisabled : box.visualFocus ? Theme.controlBorderFocused : Theme.controlOutline
        Rectangle {
            x: 1; y: 1
            width: parent.width - 2
            height: parent.height - 2
            radius: 2
            color: "transparent"
            border.color: Theme.controlInnerLine
        }
    }
    Text {
        id: label
        x: 4; y: 4
        width: Math.max(0, box.width - 24)
        height: Math.max(0, box.height - 8)
        text: box.displayText
        color: box.enabled ? Theme.controlText : Theme.controlTextDisabled
        verticalAlignment: Text.AlignVCenter
        clip: true
        Accessible.ignored: true
    }
    // The focus frame, faint, whatever brought the focus.
    Rectangle {
        x: 1; y: 1
        width: box.width - 2
        height: box.height - 2
        radius: 1.7
        color: "transparent"
        border.color: Theme.controlFocusFrame
        visible: box.activeFocus
    }
    Image {
        x: box.width - width
        y: (box.height - height) / 2
        width: 20
        fillMode: Image.Pad
        sourceSize.width: 10; sourceSize.height: 6
        source: "image://vornacle-assets/arrow/"
                + (box.enabled ? Theme.controlText : Theme.controlTextDisabled).toString().slice(1)
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onPressed: { box.pointerPressed(); box.forceActiveFocus(Toolkit.MouseFocusReason) }
        onReleased: if (containsMouse) { if (layer.visible) box.hide(false); else layer.open() }
    }

    // The open list over the window; a press beside it closes it choosing nothing.
    Item {
        id: layer
        objectName: "dropDownList"
        readonly property bool opened: visible
        readonly property alias contentItem: list
        readonly property int margin: 6
        function open() {
            if (visible || !box.enabled || !parent)
                return
            visible = true
            list.forceLayout()
            box.highlightedIndex = box.currentIndex
            showChosen()
            // Again once the list has its full height.
            Qt.callLater(showChosen) // qmllint disable type
        }
        // The chosen entry at the top, as far as the list reaches.
        function showChosen() {
            if (visible)
                list.positionViewAtIndex(Math.max(0, box.currentIndex), ListView.Beginning)
        }
        function close() {
            if (!visible)
                return
            visible = false
            box.highlightedIndex = -1
        }

        parent: box.Window.contentItem
        anchors.fill: parent
        z: 1000
        visible: false

        MouseArea {
            anchors.fill: parent
            onPressed: box.hide(false)
        }
        Rectangle {
            id: sheet
            readonly property point at: layer.visible ? box.mapToItem(layer, 0, 0) : Qt.point(0, 0)
            width: box.width
            height: Math.min(list.contentHeight + 2, layer.height - 2 * layer.margin)
            x: at.x
            y: Math.max(layer.margin, Math.min(at.y, layer.height - layer.margin - height))
            color: Theme.dropDownListFill
            border.color: Theme.controlOutline
            Rectangle {
                z: -1
                x: 1; y: 1
                width: parent.width
                height: parent.height
                color: Theme.dropDownListShadow
                opacity: 0.2
            }
            // Beneath the list, so a click on an entry reaches only the entry.
            MouseArea { anchors.fill: parent }
            ListView {
                id: list
                Accessible.role: Accessible.List
                Accessible.name: box.accessibleName
                x: 1; y: 1
                width: parent.width - 2
                height: parent.height - 2
                clip: true
                // Rows exist only while the list is open.
                model: layer.visible ? box.count : 0
                // Every entry is built while open, out of view too: an
                // assistive client finds each one without scrolling the list.
                cacheBuffer: box.count * 40
                boundsBehavior: Flickable.StopAtBounds
                delegate: DropDownEntry {
                    required property int index
                    width: ListView.view.width
                    text: box.textAt(index) // qmllint disable unqualified
                    menuEntry: box.menuEntries // qmllint disable unqualified
                    chosen: box.currentIndex === index // qmllint disable unqualified
                    highlighted: box.highlightedIndex === index // qmllint disable unqualified
                    onHoveredChanged: if (hovered) box.highlightedIndex = index // qmllint disable unqualified
                    onClicked: { box.highlightedIndex = index; box.hide(true) } // qmllint disable unqualified
                }
            }
            ScrollRail {
                x: parent.width - width - 1
                y: 1
                height: parent.height - 2
                flickable: list
            }
        }
    }
}
