import QtQuick
import Vornacle

// The key events the last test sent, one 26 px row each.
ResultList {
    objectName: "sentEventList"
    model: AppWindow.sentEvents
    spacing: 0
    delegate: SentEventRow {}
}
