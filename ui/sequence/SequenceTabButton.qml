import QtQuick
import Vornacle

// One of the workspace's three tabs: the chosen tab is marked only by its
// face, with no hover or press colour; a click chooses it.
ChoiceButton {
    id: tabButton

    property int index: 0
    chosen: AppWindow.sequenceTab === index

    height: 28
    font.pixelSize: 12
    enabled: !AppWindow.pickingKey
    fillColor: chosen ? Theme.buttonHovered : Theme.buttonIdle
    onClicked: AppWindow.sequenceTab = index
}
