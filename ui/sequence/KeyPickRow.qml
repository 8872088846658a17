import QtQuick
import Vornacle

// The titles over the add-step form's first two columns, and the button that
// starts or cancels picking the next step's key by pressing it.
Item {
    id: keyPickRow
    objectName: "keyPickRow"

    width: 372
    height: 24

    AccessibleText {
        objectName: "actionTitle"
        x: 0; width: 100; height: 24
        text: Lang.pick("动作", "Action", "操作")
        color: Theme.textSecondary
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
        clip: true
    }
    AccessibleText {
        objectName: "valueTitle"
        x: 108; width: 140; height: 24
        text: AppWindow.stepActionIndex === StepAction.Wait ? Lang.pick("等待（ms）", "Wait (ms)", "待機（ms）")
                                               : Lang.pick("按键", "Key", "キー")
        color: Theme.textSecondary
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
        clip: true
    }
    // A wait has no key to pick.
    Loader {
        objectName: "pickKeyButtonSlot"
        x: 256; width: 116; height: 24
        active: AppWindow.stepActionIndex !== StepAction.Wait
        sourceComponent: ProgramButton {
            objectName: "pickKeyButton"
            font.pixelSize: 11
            text: AppWindow.pickingKey ? Lang.pick("取消选取", "Cancel", "中止")
                                       : Lang.pick("按键选取", "Pick key", "キーを入力")
            enabled: !AppWindow.sequenceRunning
            onClicked: AppWindow.togglePickKey()
        }
    }
}
