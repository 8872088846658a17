#pragma once
// What assistive clients see of the window's items: Qt 6.4's own interface
// reports no disabled, expanded or value state, lists a button's press twice
// and offers every focusable node a focus action. The window's controls
// (ui/items/FocusItem.h) describe themselves; other items with an `Accessible`
// attached object (texts, list rows), and the window, get this interface too.
// Other roles, ignored and hidden items are transparent. All report name,
// description, enabled and focus; a radio button checkable and checked too
// (Qt 6.4 drops checkable on a push button, and readers skip its checked state).
//   Button       + available, locked (read, never reported)       press
//   RadioButton, MenuItem (language menu)                        press
//   CheckBox     + checkable, checked                            toggle
//   ComboBox     + value, expanded, the text shown               press, expand
//   SpinBox      + value, range, step (ui/items/NumberItem.h), the     step up, down
//                text shown, typing included
//   ScrollBar    + value, range: how far down the content is     none
//                (there only while the content is longer than its area)
//   List         a drop-down's open list, the sent events' and   none
//                the responses' rows
//   ListItem     a drop-down's entry (the reader's focus while
//                highlighted in the open list); a result row (focusable,
//                named by its texts unless it names itself)      press; none
//   StaticText, PopupMenu, Notification (the announcer)          none
// Read through Cocoa's bridge (VoiceOver), a list item reports static text,
// a combo box has a value interface holding its choice, a radio button offers
// toggle, every focusable node takes the focus action, and a number field's
// value is its shown text (BridgeRules below).
#include <QObject>

#include "platform/accessibility.h"

class QQuickItem;

namespace vn {

// What the interface adds for a bridge beyond what AT-SPI reads. Qt 6.4's
// Cocoa bridge (qcocoaaccessibility.mm) gives a list item's name to AXTitle
// while VoiceOver speaks a static text's AXValue, gives a combo box an AXValue
// only through a value interface, turns AXPress on a radio button into the
// toggle action, and asks for the focus action without looking at the list.
struct BridgeRules {
    // A list item reports itself as static text, whose value is its name.
    bool listItemAsText = false;
    // A combo box's value interface holds its shown choice.
    bool comboValue = false;
    // A radio button offers the toggle action in place of press.
    bool radioToggles = false;
    // The focus action is taken though not listed, and every focusable node
    // has an action interface to take it.
    bool focusUnlisted = false;
    // A number field's value is the text it shows, typing included; a scroll
    // bar's is how far down the content is, from 0 to 1.
    bool valueAsShown = false;
};
// NOLINTNEXTLINE(readability-identifier-naming): in the style of the logic that calls it
BridgeRules bridge_rules(platform::AccessibilityBridge bridge);

// The bridge the interface serves: the platform's unless a test reads the
// window through the other.
// NOLINTNEXTLINE(readability-identifier-naming): as above
void set_accessible_bridge(platform::AccessibilityBridge bridge);

// Installs the interface factory; call once before the window is built, so
// no item has been described by the toolkit's own interface yet.
void install_accessible_items();  // NOLINT(readability-identifier-naming): in the style of the logic that calls it

// Whether assistive clients see the item as a control (a button, check box,
// radio button, combo box, spin box, list entry or menu item): what the keyboard focus may rest on.
bool is_accessible_control(QQuickItem* item);  // NOLINT(readability-identifier-naming): as above

// The `Accessible` attached object that describes `item`, or null when the
// item declares no role of its own.
QObject* accessible_attached(QObject* item);  // NOLINT(readability-identifier-naming): as above

// Answers a press on the focused control that cannot act: a reader hears the
// control again as it is, unavailable, in the reader's own words ("grayed").
void tell_refused(QQuickItem* item);  // NOLINT(readability-identifier-naming): as above

// Set on the item that holds a list's rows (ui/items/ListGrid.h): its cells are
// focusable by the list's arrows, though only one of them is a Tab stop.
inline constexpr char kListGridProperty[] = "listGrid";

// The list object whose rows hold `item`, if any.
QObject* list_grid_of(const QQuickItem* item);  // NOLINT(readability-identifier-naming): as above

// Tells assistive clients when an item's enabled or expanded state, its value
// or the text it shows changes, and where a control hands the reader's focus
// (name and checked changes go out through the item's `Accessible` object,
// ui/items/FocusItem.h).
class AccessibleStateNotifier : public QObject {
    Q_OBJECT
public:
    explicit AccessibleStateNotifier(QQuickItem* item);
public slots:
    void enabledChanged();
    void expandedChanged();
    void accessibleFocusChanged();
    void valueChanged();
    void shownTextChanged();
    void valueShownAgain();

signals:
    // A combo box's new value: Orca reads no value change of a combo box, so
    // the announcer speaks it while the box has the focus.
    void comboValueChanged(const QString& value);

private:
    QQuickItem* item_;
    // The control's shown text as last told.
    QString shownText_;
    // Told again as unavailable under the focus, and not yet as available.
    bool toldUnavailable_ = false;
};

}  // namespace vn
