import QtQuick
import QtTest
import Vornacle

// The signal trace at full strength (one picture) and while it fades (its
// segments one by one): the same pixels at full strength, the end mark that
// reaches past the trace's width included, a new colour on the screen in the
// next frame, and the corners where two segments meet blended twice in a fade.
Item {
    id: root
    width: 220
    height: 60

    Rectangle { anchors.fill: parent; color: "#ffffff" }
    SignalTrace {
        id: trace
        x: 10; y: 5
        color: "#ff0000"
    }

    TestCase {
        name: "SignalTrace"
        when: windowShown

        function cleanup() {
            trace.opacity = 1
            trace.color = "#ff0000"
        }

        // A point of the trace, in the trace's own coordinates.
        function colourAt(x, y) {
            return String(grabImage(root).pixel(trace.x + x, trace.y + y))
        }

        function test_full_strength_data() {
            return [
                { tag: "first trace", x: 10, y: 9, colour: "#ff0000" },
                { tag: "a pulse's rising edge", x: 38, y: 5, colour: "#ff0000" },
                { tag: "a corner", x: 38, y: 9, colour: "#ff0000" },
                { tag: "last trace", x: 190, y: 37, colour: "#ff0000" },
                { tag: "end mark, past the trace's width", x: 196, y: 20, colour: "#ff0000" },
                { tag: "above a trace", x: 10, y: 8, colour: "#ffffff" },
                { tag: "inside a pulse", x: 50, y: 7, colour: "#ffffff" },
                { tag: "right of the end mark", x: 198, y: 20, colour: "#ffffff" },
            ]
        }
        function test_full_strength(data) {
            tryVerify(() => colourAt(data.x, data.y) === data.colour, 5000,
                      data.tag + ": " + data.colour + ", not " + colourAt(data.x, data.y))
        }

        function test_colour_change() {
            trace.color = "#0000ff"
            tryVerify(() => colourAt(10, 9) === "#0000ff", 5000, "the trace in its new colour")
            compare(colourAt(196, 20), "#0000ff", "the end mark in its new colour")
        }

        // Faded, a corner where two segments overlap is darker than a trace
        // alone: each segment blends by itself, as before the picture.
        function test_fading_segments() {
            trace.opacity = 0.5
            tryVerify(() => colourAt(10, 9) !== "#ff0000" && colourAt(10, 9) !== "#ffffff", 5000,
                      "the trace half faded, not " + colourAt(10, 9))
            const single = grabImage(root).pixel(trace.x + 10, trace.y + 9)
            const corner = grabImage(root).pixel(trace.x + 38, trace.y + 9)
            verify(corner.g < single.g, "a corner blended twice: " + corner + " against " + single)
        }
    }
}
