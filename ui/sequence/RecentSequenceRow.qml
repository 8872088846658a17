import QtQuick
import Vornacle

// One stored plan: a load button labelled with its summary and a "×" that
// deletes it from the stored history.
Item {
    id: row

    property int entryIndex: 0
    property string summary
    // A running test locks the rows without an event for each button.
    readonly property bool locked: !AppWindow.sequenceEditable
    readonly property string loadLabel: Lang.pick("载入历史序列：", "Load recent sequence: ", "履歴を読み込む：") + summary
    readonly property string deleteLabel: Lang.pick("删除历史序列：", "Delete recent sequence: ", "履歴を削除：") + summary

    // What the strip needs for its layout: the whole summary, or at least
    // its ellipsis, beside the delete button and its 3 px gap.
    readonly property real naturalWidth: Math.ceil(loadButton.label.implicitWidth)
    readonly property real minimumWidth: Math.min(naturalWidth, Math.ceil(ellipsis.advanceWidth)) + 31
    readonly property real preferredWidth: naturalWidth + 31
    signal wantsChanged()
    onMinimumWidthChanged: wantsChanged()
    onPreferredWidthChanged: wantsChanged()

    height: 28

    TextMetrics {
        id: ellipsis
        font: loadButton.font
        text: "…"
    }

    ProgramButton {
        id: loadButton
        objectName: "loadButton"
        x: 0
        width: row.width - 31
        height: 28
        font.pixelSize: 11
        text: row.summary
        // The summary spans the button and ends in an ellipsis when it does not fit.
        label.x: 0
        label.width: width
        label.height: height
        label.horizontalAlignment: Text.AlignHCenter
        label.elide: Text.ElideRight
        locked: row.locked
        tabStop: false
        accessibleName: row.loadLabel
        onClicked: AppWindow.historyEntryChosen(row.entryIndex, false)
    }
    ProgramButton {
        id: deleteButton
        objectName: "deleteButton"
        x: row.width - 28
        width: 28
        height: 28
        font.pixelSize: 16
        text: "×"
        locked: row.locked
        tabStop: false
        accessibleName: row.deleteLabel
        onClicked: AppWindow.historyEntryChosen(row.entryIndex, true)
    }
}
