import QtQuick
import Vornacle

// The explanation under a step title, and the one text of a platform tip:
// wrapped at the page's width, every line shown.
AccessibleText {
    width: parent ? parent.width : 0
    color: Theme.guideText
    font.pixelSize: 12
    wrapMode: Text.WordWrap
}
