pragma Singleton
import QtQuick

// The window's one palette and fixed geometry. Colours are opaque sRGB.
QtObject {
    // Status colours of the check page.
    readonly property color statusDefault: "#C9342A"
    readonly property color statusTeal: "#007A7E"
    readonly property color statusRed: "#A33B32"
    readonly property color statusOchre: "#8B6B16"

    // The shared button form.
    readonly property color buttonPressed: "#D7DDDF"
    readonly property color buttonHovered: "#F8FAFB"
    readonly property real disabledOpacity: 0.42
    readonly property int stateAnimationMs: 110

    // Cards, texts and rules of the Professional page.
    readonly property color cardFill: "#EDF1F2"
    readonly property color cardBorder: "#B8C2C7"
    readonly property color buttonBorder: "#AAB6BC"
    readonly property color ink: "#11171C"
    readonly property color buttonLabel: "#344249"
    readonly property color quietText: "#59676D"
    readonly property color columnTitle: "#536168"
    readonly property color ruleLine: "#CCD5D9"

    // The step editor's rows.
    readonly property color stepBadge: "#E2E8EB"
    readonly property color stepBadgeSent: "#D8ECEB"
    readonly property color stepSeparator: "#D8E0E4"
    readonly property color iconStroke: "#536168"
}
