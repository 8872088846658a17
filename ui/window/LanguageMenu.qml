import QtQuick
import QtQuick.Templates as T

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
    width: 112
    height: 104
    padding: 0
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    background: Rectangle {
        color: "#F8FAFB"
        border.width: 1
        border.color: "#B8C2C7"
        radius: 8
    }

    contentItem: FocusScope {
        id: scope
        width: 112
        height: 104
        onActiveFocusChanged: menu.scopeFocusChanged(activeFocus)

        Repeater {
            model: menu.names
            LanguageMenuRow {
                required property string modelData
                label: modelData
                currentIndex: menu.currentIndex
                highlight: menu.highlight
                onClicked: menu.rowClicked(index)
                onActivated: menu.rowActivated(index)
            }
        }
    }
}
