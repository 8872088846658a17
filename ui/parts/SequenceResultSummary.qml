import QtQuick
import Vornacle

// One line on the Professional page: the test's status, the number of events
// after a run, or the countdown hint; the other platform wording adds the
// listening mode. Places itself.
AccessibleText {
    id: summary


    function mainText() {
        if (AppWindow.sequenceStatus !== "")
            return AppWindow.sequenceStatus
        if (AppWindow.checkState === CheckState.sequenceResult) {
            const prefix = AppWindow.isMacos ? Lang.pick("已提交事件：", "Events submitted: ", "投入イベント：")
                                             : Lang.pick("已发送事件：", "Events sent: ", "送信イベント：")
            return prefix + AppWindow.sentEvents.count
        }
        return Lang.pick("倒计时 3 秒后发送 · 原操作会执行", "3-second countdown · Actions will run", "3秒の後に実行")
    }

    function suffix() {
        if (AppWindow.isMacos || !AppWindow.sequenceStarted)
            return ""
        return AppWindow.sequenceAdminListening ? Lang.pick(" · 管理员权限监听", " · Listening as administrator", " · 管理者権限で監視")
                                                : Lang.pick(" · 普通权限监听", " · Standard listening", " · 通常権限で監視")
    }

    x: Theme.pageMargin
    y: 608
    width: Theme.contentWidth
    height: 28
    font.pixelSize: 11
    color: Theme.quietText
    wrapMode: Text.WordWrap
    text: mainText() + suffix()
}
