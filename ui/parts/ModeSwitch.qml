import QtQuick
import Vornacle

// The Normal / Professional pair. The selected look follows professionalMode,
// which only the switchMode handler changes. Places itself on the page.
// A row of choices: radio buttons for assistive clients, walked by Left and Right.
ChoiceRow {
    id: modeSwitch

    readonly property alias normalButton: normal
    readonly property alias professionalButton: professional
    readonly property bool switchable: !AppWindow.sequenceRunning && AppWindow.checkState !== CheckState.locating

    x: Theme.pageMargin
    y: 73
    width: 230
    height: Theme.controlHeight
    implicitWidth: normal.implicitWidth + 6 + professional.implicitWidth
    implicitHeight: Theme.controlHeight

    // Each button gets its label's width plus an equal share of what is left;
    // a label never shrinks below its text.
    readonly property real spare: Math.max(0, width - 6 - normal.implicitWidth - professional.implicitWidth)

    choices: [normal, professional]

    ChoiceButton {
        id: normal
        x: 0
        width: implicitWidth + modeSwitch.spare / 2
        height: Theme.controlHeight
        radius: Theme.buttonRadius
        font.pixelSize: 13
        enabled: modeSwitch.switchable
        text: Lang.pick("普通模式", "Normal", "通常モード")
        fillColor: AppWindow.professionalMode ? Theme.buttonIdle : Theme.field
        borderColor: AppWindow.professionalMode ? Theme.buttonBorder : Theme.ink
        chosen: !AppWindow.professionalMode
        onClicked: AppWindow.switchMode(false)
    }

    ChoiceButton {
        id: professional
        x: normal.width + 6
        width: implicitWidth + modeSwitch.spare / 2
        height: Theme.controlHeight
        radius: Theme.buttonRadius
        font.pixelSize: 13
        enabled: modeSwitch.switchable
        text: Lang.pick("专业模式", "Professional", "プロモード")
        fillColor: AppWindow.professionalMode ? Theme.field : Theme.buttonIdle
        borderColor: AppWindow.professionalMode ? StatusColors.success : Theme.buttonBorder
        chosen: AppWindow.professionalMode
        onClicked: AppWindow.switchMode(true)
    }
}
