import QtQuick
import Vornacle

// One of a step row's three small buttons: the shared outlined button with no
// border and no label, and a stroked icon in a fixed box.
ProgramButton {
    id: button

    // The icon, drawn once for every row (ui/sequence/StepList.qml).
    property alias icon: icon.sourceItem
    property alias iconX: icon.x
    property alias iconY: icon.y
    // The button that takes the focus when this one is disabled under it (ui/FocusKeeper.h).
    property Item focusHeir: null

    // The step list is one Tab stop; its arrows walk the buttons.
    tabStop: false
    width: 28
    height: 28
    radius: 4
    borderWidth: 0
    text: ""

    ShaderEffectSource {
        id: icon
        width: sourceItem ? sourceItem.width : 0
        height: sourceItem ? sourceItem.height : 0
    }
}
