import QtQuick
import Vornacle

// The hotkey receivers the last test observed, 12 px apart.
ResultList {
    objectName: "responseList"
    model: AppWindow.responses
    spacing: 12
    delegate: ResponseRow {}
}
