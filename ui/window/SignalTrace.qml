import QtQuick
import Vornacle

// Three traces with one raised pulse each and an end mark, drawn while a
// capture waits for its key or a probe runs. The segments are written out
// rather than repeated from a model, so the idle page needs no model machinery.
Item {
    id: trace

    property color color

    width: 196
    height: 46

    // At full strength the segments are one picture, so a verdict's new
    // colour is one node to repaint. While the trace fades they are drawn
    // one by one, as ever: each blends with what lies under it, the corners
    // where two meet twice, which a picture faded as a whole would not.
    readonly property bool whole: opacity === 1

    ChildrenPicture {
        visible: trace.whole
        source: segments
        color: trace.color
    }

    component Segment: Rectangle {
        color: trace.color // qmllint disable unqualified
    }

    Item {
        id: segments
        visible: !trace.whole
        Segment { x: 0; y: 9; width: 39; height: 2 }
        Segment { x: 38; y: 3; width: 2; height: 8 }
        Segment { x: 39; y: 3; width: 29; height: 2 }
        Segment { x: 67; y: 3; width: 2; height: 8 }
        Segment { x: 68; y: 9; width: 128; height: 2 }
        Segment { x: 0; y: 23; width: 69; height: 2 }
        Segment { x: 68; y: 16; width: 2; height: 9 }
        Segment { x: 69; y: 16; width: 31; height: 2 }
        Segment { x: 99; y: 16; width: 2; height: 9 }
        Segment { x: 100; y: 23; width: 96; height: 2 }
        Segment { x: 0; y: 37; width: 105; height: 2 }
        Segment { x: 104; y: 30; width: 2; height: 9 }
        Segment { x: 105; y: 30; width: 31; height: 2 }
        Segment { x: 135; y: 30; width: 2; height: 9 }
        Segment { x: 136; y: 37; width: 60; height: 2 }
        Segment { x: 195; y: 9; width: 2; height: 30 }
    }
}
