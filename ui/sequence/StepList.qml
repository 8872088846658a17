import QtQuick
import Vornacle

// The plan's steps, one live row per step, 34 px apart from the top. Every
// edit installs a new model, which rebuilds all rows.
ResultList {
    objectName: "stepList"
    model: AppWindow.planSteps
    spacing: 2
    delegate: StepRow {}
}
