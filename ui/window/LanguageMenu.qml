import QtQuick
import QtQuick.Templates as T
import Vornacle

// The popup under the language button listing the three languages. A new one
// is made for each opening and destroyed when it closes.
T.Popup {
    id: menu

    property var names: []
    property int currentIndex
    property int highlight
    readonly property alias focusScope: scope

    // The menu's focus scope gained or lost the keyboard focus.
    signal scopeFocusChanged(bool hasFocus)
    signal rowClicked(int index)
    signal rowActivated(int index)

    x: 0
    y: 35
    width: Theme.languageButtonWidth
    height: 104
    padding: 0
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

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

        Repeater {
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
