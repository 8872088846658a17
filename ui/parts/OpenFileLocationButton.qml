import QtQuick
import Vornacle

// Reveals the receiving program's executable; sits in the check card's bottom row.
ProgramButton {
    implicitWidth: 132
    implicitHeight: 44
    width: 132
    height: 44
    radius: 10
    font.pixelSize: 12
    enabled: AppWindow.ownerPath !== ""
    text: AppWindow.language === "en" ? "Open file location"
        : AppWindow.language === "ja" ? "ファイルの場所を開く" : "打开文件位置"
    onClicked: AppWindow.openFileLocation()
}
