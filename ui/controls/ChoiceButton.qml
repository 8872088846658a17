import QtQuick
import Vornacle

// One choice of a ChoiceRow (a tab, a mode). Assistive clients see a radio
// button, checked while the choice is the chosen one: the role under which a
// screen reader speaks that state, which it speaks of no push button or page
// tab. Its face is the form's to choose.
ProgramButton {
    // Whether this is the row's chosen choice.
    property bool chosen: false

    accessibleRole: Accessible.RadioButton
    checkable: true
    checked: chosen
}
