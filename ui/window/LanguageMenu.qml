import QtQuick
import QtQuick.Templates as T
import Vornacle

// The popup under the language button listing the three languages. A new one
// is made for each opening and destroyed when it closes. From the keyboard:
// Up and Down move between the rows, Home and End to the first and the last,
// Space or Return chooses, Escape closes.
T.Popup {
    id: menu

    property var names: []
    // The language button's label, which names the menu for assistive clients.
    property string accessibleLabel
    // The language button showed its keyboard focus when the menu opened and
    // shows it again when the focus comes back (unless the pointer chose a row).
    property bool returnsKeyboardFocus: false
    property int currentIndex
    property int highlight
    readonly property alias focusScope: scope

    // The menu's focus scope gained or lost the keyboard focus.
    signal scopeFocusChanged(bool hasFocus)
    signal rowClicked(int index)
    signal rowActivated(int index)
    // The keyboard moved to another row.
    signal highlightMoved(int index)

    function focusRow(index) {
        const row = rows.itemAt(index) as LanguageMenuRow
        if (row)
            row.focusTarget.forceActiveFocus()
    }
    // One row up or down, round the ends.
    function step(by) {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i) as LanguageMenuRow
            if (row && row.focusTarget.activeFocus) {
                moveTo((i + by + rows.count) % rows.count)
                return
            }
        }
    }
    function moveTo(index) {
        focusRow(index)
        highlightMoved(index)
    }

    x: 0
    y: 35
    width: Theme.languageButtonWidth
    height: 104
    padding: 0
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    // Part of the language button for the window's focus keeping (ui/items/FocusKeeper.h).
    readonly property bool focusPanel: true

    background: Rectangle {
        color: Theme.field
        border.width: 1
        border.color: Theme.cardBorder
        radius: Theme.buttonRadius
    }

    // Built at once (the id makes it so): the window takes the focus scope right after creating the menu.
    contentItem: FocusScope { // qmllint disable deferred-property-id
        id: scope
        width: Theme.languageButtonWidth
        height: 104
        onActiveFocusChanged: menu.scopeFocusChanged(activeFocus)
        // A screen reader tells of the opened menu as it enters it: the toolkit
        // sends no expanded state of the language button.
        Accessible.role: Accessible.PopupMenu
        Accessible.name: menu.accessibleLabel
        Keys.onUpPressed: menu.step(-1)
        Keys.onDownPressed: menu.step(1)
        Keys.onPressed: (event) => {
            if (event.key === Toolkit.Key_Home)
                menu.moveTo(0)
            else if (event.key === Toolkit.Key_End)
                menu.moveTo(rows.count - 1)
            else
                return
            event.accepted = true
        }
        // Tab stays on the rows while the menu is open.
        Keys.onTabPressed: menu.step(1)
        Keys.onBacktabPressed: menu.step(-1)

        Repeater {
            id: rows
            model: menu.names
            LanguageMenuRow {
                required property string modelData
                label: modelData
                currentIndex: menu.currentIndex // qmllint disable unqualified
                highlight: menu.highlight // qmllint disable unqualified
                onClicked: menu.rowClicked(index) // qmllint disable unqualified
                onActivated: menu.rowActivated(index) // qmllint disable unqualified
            }
        }
    }
}
