import QtQuick
import Vornacle

// The filled button of a page's one main action. It takes the focus by Tab
// and by click, and shows its ring as every control does.
ButtonBase {
    id: button

    // A page may keep its main button out of pointer focus.
    property bool focusOnClick: true

    radius: 10
    fillColor: StatusColors.success
    borderWidth: 0
    labelColor: Theme.inkInverse
    opacity: !enabled || !available ? Theme.disabledOpacity : pressed ? 0.78 : hasHover ? 0.9 : 1.0
    ringInset: 3

    onPointerDown: {
        if (focusOnClick)
            forceActiveFocus(Toolkit.MouseFocusReason)
    }
}
