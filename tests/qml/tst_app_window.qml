import QtQuick
import QtTest
import Vornacle

TestCase {
    name: "AppWindowContract"

    function test_defaults() {
        compare(AppWindow.checkState, CheckState.idle)
        compare(AppWindow.language, "zh")
        compare(AppWindow.actionEnabled, true)
        compare(AppWindow.waitMs, 100)
        compare(AppWindow.pageHeight, 420)
        compare(String(AppWindow.statusColor), "#c9342a")
    }
}
