import QtQuick
import Vornacle

// A row of ChoiceButtons of which one is chosen: the workspace's tabs, the
// guide's tabs, the mode switch. Left and Right move the focus to the
// neighbouring choice that can act, round at the ends, and choose it by its
// click, as the arrows do in a group of radio buttons. The row draws nothing.
Item {
    id: row

    // The row's buttons, in reading order.
    property list<Item> choices

    // Moves by `step` (-1 or 1) from the focused choice; true when the keys
    // belonged to the row (a choice of it held the focus).
    function move(step: int): bool {
        const count = row.choices.length
        let from = -1
        for (let i = 0; i < count; ++i) {
            if (row.choices[i].activeFocus)
                from = i
        }
        if (from < 0)
            return false
        for (let i = 1; i < count; ++i) {
            const next = row.choices[(from + step * i + count * i) % count]
            if (next.enabled && next.visible && !next.locked) {
                next.forceActiveFocus(step < 0 ? Toolkit.BacktabFocusReason : Toolkit.TabFocusReason)
                next.click()
                break
            }
        }
        return true
    }

    Keys.onPressed: (event) => {
        const step = event.key === Toolkit.Key_Left ? -1 : event.key === Toolkit.Key_Right ? 1 : 0
        if (step !== 0 && (event.modifiers & ~Toolkit.KeypadModifier) === 0)
            event.accepted = move(step)
    }
}
