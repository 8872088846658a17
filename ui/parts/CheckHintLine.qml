import QtQuick
import Vornacle

// The status-coloured dot and one hint left of the main action button:
// what the running check expects or does, or the platform when quiet.
Item {
    id: line

    readonly property alias text: hint.text

    implicitWidth: hint.implicitWidth + 15
    implicitHeight: Theme.actionHeight
    height: Theme.actionHeight


    Rectangle {
        id: dot
        x: 0
        y: (Theme.actionHeight - 8) / 2
        width: 8
        height: 8
        radius: 2
        color: AppWindow.statusColor
        Accessible.ignored: true
    }

    AccessibleText {
        id: hint
        x: 15
        width: Math.max(0, line.width - 15)
        height: Theme.actionHeight
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        font.pixelSize: 11
        color: Theme.quietText
        // The listener check also runs in "locating", so it is asked first.
        text: AppWindow.checkState === CheckState.waitingKey ? Lang.pick("点击取消可停止检测", "Click Cancel to stop", "中止するにはキャンセルをクリック")
            : AppWindow.listenerCheckRunning ? Lang.pick("检查结束后恢复监听", "Restores listeners after checking", "検査後にリスナーを復元")
            : AppWindow.checkState === CheckState.locating ? Lang.pick("触发一次 · 观察进程消息", "One trigger · Observe process messages", "1 回送信 · プロセスメッセージを観測")
            : AppWindow.isMacos ? "macOS" : "Windows 10 / 11"
    }
}
