import QtQuick
import QtQuick.Controls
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

    // Return opens a closed list as Space does: on the key's release, so the
    // release does not choose in the list it has just opened. An open list
    // takes Return itself (it chooses).
    function isReturn(event): bool {
        return event.key === Qt.Key_Return || event.key === Qt.Key_Enter
    }
    function returnPressed(combo, event) {
        if (form.isReturn(event) && !combo.popup.visible)
            event.accepted = true
    }
    function returnReleased(combo, event) {
        if (!form.isReturn(event) || combo.popup.visible)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            combo.popup.open()
    }

    ComboBox {
        id: actionCombo
        objectName: "actionComboBox"
        x: 0; width: 100; height: 32
        // A fixed model: a new list of names would reset the index, so the
        // names are only what the four rows show.
        model: 4
        currentIndex: AppWindow.stepActionIndex
        displayText: form.actionNames[currentIndex] ?? ""
        enabled: AppWindow.sequenceEditable
        onActivated: AppWindow.stepActionIndex = currentIndex
        delegate: ItemDelegate {
            required property int index
            width: actionCombo.width // qmllint disable unqualified
            text: form.actionNames[index] // qmllint disable unqualified
            highlighted: actionCombo.highlightedIndex === index // qmllint disable unqualified
        }
        // A control resets its attached role; the window's accessible interface reads this one.
        readonly property int accessibleRole: Accessible.ComboBox
        // Named by the title over it; the chosen action is its value.
        Accessible.name: Lang.pick("动作", "Action", "操作")
        Accessible.onPressAction: popup.open()
        Keys.onPressed: (event) => form.returnPressed(actionCombo, event)
        Keys.onReleased: (event) => form.returnReleased(actionCombo, event)
        // The open list keeps the focus on the box: a screen reader hears the entry the arrows reach.
        onHighlightedIndexChanged: if (popup.visible) AppWindow.announce(Topic.Value, form.actionNames[highlightedIndex] ?? "")
    }

    Loader {
        objectName: "stepKeyComboBoxSlot"
        x: 108; width: 140; height: 32
        active: AppWindow.stepActionIndex !== StepAction.Wait
        sourceComponent: ComboBox {
            id: keyCombo
            objectName: "stepKeyComboBox"
            model: AppWindow.keyOptions
            textRole: "display"
            currentIndex: AppWindow.selectedKeyIndex
            enabled: AppWindow.sequenceEditable
            onActivated: AppWindow.selectedKeyIndex = currentIndex
            readonly property int accessibleRole: Accessible.ComboBox
            Accessible.name: Lang.pick("按键", "Key", "キー")
            Accessible.onPressAction: popup.open()
            Keys.onPressed: (event) => form.returnPressed(keyCombo, event)
            Keys.onReleased: (event) => form.returnReleased(keyCombo, event)
            onHighlightedIndexChanged: if (popup.visible) AppWindow.announce(Topic.Value, textAt(highlightedIndex))
        }
    }
    Loader {
        objectName: "waitDurationSpinBoxSlot"
        x: 108; width: 140; height: 32
        active: AppWindow.stepActionIndex === StepAction.Wait
        sourceComponent: SpinBox {
            id: waitSpin
            objectName: "waitDurationSpinBox"
            from: Limits.minWaitMs
            to: Limits.maxWaitMs
            stepSize: Limits.waitStepMs
            editable: true
            value: AppWindow.waitMs
            enabled: AppWindow.sequenceEditable
            // A typed number outside the range is refused: the value stays.
            valueFromText: function(text, locale) {
                let typed = NaN
                try { typed = Number.fromLocaleString(locale, text) } catch (e) {}
                return Number.isInteger(typed) && typed >= from && typed <= to ? typed : value
            }
            onValueModified: AppWindow.waitMs = value
            // A step that would leave the range is ignored where the toolkit
            // would clamp to the bound; steps are not snapped to the grid. So
            // every step by key, pointer or screen reader is taken here.
            function stepWait(direction: int) {
                const next = value + direction * stepSize
                if (next >= from && next <= to) AppWindow.waitMs = next
            }
            Keys.onUpPressed: stepWait(1)
            Keys.onDownPressed: stepWait(-1)
            // The indicators step on press and repeat while held; their
            // pressed look follows these areas.
            up.pressed: upArea.pressed
            down.pressed: downArea.pressed
            MouseArea {
                id: upArea
                parent: waitSpin.up.indicator
                anchors.fill: parent
                onPressed: stepRepeat.begin(1)
                onReleased: stepRepeat.stop()
                onCanceled: stepRepeat.stop()
            }
            MouseArea {
                id: downArea
                parent: waitSpin.down.indicator
                anchors.fill: parent
                onPressed: stepRepeat.begin(-1)
                onReleased: stepRepeat.stop()
                onCanceled: stepRepeat.stop()
            }
            Timer {
                id: stepRepeat
                property int direction: 0
                repeat: true
                function begin(towards: int) {
                    direction = towards
                    waitSpin.stepWait(towards)
                    interval = Qt.styleHints.mousePressAndHoldInterval // qmllint disable type
                    restart()
                }
                onTriggered: { interval = 100; waitSpin.stepWait(direction) }
            }
            Connections {
                target: form // qmllint disable unqualified
                function onConfirmTypedWait() {
                    const typed = waitSpin.valueFromText((waitSpin.contentItem as TextInput).text, waitSpin.locale) // qmllint disable type
                    if (typed !== waitSpin.value) AppWindow.waitMs = typed
                }
            }
            readonly property int accessibleRole: Accessible.SpinBox
            Accessible.name: Lang.pick("等待（ms）", "Wait (ms)", "待機（ms）")
        }
    }

    ProgramButton {
        objectName: "addButton"
        x: 256; width: 116; height: 32
        font.pixelSize: 12
        text: Lang.pick("添加", "Add", "追加")
        available: AppWindow.sequenceEditable && AppWindow.planSteps.count < Limits.maxPlanSteps
        // At the limit the addStep handler refuses with its message; a screen reader's
        // press still reaches it, and so does a key while Add keeps the focus.
        handlerRefuses: true
        onClicked: { form.confirmTypedWait(); AppWindow.addStep() }
    }
}
