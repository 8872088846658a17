import QtQuick
import QtQuick.Window
import Vornacle

// The main window; its full structure is built from the AppWindow contract.
Window {
    id: root
    width: 460
    height: AppWindow.pageHeight
    minimumWidth: 460; maximumWidth: 460
    minimumHeight: AppWindow.pageHeight; maximumHeight: AppWindow.pageHeight
    title: "Vornacle " + AppWindow.appVersion
    color: "#F4F6F7"

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 10
        Text { text: AppWindow.statusTitle; font.pixelSize: 22; font.bold: true; color: "#1E2529"; Accessible.name: text }
        Text { text: AppWindow.statusDetail; width: parent.width; wrapMode: Text.Wrap; color: "#4A5459"; Accessible.name: text }
        Text { text: AppWindow.combinationLabel; color: AppWindow.statusColor; Accessible.name: text }
        Text { text: AppWindow.statusNote; color: "#6B767B"; Accessible.name: text }
        Text { text: AppWindow.actionLabel; color: AppWindow.statusColor; Accessible.name: text }
    }
}
