import QtQuick

// The yardstick for start-up: a window of the main window's idle size with one text.
Window {
    width: 460
    height: 420
    color: "#DCE2E5"
    title: "Bare window"
    visible: true

    Text {
        x: 28; y: 24
        text: "Bare window"
        font.pixelSize: 16
    }
}
