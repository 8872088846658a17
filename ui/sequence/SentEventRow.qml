import QtQuick
import Vornacle

// One sent key event: time, key and a coloured kind, on the header's columns.
Item {
    id: row
    objectName: "sentEventRow"

    required property int index
    required property string eventKind
    required property string key
    required property string time

    readonly property string kindLabel: {
        switch (eventKind) {
        case SentEventKind.held: return Lang.pick("开始时已按住", "Already held", "押下済み")
        case SentEventKind.repeat: return Lang.pick("重复", "Repeat", "リピート")
        case SentEventKind.down: return Lang.pick("按下", "Down", "押下")
        case SentEventKind.upMissing: return Lang.pick("松开（缺按下）", "Up (no down)", "解放（押下なし）")
        default: return Lang.pick("松开", "Up", "解放")
        }
    }
    readonly property color kindColor: eventKind === SentEventKind.upMissing ? StatusColors.caution
                                       : eventKind === SentEventKind.up ? Theme.textSecondary : StatusColors.success

    // Reached by the list's arrows (the list is one Tab stop) and read as
    // the texts it shows.
    activeFocusOnTab: false
    Accessible.role: Accessible.ListItem

    width: parent ? parent.width : 372
    height: 26

    AccessibleText {
        objectName: "timeText"
        x: 0; width: 74; height: 26
        text: row.time
        color: Theme.textSecondary
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
    }
    AccessibleText {
        objectName: "keyText"
        x: 82; width: row.width - 188; height: 26
        text: row.key
        color: Theme.ink
        font.pixelSize: 12
        font.weight: 650
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    AccessibleText {
        objectName: "kindText"
        x: row.width - 98; width: 98; height: 26
        text: row.kindLabel
        color: row.kindColor
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
    }

    Loader {
        active: row.activeFocus
        sourceComponent: FocusRing { target: row } // qmllint disable unqualified
    }
}
