import QtQuick
import Vornacle

// The focus scope that hosts a panel covering the page (the usage guide, the
// app selection panel). It is no Tab stop of its own: Tab goes through its
// controls in order instead of back to the one focused last. The window's
// focus keeping (ui/items/FocusKeeper.h) gives the focus back to the panel's opener
// when the panel closes.
FocusScope {
    id: scope

    readonly property bool focusPanel: true

    // The focus to `first`, or else the panel's first control; shown as
    // keyboard focus only when the keyboard opened the panel.
    function focusFirstControl(byKeyboard, first) {
        scope.forceActiveFocus(Toolkit.OtherFocusReason)
        const target = first ? first : scope.nextItemInFocusChain(true)
        let inside = target
        while (inside && inside !== scope)
            inside = inside.parent
        if (target && inside === scope)
            target.forceActiveFocus(byKeyboard ? Toolkit.TabFocusReason : Toolkit.MouseFocusReason)
    }
}
