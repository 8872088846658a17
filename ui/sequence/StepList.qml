import QtQuick
import Vornacle

// The plan's steps, one live row per step, 34 px apart from the top. An edit
// adds, removes or moves only the rows it touches (ui/RowModel.h).
ResultList {
    objectName: "stepList"
    model: AppWindow.planSteps
    spacing: 2
    delegate: StepRow {}
}
