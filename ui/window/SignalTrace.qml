import QtQuick

// Three traces with one raised pulse each and an end mark, drawn while a
// capture waits for its key or a probe runs.
Item {
    id: trace

    property color color

    width: 196
    height: 46

    Item {
        width: 196
        height: 46
        Repeater {
            // x, y, width, height of each segment.
            model: [
                [0, 9, 39, 2], [38, 3, 2, 8], [39, 3, 29, 2], [67, 3, 2, 8], [68, 9, 128, 2],
                [0, 23, 69, 2], [68, 16, 2, 9], [69, 16, 31, 2], [99, 16, 2, 9], [100, 23, 96, 2],
                [0, 37, 105, 2], [104, 30, 2, 9], [105, 30, 31, 2], [135, 30, 2, 9], [136, 37, 60, 2],
                [195, 9, 2, 30]
            ]
            Rectangle {
                required property var modelData
                x: modelData[0]
                y: modelData[1]
                width: modelData[2]
                height: modelData[3]
                color: trace.color // qmllint disable unqualified
            }
        }
    }
}
