import QtQuick

// A text that a screen reader finds as it shows: static text named by its own
// words, so the name follows every change of the text.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
