import QtQuick
import QtTest
import Vornacle
import VornacleTest

// A line the user must read whole: shrunk before it is elided, wrapped onto
// its further lines before it is elided, and always heard whole. The line's
// width is set from the text's own width, so the cases hold in any face.
Item {
    id: root
    width: 460
    height: 200

TestCase {
    name: "FittedText"
    when: windowShown

    Component {
        id: fitted
        FittedText {
            y: 20
            font.pixelSize: 13
            height: wraps ? 31 : 16
        }
    }
    TextMetrics {
        id: natural
        font.pixelSize: 13
    }

    readonly property var texts: ({
        en: "Allow Vornacle in System Settings, then return and choose Locate the app.",
        zh: "在系统设置中允许 Vornacle，然后返回点击定位。冲突已确认；定位会真实触发组合。",
        ja: "競合を確認しました。特定時はショートカットを送信するため、元の操作が実行される場合があります。",
    })

    // room: the line's width as a share of the text's width at 13 px.
    // shrunk: drawn below 13 px (never below the floor of 10; undefined: either);
    // lineCount and cut: how it is laid out.
    function test_fits_before_it_is_cut_data() {
        const rows = []
        for (const language of ["en", "zh", "ja"]) {
            rows.push({ tag: language + " fits", language: language, room: 1.05, lines: 1, shrunk: false, lineCount: 1, cut: false })
            rows.push({ tag: language + " shrinks", language: language, room: 0.85, lines: 1, shrunk: true, lineCount: 1, cut: false })
            rows.push({ tag: language + " wraps rather than shrink below the floor", language: language, room: 0.65, lines: 2, shrunk: undefined, lineCount: 2, cut: false })
            rows.push({ tag: language + " one line only: cut at the floor", language: language, room: 0.65, lines: 1, shrunk: true, lineCount: 1, cut: true })
            rows.push({ tag: language + " beyond its lines: cut", language: language, room: 0.3, lines: 2, shrunk: true, lineCount: 2, cut: true })
        }
        return rows
    }
    function test_fits_before_it_is_cut(data) {
        natural.text = texts[data.language]
        const line = createTemporaryObject(fitted, root, {
            text: texts[data.language], width: Math.round(natural.advanceWidth * data.room), lines: data.lines })
        compare(line.truncated, data.cut)
        compare(line.lineCount, data.lineCount)
        if (data.shrunk !== undefined)
            compare(line.fontInfo.pixelSize < 13, data.shrunk)
        verify(line.fontInfo.pixelSize >= 10, "below the floor: " + line.fontInfo.pixelSize)
        if (!data.cut) {
            verify(line.contentWidth <= line.width, line.contentWidth + " in " + line.width)
            if (line.wraps)
                verify(line.contentHeight <= line.height + 0.5, line.contentHeight + " in " + line.height)
        }
        const heard = VnTest.accessible(line)
        compare(heard.role, Accessible.StaticText)
        compare(heard.name, texts[data.language])
    }

    // A text that changes goes back to the full size and one line.
    function test_shorter_text_returns_to_the_full_size() {
        natural.text = texts.en
        const line = createTemporaryObject(fitted, root, {
            text: texts.en, width: Math.round(natural.advanceWidth * 0.65), lines: 2 })
        verify(line.wraps)
        line.text = "Done"
        verify(!line.wraps)
        compare(line.lineCount, 1)
        compare(line.fontInfo.pixelSize, 13)
        compare(line.height, 16)
        compare(VnTest.accessible(line).name, "Done")
    }
}
}
