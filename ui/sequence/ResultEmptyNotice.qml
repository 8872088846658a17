import QtQuick
import Vornacle

// The notice over an empty result list.
Text {
    color: Theme.quietText
    font.pixelSize: 12
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
