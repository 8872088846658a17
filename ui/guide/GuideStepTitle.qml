import QtQuick
import Vornacle

// A numbered step's title on a guide page: one line, never wrapped.
AccessibleText {
    width: parent ? parent.width : 0
    color: Theme.ink
    font.pixelSize: 13
    font.weight: 650
    wrapMode: Text.NoWrap
}
