import QtQuick
import Vornacle

// One step of the plan: its number (or a check mark once a test sent it),
// what it does, and buttons to move it up, down or delete it. A pure view:
// every change goes out through editStep and comes back through the model,
// which moves this row with its step (and its focused button with it).
Item {
    id: row
    objectName: "stepRow"

    required property int index
    required property string keyLabel
    required property int action
    required property int parameter
    required property bool sent
    // What every row shows and says alike, kept once by the list.
    required property StepRowShared shared

    // A row being removed is told -1 before it goes: it leaves the window at
    // once, so what its buttons change on the way out reaches no screen reader.
    onIndexChanged: if (index < 0) parent = null
    readonly property string stepText: {
        const word = action === StepAction.Tap ? shared.tapWord
                   : action === StepAction.KeyDown ? shared.keyDownWord
                   : action === StepAction.KeyUp ? shared.keyUpWord
                   : shared.waitWord
        return word + (action === StepAction.Wait ? parameter + " ms" : keyLabel)
    }
    // Which step the row's buttons act on, for assistive clients: three
    // buttons of the same name in every row tell nothing else apart.
    readonly property string buttonDescription: shared.stepNumbered.arg(index + 1) + stepText

    width: parent ? parent.width : 372
    height: 32

    // The button under a point of the row, if any: the step list takes the
    // pointer for every row's buttons.
    function buttonAt(x: real, y: real): Item {
        for (const button of [moveUpButton, moveDownButton, deleteStepButton]) {
            const p = button.mapFromItem(row, x, y)
            if (button.contains(p))
                return button
        }
        return null
    }

    TextureView {
        objectName: "stepBadge"
        x: 2; y: 6; width: 20; height: 20
        source: row.sent ? row.shared.sentBadge : row.shared.badge

        // Heard in the buttons' descriptions; as a text of its own, every
        // row below a deleted step would be renamed for a screen reader at once.
        Text {
            objectName: "stepNumberLabel"
            x: (20 - width) / 2
            y: (20 - height) / 2
            visible: !row.sent
            text: row.index + 1
            color: Theme.textSecondary
            font.pixelSize: 10
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Loader {
            objectName: "stepSentMarkSlot"
            x: 4; y: 4; width: 12; height: 12
            active: row.sent
            sourceComponent: FittedPath {
                path: "M 1 6 L 4.5 9.5 L 11 2"
                strokeColor: StatusColors.success
                strokeWidth: 1.8
            }
        }
    }

    Text {
        objectName: "stepText"
        x: 30
        width: row.width - 124
        height: 32
        text: row.stepText
        color: Theme.ink
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    TextureView {
        objectName: "stepButtonGroup"
        x: row.width - 88
        width: 88
        height: 28
        source: row.shared.buttonGroup

        // Two pixels in from the group's ends.
        StepButton {
            id: moveUpButton
            objectName: "moveUpButton"
            x: 2
            // Tab comes back to the other move button once this one is disabled.
            focusHeir: moveDownButton
            icon: row.shared.moveUpIcon
            iconX: 9; iconY: 11
            available: row.index > 0
            // A running test locks every row's buttons.
            locked: !AppWindow.sequenceEditable
            accessibleName: row.shared.moveUpName
            Accessible.description: row.buttonDescription
            onClicked: AppWindow.editStep(row.index, StepEditOp.MoveUp)
        }
        StepButton {
            id: moveDownButton
            objectName: "moveDownButton"
            x: 30
            focusHeir: moveUpButton
            icon: row.shared.moveDownIcon
            iconX: 9; iconY: 11
            available: AppWindow.planSteps.count > row.index + 1
            locked: !AppWindow.sequenceEditable
            accessibleName: row.shared.moveDownName
            Accessible.description: row.buttonDescription
            onClicked: AppWindow.editStep(row.index, StepEditOp.MoveDown)
        }
        StepButton {
            id: deleteStepButton
            objectName: "deleteStepButton"
            x: 58
            icon: row.shared.deleteIcon
            iconX: 9; iconY: 9
            locked: !AppWindow.sequenceEditable
            accessibleName: row.shared.deleteName
            Accessible.description: row.buttonDescription
            onClicked: AppWindow.editStep(row.index, StepEditOp.Remove)
        }
    }
}
