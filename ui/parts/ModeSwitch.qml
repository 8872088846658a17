import QtQuick
import Vornacle

// The Normal / Professional pair. The selected look follows professionalMode,
// which only the switch-mode handler changes. Places itself on the page.
Item {
    id: modeSwitch

    readonly property alias normalButton: normal
    readonly property alias professionalButton: professional
    readonly property bool switchable: !AppWindow.sequenceRunning && AppWindow.checkState !== "locating"

    x: 28
    y: 73
    width: 230
    height: 30
    implicitWidth: normal.implicitWidth + 6 + professional.implicitWidth
    implicitHeight: 30

    // Each button gets its label's width plus an equal share of what is left;
    // a label never shrinks below its text.
    readonly property real spare: Math.max(0, width - 6 - normal.implicitWidth - professional.implicitWidth)

    ProgramButton {
        id: normal
        x: 0
        width: implicitWidth + modeSwitch.spare / 2
        height: 30
        radius: 8
        font.pixelSize: 13
        enabled: modeSwitch.switchable
        text: AppWindow.language === "en" ? "Normal" : AppWindow.language === "ja" ? "通常モード" : "普通模式"
        fillColor: AppWindow.professionalMode ? "#00F8FAFB" : "#F8FAFB"
        borderColor: AppWindow.professionalMode ? "#AAB6BC" : "#11171C"
        checkable: true
        checked: !AppWindow.professionalMode
        onClicked: AppWindow.switchMode(false)
    }

    ProgramButton {
        id: professional
        x: normal.width + 6
        width: implicitWidth + modeSwitch.spare / 2
        height: 30
        radius: 8
        font.pixelSize: 13
        enabled: modeSwitch.switchable
        text: AppWindow.language === "en" ? "Professional" : AppWindow.language === "ja" ? "プロモード" : "专业模式"
        fillColor: AppWindow.professionalMode ? "#F8FAFB" : "#00F8FAFB"
        borderColor: AppWindow.professionalMode ? "#007A7E" : "#AAB6BC"
        checkable: true
        checked: AppWindow.professionalMode
        onClicked: AppWindow.switchMode(true)
    }
}
