import QtQuick
import Vornacle

// The notice over an empty result list, heard when its page is shown.
Text {
    color: Theme.quietText
    font.pixelSize: 12
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Component.onCompleted: AppWindow.announce(Topic.notice, text)
}
