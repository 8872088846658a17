import QtQuick
import Vornacle

// The plan's steps, one live row per step, 34 px apart from the top. An edit
// adds, removes or moves only the rows it touches (ui/contract/RowModel.h).
ResultList {
    id: list
    objectName: "stepList"
    model: AppWindow.planSteps
    spacing: 2
    delegate: StepRow {
        shared: rowShared // qmllint disable unqualified
    }

    StepRowShared {
        id: rowShared
    }

    // The row button under a point of the content, if any.
    function buttonAt(x: real, y: real): Item {
        const row = list.rowUnder(y) as StepRow
        return row ? row.buttonAt(x - row.x, y - row.y) : null
    }

    // The pointer, for every row's buttons: a button is pressed and clicked
    // as the outlined button is (a click is a release on the button pressed),
    // and the button under the pointer shows the fill. A press beside the
    // buttons goes on to the list, which keeps its content still.
    MouseArea {
        id: pointer
        width: list.contentWidth
        height: list.contentHeight
        hoverEnabled: true
        // A drag that starts on a button never moves the list.
        preventStealing: true

        property Item pressedButton: null
        property Item hoveredButton: null
        // The button that shows the fill: the pressed one, else the one under
        // the pointer, while it can act.
        readonly property Item fillButton: {
            const b = pressedButton ? pressedButton : hoveredButton
            return b && b.enabled && b.available && !b.locked ? b : null
        }

        function hover() {
            const b = containsMouse ? list.buttonAt(mouseX, mouseY) : null
            hoveredButton = !pressedButton || b === pressedButton ? b : null
        }
        onPositionChanged: hover()
        onContainsMouseChanged: hover()
        onPressed: mouse => {
            pressedButton = list.buttonAt(mouse.x, mouse.y)
            mouse.accepted = pressedButton !== null
            if (pressedButton)
                pressedButton.pointerPressed()
        }
        onReleased: mouse => {
            const b = pressedButton
            pressedButton = null
            hover()
            if (b && b.contains(b.mapFromItem(pointer, mouse.x, mouse.y)))
                b.click()
        }
        onCanceled: {
            pressedButton = null
            hover()
        }
    }

    // The fill of the button under the pointer or pressed, in the button,
    // under its icon; it fades out in the button it last filled.
    Rectangle {
        id: fill
        objectName: "stepButtonFill"
        readonly property Item button: pointer.fillButton
        property Item shownIn: null
        onButtonChanged: if (button) shownIn = button
        parent: shownIn
        z: -1
        width: 28
        height: 28
        radius: 4
        color: !button ? Theme.buttonIdle : button === pointer.pressedButton ? Theme.buttonPressed : Theme.buttonHovered
        Behavior on color { ButtonStateAnimation {} }
    }
    // The seams between a row's buttons lie over the fill: the group that
    // holds the fill shows them again over its buttons (every group's ground
    // shows them under the buttons).
    StepButtonSeams {
        parent: fill.shownIn ? fill.shownIn.parent : null
        z: 1
    }
}
