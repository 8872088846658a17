import QtQuick
import Vornacle

// One observed response: who answered, how, its process and, where known,
// its binding and its link to the sent input. Text only.
Item {
    id: row
    objectName: "responseRow"

    required property int index
    required property string app
    required property string bitness
    required property string binding
    required property string input
    required property string responseKind
    required property string path
    required property string time
    required property string detail
    required property int pid
    required property int tid
    required property bool linked

    component Line: AccessibleText {
        width: row.width // qmllint disable unqualified
        font.pixelSize: 11
        color: Theme.quietText
        wrapMode: Text.Wrap
    }
    component ResponseBindingLine: Line {
        objectName: "bindingLine"
        text: Lang.pick("活动绑定：", "Active binding: ", "実行中の設定: ") + row.binding // qmllint disable unqualified
        font.pixelSize: 12
        color: Theme.buttonLabel
    }
    component ResponseMatchNote: Line {
        objectName: "matchNote"
        text: row.linked ? Lang.pick("活动绑定与测试输入相符。", "Active binding matches the test input.", // qmllint disable unqualified
                                     "実行中の設定とテスト入力が一致します。")
                         : Lang.pick("与本次按键序列的关联尚未确认。", "Link to this key sequence is unconfirmed.",
                                     "この入力との対応は未確認です。")
        color: row.linked ? StatusColors.success : Theme.quietText // qmllint disable unqualified
    }
    component ResponseInputLine: Line {
        objectName: "inputLine"
        text: Lang.pick("对应输入：", "Input: ", "入力: ") + row.input // qmllint disable unqualified
        wrapMode: Text.NoWrap
    }

    // Reached by the list's arrows (the list is one Tab stop) and read as
    // the texts it shows.
    activeFocusOnTab: false
    Accessible.role: Accessible.ListItem

    width: parent ? parent.width : 372
    height: lines.implicitHeight
    implicitHeight: lines.implicitHeight

    Column {
        id: lines
        width: row.width
        spacing: 3

        Line {
            objectName: "headline"
            text: row.time + " · " + row.app
            font.pixelSize: 12
            font.weight: 650
            color: Theme.ink
        }
        Line {
            objectName: "titleLine"
            text: row.responseKind === ResponseKind.carbon
                  ? Lang.pick("收到本次测试的 Carbon 系统热键通知", "Marked Carbon hotkey receipt", "本テストの Carbon ホットキー通知")
                  : (row.responseKind === ResponseKind.hotkey
                     ? Lang.pick("组合热键接收：", "Hotkey receiver: ", "ホットキーの受信: ")
                     : Lang.pick("热键触发通知 · 槽位 ", "Hotkey notice · Slot ", "ホットキー通知 · スロット ")) + row.detail
            color: StatusColors.success
        }
        Loader {
            objectName: "bindingLineSlot"
            width: row.width
            active: row.binding !== ""
            sourceComponent: ResponseBindingLine {}
        }
        Loader {
            objectName: "matchNoteSlot"
            width: row.width
            active: row.responseKind !== ResponseKind.hotkey
            sourceComponent: ResponseMatchNote {}
        }
        Loader {
            objectName: "inputLineSlot"
            width: row.width
            active: row.linked
            sourceComponent: ResponseInputLine {}
        }
        Line {
            objectName: "processLine"
            text: "PID " + row.pid + (AppWindow.isMacos ? " · macOS" : " / TID " + row.tid + " · " + row.bitness)
            font.pixelSize: 10
            wrapMode: Text.NoWrap
        }
        Line {
            objectName: "pathLine"
            text: row.path
            font.pixelSize: 10
        }
    }

    Loader {
        active: row.activeFocus
        sourceComponent: FocusRing { target: row } // qmllint disable unqualified
    }
}
