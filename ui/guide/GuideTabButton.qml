import QtQuick
import Vornacle

// One of the guide's two tabs. The chosen tab is marked only by its face and
// border, with no hover or press colour; a click shows its page from the top,
// also when it is already the chosen one.
ChoiceButton {
    id: tabButton

    // Which value of guideSequenceTab this tab stands for.
    property bool sequencePage: false
    readonly property bool selected: AppWindow.guideSequenceTab === sequencePage

    height: 30
    chosen: selected
    fillColor: selected ? Theme.buttonHovered : Theme.buttonIdle
    borderColor: selected ? StatusColors.success : Theme.buttonBorder
    onClicked: {
        AppWindow.guideScrollY = 0
        AppWindow.guideSequenceTab = sequencePage
    }
}
