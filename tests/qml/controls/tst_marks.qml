import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The controls' drawn marks keep their logical size at every device pixel
// ratio: run once as it is and once at QT_SCALE_FACTOR=2, the pixels a mark
// covers on the screen span its extent at ratio 1 times the ratio.
Item {
    id: root
    width: 300
    height: 200
    // The box around a mark that is grabbed.
    Item { id: frame }

    TickBox { id: tick; x: 10; y: 10; width: 120; height: 26; text: "Tick"; checked: true }
    DropDown { id: drop; x: 10; y: 50; width: 120; height: 32; model: ["Tap"]; currentIndex: 0 }
    NumberBox { id: number; x: 10; y: 100; width: 120; height: 32; value: 5 }

TestCase {
    name: "Marks"
    when: windowShown

    // The images below `item` that show a drawn mark.
    function marks(item) {
        const out = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (String(child.source).startsWith("image://vornacle-assets/"))
                out.push(child)
            out.push(...marks(child))
        }
        return out
    }

    // The box, in device pixels, of what changes on the screen when `mark` is shown.
    function drawnExtent(mark) {
        frame.parent = mark.parent
        frame.x = mark.x - 4; frame.y = mark.y - 4
        frame.width = mark.width + 8; frame.height = mark.height + 8
        mark.visible = false
        waitForRendering(root)
        const without = VnTest.devicePixels(frame)
        mark.visible = true
        waitForRendering(root)
        const shown = VnTest.devicePixels(frame)
        let left = shown.width, right = -1, top = shown.height, bottom = -1
        for (let y = 0; y < shown.height; ++y) {
            for (let x = 0; x < shown.width; ++x) {
                const i = y * shown.width + x
                if (shown.pixels[i] === without.pixels[i])
                    continue
                left = Math.min(left, x); right = Math.max(right, x)
                top = Math.min(top, y); bottom = Math.max(bottom, y)
            }
        }
        return { width: right - left + 1, height: bottom - top + 1, ratio: shown.ratio }
    }

    // width and height: the drawn extent at ratio 1, in pixels.
    function test_mark_extent_follows_the_ratio_data() {
        return [
            { tag: "tick", control: tick, index: 0, width: 7, height: 10 },
            { tag: "drop-down arrow", control: drop, index: 0, width: 8, height: 4 },
            { tag: "number field, up arrow", control: number, index: 0, width: 8, height: 4 },
            { tag: "number field, down arrow", control: number, index: 1, width: 8, height: 4 },
        ]
    }
    function test_mark_extent_follows_the_ratio(data) {
        const mark = marks(data.control)[data.index]
        verify(mark !== undefined, "no mark")
        const extent = drawnExtent(mark)
        const ratio = extent.ratio
        // A smoothed edge takes in a fringe of about a device pixel at any ratio.
        verify(Math.abs(extent.width - data.width * ratio) <= ratio
               && Math.abs(extent.height - data.height * ratio) <= ratio,
               "drawn " + extent.width + " × " + extent.height + " at ratio " + ratio + ", wanted "
               + data.width * ratio + " × " + data.height * ratio)
    }
}
}
