import QtQuick
import Vornacle

// Reveals the receiving program's executable; sits in the check card's bottom row.
ProgramButton {
    implicitWidth: 132
    implicitHeight: Theme.actionHeight
    width: 132
    height: Theme.actionHeight
    radius: 10
    font.pixelSize: 12
    enabled: AppWindow.ownerPath !== ""
    text: Lang.pick("打开文件位置", "Open file location", "ファイルの場所を開く")
    onClicked: AppWindow.openFileLocation()
}
