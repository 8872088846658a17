#pragma once
// What assistive clients see of the window's buttons, check boxes, combo box
// and texts. Qt 6.4's own interface for Qt Quick items reports no disabled
// state, no expandable/expanded state and no value, lists a button's press
// action twice and offers every focusable node a focus action, so the window
// describes these items itself.
//
// Every item with an `Accessible` attached object gets our interface, and so
// does the window; only items whose role is Button, CheckBox, ComboBox, SpinBox,
// RadioButton, ListItem (a drop-down's entry), PopupMenu and MenuItem (the
// language menu), StaticText or Notification (the announcer) and that are neither ignored
// nor hidden appear in the tree, every other item is transparent. The role
// is the item's own `accessibleRole` where it declares
// one (a Qt Quick control resets its attached role), else the attached role.
// The attached object gives the name, description, checkable and checked;
// the item gives enabled (and `available`, where a button declares it, and `locked`, read when asked
// and never reported as it changes), focus and Tab focus. A combo box of our own
// declares `accessibleValue` (string) and `accessibleExpanded` (bool); the toolkit's ComboBox is read from its shown
// text and its popup, the toolkit's SpinBox gives its number, range and step (value interface). A radio button reports
// checkable and checked (Qt 6.4's bridge drops checkable on a push button, and a screen reader speaks no push button's
// checked state). Actions: a button, radio button or menu item presses (Accessible.pressAction), a check box toggles
// (Accessible.toggleAction), a combo box presses and expands (both
// Accessible.pressAction), a spin box steps up and down, a drop-down's entry
// is chosen by its press; texts have none, nor has a list item that cannot be
// clicked (a result row, focusable so that Tab reaches it, and named by its
// texts unless it names itself).
#include <QObject>

class QQuickItem;

namespace vn {

// Installs the interface factory; call once before the window is built, so
// no item has been described by the toolkit's own interface yet.
void install_accessible_items();  // NOLINT(readability-identifier-naming): in the style of the logic that calls it

// Whether assistive clients see the item as a control (a button, check box,
// radio button, combo box, spin box, list entry or menu item): what the keyboard focus may rest on.
bool is_accessible_control(QQuickItem* item);  // NOLINT(readability-identifier-naming): as above

// The `Accessible` attached object that describes `item`, or null when the
// item declares no role of its own.
QObject* accessible_attached(QObject* item);  // NOLINT(readability-identifier-naming): as above

// Set on the item that holds a list's rows (ui/ListGrid.h): its cells are
// focusable by the list's arrows, though only one of them is a Tab stop.
inline constexpr char kListGridProperty[] = "listGrid";

// The list object whose rows hold `item`, if any.
QObject* list_grid_of(const QQuickItem* item);  // NOLINT(readability-identifier-naming): as above

// Tells assistive clients when an item's enabled or expanded state or its
// value changes (the toolkit reports name and checked changes itself).
class AccessibleStateNotifier : public QObject {
    Q_OBJECT
public:
    explicit AccessibleStateNotifier(QQuickItem* item);
public slots:
    void enabledChanged();
    void expandedChanged();
    void valueChanged();

signals:
    // A combo box's new value: Orca reads no value change of a combo box, so
    // the announcer speaks it while the box has the focus.
    void comboValueChanged(const QString& value);

private:
    QQuickItem* item_;
    // Told again as unavailable under the focus, and not yet as available.
    bool toldUnavailable_ = false;
};

}  // namespace vn
