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
}
