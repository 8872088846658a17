import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The step editor inside the real workspace card, against the real AppWindow:
// what the step editor's test files share (tst_step_rows, tst_key_pick_row,
// tst_add_step_form). Each file puts it in an Item of the card's size, its root.
TestCase {
    when: windowShown

    property Item root: parent

    readonly property Component workspaceComponent: Component { SequenceWorkspace {} }

    readonly property SignalSpy editSpy: SignalSpy { target: AppWindow; signalName: "editStep" }
    readonly property SignalSpy addSpy: SignalSpy { target: AppWindow; signalName: "addStep" }
    readonly property SignalSpy pickSpy: SignalSpy { target: AppWindow; signalName: "togglePickKey" }
    readonly property SignalSpy announceSpy: SignalSpy { target: AppWindow; signalName: "announcementRequested" }

    readonly property var keys: ["A", "S", "D", "F", "H", "G", "Z", "X", "C", "V", "K", "F9"]

    function part(parentItem, slotName) {
        const slot = findChild(parentItem, slotName)
        verify(slot !== null, slotName)
        return slot.item
    }
    function rowsOf(list) {
        const out = []
        const stack = list.contentItem.children
        for (let i = 0; i < stack.length; ++i)
            for (let j = 0; j < stack[i].children.length; ++j)
                if (stack[i].children[j].objectName === "stepRow") out.push(stack[i].children[j])
        return out.sort((a, b) => a.index - b.index)
    }
    function steps(n, sentCount) {
        const out = []
        for (let i = 0; i < n; ++i)
            out.push({ keyLabel: keys[i % keys.length], action: i % 3, parameter: 0, sent: i < (sentCount || 0) })
        return out
    }
    function editor() {
        const card = createTemporaryObject(workspaceComponent, root)
        return { card: card, list: part(card, "stepListSlot"), pick: part(card, "keyPickRowSlot"),
                 form: part(card, "addStepFormSlot"), hint: part(card, "stepEditorHintSlot") }
    }

    function init() {
        failOnWarning(/qrc:|\.qml/)
        mouseMove(root, 455, 5)
        AppWindow.language = "en"
        AppWindow.checkState = CheckState.sequenceIdle
        AppWindow.pickingKey = false
        AppWindow.keyNotListed = false
        AppWindow.sequenceTab = 0
        AppWindow.stepActionIndex = 0
        AppWindow.selectedKeyIndex = 0
        AppWindow.waitMs = 100
        AppWindow.planMessage = ""
        AppWindow.planValid = true
        VnTest.setKeyOptions(keys)
        VnTest.setHistory([])
        VnTest.setSteps([])
        editSpy.clear(); addSpy.clear(); pickSpy.clear()
    }
}
