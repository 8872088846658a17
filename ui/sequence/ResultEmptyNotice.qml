import QtQuick
import Vornacle

// The notice over an empty result list, heard when its page is shown.
AccessibleText {
    color: Theme.quietText
    font.pixelSize: 12
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    Component.onCompleted: AppWindow.announce(Topic.Notice, text)
}
