import QtQuick
import Vornacle

// The strip under the workspace card: the platform note or the
// administrator-listening choice, and the button that starts or cancels a test.
Item {
    id: bar
    objectName: "sequenceRunBar"

    readonly property alias runButton: runButton
    readonly property bool runEnabled: AppWindow.actionEnabled && !AppWindow.pickingKey
    readonly property bool leftCell: AppWindow.isMacos || !AppWindow.sequenceRunning

    x: Theme.pageMargin; y: 638; width: Theme.contentWidth; height: 40

    Loader {
        objectName: "actionsRunHintSlot"
        width: 238; height: 40
        active: AppWindow.isMacos
        sourceComponent: AccessibleText {
            objectName: "actionsRunHint"
            text: Lang.pick("原快捷键动作会正常执行", "Actions run as usual", "元の操作も実行されます")
            color: Theme.quietText
            font.pixelSize: 11
            verticalAlignment: Text.AlignVCenter
        }
    }
    Loader {
        objectName: "adminListenCheckBoxSlot"
        width: 238; height: 40
        active: !AppWindow.sequenceRunning && !AppWindow.isMacos
        sourceComponent: TickBox {
            objectName: "adminListenCheckBox"
            text: Lang.pick("以管理员权限监听", "Listen as administrator", "管理者権限で監視")
            // One value with listenAsAdmin: the property wins when the box is built.
            checked: AppWindow.listenAsAdmin
            onToggled: (checked) => AppWindow.listenAsAdmin = checked
        }
    }

    PrimaryButton {
        id: runButton
        objectName: "runButton"
        x: bar.leftCell ? 250 : 0
        width: 154; height: 40
        text: AppWindow.actionLabel
        // Cancel keeps the focus while the test's keys are released, so a
        // screen reader is not moved to the next control and back; Space there
        // is answered with the line that says what is under way.
        available: bar.runEnabled
        handlerRefuses: true
        onClicked: AppWindow.startSequenceTest()
    }
}
