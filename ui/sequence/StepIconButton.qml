import QtQuick
import Vornacle

// One of a step row's three small buttons: the shared outlined button with no
// border and no label, and a stroked icon in a fixed box.
ProgramButton {
    id: button

    property alias iconPath: icon.path
    property alias iconX: icon.x
    property alias iconY: icon.y
    property alias iconWidth: icon.width
    property alias iconHeight: icon.height
    // The button that takes the focus when this one is disabled under it (ui/FocusKeeper.h).
    property Item focusHeir: null

    // The step list is one Tab stop; its arrows walk the buttons.
    tabStop: false
    width: 28
    height: 28
    radius: 4
    borderWidth: 0
    text: ""

    FittedPath {
        id: icon
        strokeColor: Theme.iconStroke
        strokeWidth: 1.5
    }
}
