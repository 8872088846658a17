import QtQuick
import Vornacle

// One line on the card's title row: reading the stored plans failed at
// start-up, or writing them failed since.
AccessibleText {
    id: notice
    objectName: "historyErrorNotice"
    text: AppWindow.historyError === HistoryError.load
          ? Lang.pick("历史记录读取失败", "History could not be read", "履歴を読み込めません")
          : Lang.pick("历史记录保存失败", "History could not be saved", "履歴を保存できません")
    color: StatusColors.caution
    font.pixelSize: 10
    elide: Text.ElideRight
    // Heard when it appears and when the failure changes.
    onTextChanged: AppWindow.announce(Topic.History, notice.text)
    Component.onCompleted: AppWindow.announce(Topic.History, text)
}
