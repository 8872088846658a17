import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The step editor's key-pick row.
Item {
    id: root
    width: 460
    height: 700

StepEditorCase {
    id: testCase
    name: "KeyPickRow"

    // ---- key-pick row ------------------------------------------------------

    function test_key_pick_row_data() {
        return [
            { tag: "en key", lang: "en", action: 0, picking: false, titles: ["Action", "Key"], button: "Pick key" },
            { tag: "en picking", lang: "en", action: 1, picking: true, titles: ["Action", "Key"], button: "Cancel" },
            { tag: "en wait", lang: "en", action: 3, picking: false, titles: ["Action", "Wait (ms)"], button: null },
            { tag: "ja key", lang: "ja", action: 2, picking: false, titles: ["操作", "キー"], button: "キーを入力" },
            { tag: "ja picking", lang: "ja", action: 0, picking: true, titles: ["操作", "キー"], button: "中止" },
            { tag: "ja wait", lang: "ja", action: 3, picking: false, titles: ["操作", "待機（ms）"], button: null },
            { tag: "zh key", lang: "zh", action: 0, picking: false, titles: ["动作", "按键"], button: "按键选取" },
            { tag: "zh picking", lang: "zh", action: 0, picking: true, titles: ["动作", "按键"], button: "取消选取" },
            { tag: "other language wait", lang: "de", action: 3, picking: false, titles: ["动作", "等待（ms）"], button: null },
        ]
    }
    function test_key_pick_row(data) {
        AppWindow.language = data.lang
        AppWindow.stepActionIndex = data.action
        AppWindow.pickingKey = data.picking
        const row = editor().pick
        compare([findChild(row, "actionTitle").text, findChild(row, "valueTitle").text], data.titles)
        compare(findChild(row, "valueTitle").x, 108)
        const button = part(row, "pickKeyButtonSlot")
        if (data.button === null) {
            compare(button, null)
            return
        }
        compare(button.text, data.button)
        compare(button.mapToItem(row, 0, 0).x, 256)
        compare([button.width, button.height], [116, 24])
        const node = VnTest.accessible(button.accessibleNode)
        compare(node.role, Accessible.Button)
        compare(node.name, data.button)
        // Picking does not disable it: it is how picking is cancelled.
        compare(button.enabled, true)
        mouseClick(button)
        compare(pickSpy.count, 1)
        verify(VnTest.accessibleDefaultAction(button.accessibleNode))
        compare(pickSpy.count, 2)
    }

    function test_pick_key_button_while_running() {
        const button = part(editor().pick, "pickKeyButtonSlot")
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.ring !== null)
        compare(Qt.rect(button.ring.x, button.ring.y, button.ring.width, button.ring.height), Qt.rect(-2, -2, 120, 28))
        AppWindow.checkState = CheckState.sequenceTesting
        compare(button.ring, null)
        compare(button.enabled, false)
        tryCompare(button, "opacity", 0.42)
        mouseClick(button)
        compare(pickSpy.count, 0)
    }
}
}
