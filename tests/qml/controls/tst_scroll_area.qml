import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The window's scroll areas: the content moves by the wheel, the scroll bar
// and the keys that walk a list, never by a drag of the content itself.
Item {
    id: root
    width: 460
    height: 620

    Component { id: detailComponent; StatusDetailPanel {} }
    Component { id: guideComponent; GuideScrollView { page: tallPage } }
    Component { id: tallPage; Rectangle { implicitHeight: 900; color: "#ff0000" } }
    Component { id: panelComponent; AppSelectionPanel {} }
    Component {
        id: areaComponent
        ScrollArea {
            width: 380; height: 114
            contentWidth: 380
            contentHeight: 100 * 114
        }
    }

TestCase {
    name: "ScrollArea"
    when: windowShown

    function init() {
        AppWindow.language = "en"
        AppWindow.guideScrollY = 0
        AppWindow.resultDetails = Array(40).fill("A finding on a line of its own.").join("\n")
    }

    // The area, its Flickable and its bar, with a point on its content (in the area).
    function make(kind) {
        if (kind === "candidates") {
            AppWindow.combinationReady = true
            const apps = []
            for (let i = 0; i < 30; ++i)
                apps.push({ name: "App" + i, path: "/Applications/App" + i + ".app/Contents/MacOS/App" + i, pid: 500 + i })
            VnTest.installListenerHandlers(apps, "")
            AppWindow.listListenerCandidates()
            const panel = createTemporaryObject(panelComponent, root)
            const bar = findChild(panel, "verticalScrollBar")
            verify(bar !== null)
            return { area: panel.list, flick: panel.list, bar: bar }
        }
        const made = createTemporaryObject(kind === "detail" ? detailComponent : guideComponent, root)
        verify(made !== null)
        const bar = findChild(made, "verticalScrollBar")
        verify(bar !== null)
        return { area: bar.parent, flick: bar.flickable, bar: bar }
    }

    // ---- A drag of the content never moves it ---------------------------------

    function test_drag_does_not_move_the_content_data() {
        return [
            { tag: "status detail body", kind: "detail", x: 100, y: 90 },
            { tag: "guide page", kind: "guide", x: 100, y: 300 },
            { tag: "candidate list, on a tick box", kind: "candidates", x: 100, y: 200 },
            { tag: "candidate list, on a path line", kind: "candidates", x: 100, y: 217 },
        ]
    }
    function test_drag_does_not_move_the_content(data) {
        const s = make(data.kind)
        verify(s.flick.contentHeight > s.flick.height)
        const top = s.flick.contentY
        mousePress(s.area, data.x, data.y)
        for (let step = 1; step <= 12; ++step)
            mouseMove(s.area, data.x, data.y - 10 * step)
        mouseRelease(s.area, data.x, data.y - 120)
        compare(s.flick.contentY - top, 0, "the drag moved the content")
        verify(!s.flick.moving, "the content still moves")
    }

    // What keeps the content still keeps no press from the controls in it.
    function test_click_reaches_a_row() {
        const s = make("candidates")
        mouseClick(s.area.itemAtIndex(0).checkBox)
        compare(VnTest.candidate(0).selected, true)
    }

    // ---- Wheel, bar and keys move it -----------------------------------------

    function test_wheel_moves_the_content_data() {
        return [{ tag: "status detail body", kind: "detail" }, { tag: "guide page", kind: "guide" },
                { tag: "candidate list", kind: "candidates" }]
    }
    function test_wheel_moves_the_content(data) {
        const s = make(data.kind)
        const top = s.flick.contentY
        mouseWheel(s.area, 100, 60, 0, -120)
        tryVerify(() => s.flick.contentY > top, 60000, "the wheel moved nothing")
    }

    // A press on the strip below the handle brings the handle's middle there;
    // a drag of the handle to the strip's end reaches the content's end.
    function test_bar_moves_the_content_data() {
        return [{ tag: "status detail body", kind: "detail" }, { tag: "guide page", kind: "guide" },
                { tag: "candidate list", kind: "candidates" }]
    }
    function test_bar_moves_the_content(data) {
        const s = make(data.kind)
        const end = s.flick.contentHeight - s.flick.height + s.flick.originY
        mousePress(s.bar, 5, s.bar.height * 0.75)
        verify(s.flick.contentY > 0)
        verify(s.flick.contentY < end)
        mouseMove(s.bar, 5, s.bar.height * 0.9)
        mouseMove(s.bar, 5, s.bar.height + 50)
        mouseRelease(s.bar, 5, s.bar.height + 50)
        fuzzyCompare(s.flick.contentY, end, 0.5)
    }

    // Clients find the bar of a long content as a scroll bar: how far down
    // the content is, in pixels, out of how far it goes. A value they set moves the content; one
    // past the end moves nothing.
    function test_bar_as_clients_see_it_data() {
        return [{ tag: "status detail body", kind: "detail" }, { tag: "guide page", kind: "guide" },
                { tag: "candidate list", kind: "candidates" }]
    }
    function test_bar_as_clients_see_it(data) {
        const s = make(data.kind)
        const found = VnTest.accessibleTree(s.area.parent).filter((n) => n.object === s.bar)
        compare(found.length, 1, "the bar is not in the tree")
        const end = Math.round(s.flick.contentHeight - s.flick.height)
        compare([found[0].role, found[0].minimum, found[0].maximum, found[0].value, found[0].focusable],
                [Accessible.ScrollBar, 0, end, "0", false])
        verify(VnTest.accessibleSetValue(s.bar, 100))
        compare(s.flick.contentY - s.flick.originY, 100)
        compare(VnTest.accessible(s.bar).value, "100")
        VnTest.accessibleSetValue(s.bar, end + 50)
        compare(s.flick.contentY - s.flick.originY, 100)
        s.flick.contentY = s.flick.originY + 40
        compare(VnTest.accessible(s.bar).value, "40")
    }

    // A bar with nothing to move is not in the tree.
    function test_bar_gone_while_the_content_fits() {
        const area = createTemporaryObject(areaComponent, root, { contentHeight: 100 })
        const bar = findChild(area, "verticalScrollBar")
        compare(VnTest.accessibleTree(area).filter((n) => n.object === bar).length, 0)
        area.contentHeight = 400
        compare(VnTest.accessibleTree(area).filter((n) => n.object === bar).length, 1)
    }

    // The candidate list walked by the keys shows the focused row.
    function test_keys_bring_the_row_into_view() {
        const s = make("candidates")
        s.area.itemAtIndex(0).checkBox.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_End)
        const last = s.area.itemAtIndex(29)
        verify(last !== null && last.checkBox.activeFocus)
        const at = last.mapToItem(s.area, 0, 0)
        verify(at.y >= 0 && at.y + last.height <= s.area.height + 0.5, "the last row is out of view at " + at.y)
        keyClick(Qt.Key_Home)
        compare(s.flick.contentY, s.flick.originY)
    }

    // However long the content, the handle is never shorter than the strip is
    // wide, and its travel still ends at the strip's ends.
    function test_handle_minimum_size() {
        const area = createTemporaryObject(areaComponent, root)
        const bar = findChild(area, "verticalScrollBar")
        const handle = bar.children[0]
        bar.alwaysOn = true
        verify(handle.height >= bar.width * bar.track / bar.height - 1e-9, "handle " + handle.height)
        compare(handle.y, 2)
        area.flickable.contentY = area.contentHeight - area.height
        fuzzyCompare(handle.y + handle.height, bar.height - 2, 1e-6)
    }
}
}
