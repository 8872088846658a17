import QtQuick
import Vornacle

// The strip of stored plans, newest first. Rows share the width like the
// cells of a box layout: each starts at its natural width, extra width is
// shared equally, and a shortfall is taken equally down to each row's minimum.
Item {
    id: strip
    objectName: "recentSequenceList"

    // [minimum, preferred] width of each row, as the rows report them.
    property var wants: []
    readonly property var cells: layout(rows.count, wants, width)

    function report(index, minimum, preferred) {
        const next = wants.slice()
        next[index] = [minimum, preferred]
        wants = next
    }

    function layout(count, wanted, available) {
        const widths = []
        for (let i = 0; i < count; ++i)
            widths.push(wanted[i] ? wanted[i][1] : 0)
        let room = available - 8 * Math.max(0, count - 1)
        if (count > 0) {
            let total = widths.reduce((a, b) => a + b, 0)
            if (total <= room) {
                const each = (room - total) / count
                for (let i = 0; i < count; ++i) widths[i] += each
            } else {
                // Shrink the rows that still can, until the rows fit or none can.
                let free = []
                for (let i = 0; i < count; ++i) free.push(i)
                while (total > room + 0.001 && free.length > 0) {
                    const each = (total - room) / free.length
                    const still = []
                    for (const i of free) {
                        const floor = wanted[i] ? wanted[i][0] : 0
                        const next = Math.max(floor, widths[i] - each)
                        total -= widths[i] - next
                        widths[i] = next
                        if (next > floor) still.push(i)
                    }
                    free = still
                }
            }
        }
        const out = []
        let x = 0
        for (let i = 0; i < count; ++i) {
            out.push({ x: x, width: widths[i] })
            x += widths[i] + 8
        }
        return out
    }

    // One Tab stop; the arrows walk the sequences and a row's two buttons.
    ListGrid { rows: strip }

    Repeater {
        id: rows
        model: AppWindow.historyEntries
        delegate: RecentSequenceRow {
            required property int index
            required property string display
            entryIndex: index
            summary: display
            x: strip.cells[index] ? strip.cells[index].x : 0 // qmllint disable unqualified
            width: strip.cells[index] ? strip.cells[index].width : 0 // qmllint disable unqualified
            onWantsChanged: strip.report(index, minimumWidth, preferredWidth) // qmllint disable unqualified
            Component.onCompleted: strip.report(index, minimumWidth, preferredWidth) // qmllint disable unqualified
        }
    }
}
