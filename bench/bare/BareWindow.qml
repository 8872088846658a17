import QtQuick

// The yardstick for start-up: a window of the main window's idle size with
// one text, which names each key press (the yardstick for a key's answer).
Window {
    width: 460
    height: 420
    color: "#DCE2E5"
    title: "Bare window"
    visible: true

    Text {
        property int presses: 0
        x: 28; y: 24
        focus: true
        text: presses > 0 ? "Key " + presses : "Bare window"
        font.pixelSize: 16
        Keys.onPressed: presses++
    }
}
