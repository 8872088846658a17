import QtQuick
import QtTest
import Vornacle

// Lines drawn as one picture: each row across the whole width, each column
// down the whole height and over the rows, nothing between them, and a
// changed colour on the screen in the next frame.
Item {
    id: root
    width: 60
    height: 40

    Rectangle { anchors.fill: parent; color: "#ffffff" }
    LineGrid {
        id: grid
        x: 5; y: 5; width: 50; height: 30
        rows: [3, 20]
        columns: [10, 49]
        rowColor: "#ff0000"
        columnColor: "#0000ff"
    }

    TestCase {
        name: "LineGrid"
        when: windowShown

        function colourAt(x, y) {
            const image = grabImage(root)
            return String(image.pixel(x, y))
        }

        // Points in the window (the grid sits at 5, 5).
        function test_lines_data() {
            return [
                { tag: "row, left end", x: 5, y: 8, colour: "#ff0000" },
                { tag: "row, right of the last column", x: 54, y: 25, colour: "#0000ff" },
                { tag: "second row", x: 30, y: 25, colour: "#ff0000" },
                { tag: "column, top", x: 15, y: 5, colour: "#0000ff" },
                { tag: "column, bottom", x: 15, y: 34, colour: "#0000ff" },
                { tag: "column over a row", x: 15, y: 8, colour: "#0000ff" },
                { tag: "between the lines", x: 30, y: 15, colour: "#ffffff" },
                { tag: "just under a row", x: 30, y: 9, colour: "#ffffff" },
                { tag: "outside the grid", x: 2, y: 8, colour: "#ffffff" },
                { tag: "under the grid", x: 15, y: 36, colour: "#ffffff" },
            ]
        }
        function test_lines(data) {
            tryVerify(() => colourAt(data.x, data.y) === data.colour, 5000,
                      data.tag + ": " + data.colour + ", not " + colourAt(data.x, data.y))
        }

        function test_colour_change() {
            grid.rowColor = "#00ff00"
            tryVerify(() => colourAt(30, 25) === "#00ff00", 5000, "the row in its new colour")
            compare(colourAt(15, 25), "#0000ff", "the column still over the row")
            grid.rowColor = "#ff0000"
            tryVerify(() => colourAt(30, 25) === "#ff0000", 5000, "the row in its first colour again")
        }
    }
}
