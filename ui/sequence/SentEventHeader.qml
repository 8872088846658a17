import QtQuick
import Vornacle

// The column titles over the sent events, on the rows' own columns.
Item {
    objectName: "sentEventHeader"
    height: 18

    component Title: AccessibleText {
        height: 18
        color: Theme.textSecondary
        font.pixelSize: 11
    }

    Title {
        objectName: "timeTitle"
        x: 0; width: 74
        text: Lang.pick("相对时间", "Time", "時刻")
    }
    Title {
        objectName: "keyTitle"
        x: 82; width: parent.width - 188
        text: Lang.pick("按键", "Key", "キー")
    }
    Title {
        objectName: "eventTitle"
        x: parent.width - 98; width: 98
        text: Lang.pick("动作", "Event", "イベント")
    }
}
