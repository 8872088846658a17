import QtQuick
import Vornacle

// The next step: its action, its key (or its wait) and the Add button. The
// three values live in AppWindow; each widget is one value with its property,
// so a rebuilt form shows what was chosen before.
Item {
    id: form
    objectName: "addStepForm"

    readonly property var actionNames: [Lang.pick("点按", "Tap", "押して離す"),
                                        Lang.pick("按下", "Key down", "押下"),
                                        Lang.pick("松开", "Key up", "解放"),
                                        Lang.pick("等待", "Wait", "待機")]

    // Add takes the wait the field shows: a number typed but not yet confirmed
    // is confirmed first (a pointer click on Add leaves the focus in the field).
    signal confirmTypedWait()

    width: 372
    height: 32

    DropDown {
        id: actionCombo
        objectName: "actionComboBox"
        x: 0; width: 100; height: 32
        model: form.actionNames
        currentIndex: AppWindow.stepActionIndex
        enabled: AppWindow.sequenceEditable
        onActivated: (index) => AppWindow.stepActionIndex = index
        // Named by the title over it; the chosen action is its value.
        accessibleName: Lang.pick("动作", "Action", "操作")
    }

    Loader {
        objectName: "stepKeyComboBoxSlot"
        x: 108; width: 140; height: 32
        active: AppWindow.stepActionIndex !== StepAction.Wait
        sourceComponent: DropDown {
            id: keyCombo
            objectName: "stepKeyComboBox"
            model: AppWindow.keyOptions
            menuEntries: true
            currentIndex: AppWindow.selectedKeyIndex
            enabled: AppWindow.sequenceEditable
            onActivated: (index) => AppWindow.selectedKeyIndex = index
            accessibleName: Lang.pick("按键", "Key", "キー")
        }
    }
    Loader {
        objectName: "waitDurationSpinBoxSlot"
        x: 108; width: 140; height: 32
        active: AppWindow.stepActionIndex === StepAction.Wait
        sourceComponent: NumberBox {
            id: waitSpin
            objectName: "waitDurationSpinBox"
            from: Limits.minWaitMs
            to: Limits.maxWaitMs
            stepSize: Limits.waitStepMs
            value: AppWindow.waitMs
            enabled: AppWindow.sequenceEditable
            onValueModified: (value) => AppWindow.waitMs = value
            Connections {
                target: form // qmllint disable unqualified
                function onConfirmTypedWait() { waitSpin.commit(false) }
            }
            accessibleName: Lang.pick("等待（ms）", "Wait (ms)", "待機（ms）")
        }
    }

    ProgramButton {
        objectName: "addButton"
        x: 256; width: 116; height: 32
        font.pixelSize: 12
        text: StepWords.addName(AppWindow.language)
        available: AppWindow.sequenceEditable && AppWindow.planSteps.count < Limits.maxPlanSteps
        // At the limit the addStep handler refuses with its message; a screen reader's
        // press still reaches it, and so does a key while Add keeps the focus.
        handlerRefuses: true
        onClicked: {
            form.confirmTypedWait()
            AppWindow.addStep()
        }
    }
}
