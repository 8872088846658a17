#include "ui/access/AccessibleItem.h"

#include <algorithm>
#include <utility>

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

#include "ui/items/FocusItem.h"
#include "ui/items/NumberItem.h"

namespace vn {

namespace {

const QString kExpandAction = QStringLiteral("Expand");

// What the interface adds for the bridge it serves (set once, before any node is read).
BridgeRules g_rules = bridge_rules(platform::kAccessibilityBridge);

// Set on the item that holds a list's rows: the names inside them are told as
// a control takes the focus, not as they change.
const char kNamedOnFocusProperty[] = "namedOnFocus";

// The item's `Accessible` attached object: the toolkit makes it a child of the item.
QObject* attachedOf(QObject* item) {
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}

// One of the window's controls that describes itself (ui/items/FocusItem.h).
FocusItem* controlOf(QObject* item) {
    auto* control = qobject_cast<FocusItem*>(item);
    return control && control->accessibleRole() != QAccessible::NoRole ? control : nullptr;
}

// The role an item announces: a control's own, else the attached role (a text, a list row).
QAccessible::Role roleOf(QObject* item, QObject* attached) {
    if (FocusItem* control = controlOf(item)) return QAccessible::Role(control->accessibleRole());
    return attached ? QAccessible::Role(attached->property("role").toInt()) : QAccessible::NoRole;
}

// Whether assistive clients see the item: only these roles, and never an
// ignored or hidden item. Every other item is transparent: its own nodes take its place.
bool isNode(QQuickItem* item) {
    // A hidden page's controls are not there for anyone: listed, their
    // actions would still reach them.
    if (!item->isVisible()) return false;
    QObject* attached = attachedOf(item);
    if (!controlOf(item) && (!attached || attached->property("ignored").toBool())) return false;
    const QAccessible::Role role = roleOf(item, attached);
    // A scroll bar is there while it has content to move.
    if (role == QAccessible::ScrollBar) {
        auto* bar = qobject_cast<NumberItem*>(item);
        return bar && bar->to() > bar->from();
    }
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
           role == QAccessible::ComboBox || role == QAccessible::SpinBox || role == QAccessible::ListItem ||
           role == QAccessible::List || role == QAccessible::PopupMenu || role == QAccessible::MenuItem ||
           role == QAccessible::StaticText || role == QAccessible::Notification;
}

// A node the control hands the reader's focus to, if any (ui/items/FocusItem.h).
QQuickItem* handedFocusOf(QQuickItem* item) {
    FocusItem* control = controlOf(item);
    QQuickItem* node = control ? control->accessibleFocus() : nullptr;
    return node && isNode(node) ? node : nullptr;
}

// The node that stands for the item holding the keyboard focus: the item
// itself or the node around it (a control's inner text field, the key
// capture inside the main action button), or the node that item hands the
// reader's focus to (an open list's highlighted entry).
QQuickItem* focusedNodeOf(const QQuickWindow* window) {
    for (QQuickItem* item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem())
        if (isNode(item)) {
            QQuickItem* handed = handedFocusOf(item);
            return handed ? handed : item;
        }
    return nullptr;
}

// The nodes inside an item: each child that is a node, else the nodes inside it.
void collectNodes(QQuickItem* parent, QList<QQuickItem*>& out) {
    for (QQuickItem* c : parent->childItems()) {
        if (isNode(c))
            out << c;
        else
            collectNodes(c, out);
    }
}

QList<QQuickItem*> nodesIn(QQuickItem* parent) {
    QList<QQuickItem*> out;
    if (!parent) return out;
    collectNodes(parent, out);
    // A list's entries in the order shown, whatever order the view built them
    // in: a reader tells an entry's position by its index.
    if (roleOf(parent, attachedOf(parent)) == QAccessible::List) {
        QList<std::pair<qreal, QQuickItem*>> placed;
        for (QQuickItem* node : out) placed.append({node->mapToItem(parent, QPointF()).y(), node});
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (qsizetype i = 0; i < placed.size(); ++i) out[i] = placed.at(i).second;
    }
    return out;
}

QAccessibleInterface* childOf(const QList<QQuickItem*>& nodes, int index) {
    return index >= 0 && index < nodes.size() ? QAccessible::queryAccessibleInterface(nodes.at(index)) : nullptr;
}

int indexIn(const QList<QQuickItem*>& nodes, const QAccessibleInterface* child) {
    return child ? int(nodes.indexOf(qobject_cast<QQuickItem*>(child->object()))) : -1;
}

QAccessibleInterface* nodeAt(const QList<QQuickItem*>& nodes, int x, int y) {
    for (QQuickItem* node : nodes) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(node);
        if (iface && iface->rect().contains(x, y)) return iface;
    }
    return nullptr;
}

// The window: its children are the nodes of its items, popups included.
class AccessibleWindow : public QAccessibleObject {
public:
    explicit AccessibleWindow(QQuickWindow* window) : QAccessibleObject(window) {}
    QQuickWindow* quick() const { return static_cast<QQuickWindow*>(object()); }

    QWindow* window() const override { return quick(); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? quick()->title() : QString(); }
    QRect rect() const override { return quick()->geometry(); }
    QAccessible::State state() const override {
        QAccessible::State st;
        if (quick() == QGuiApplication::focusWindow()) st.active = true;
        if (!quick()->isVisible()) st.invisible = true;
        return st;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    int childCount() const override { return int(nodesIn(quick()->contentItem()).size()); }
    QAccessibleInterface* child(int index) const override { return childOf(nodesIn(quick()->contentItem()), index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return indexIn(nodesIn(quick()->contentItem()), child);
    }
    QAccessibleInterface* childAt(int x, int y) const override { return nodeAt(nodesIn(quick()->contentItem()), x, y); }
    // The node that holds the keyboard focus, or the one around the focused item.
    QAccessibleInterface* focusChild() const override {
        QQuickItem* node = focusedNodeOf(quick());
        return node ? QAccessible::queryAccessibleInterface(node) : nullptr;
    }
};

class AccessibleItem : public QAccessibleObject,
                       public QAccessibleActionInterface,
                       public QAccessibleTextInterface,
                       public QAccessibleValueInterface {
public:
    explicit AccessibleItem(QQuickItem* item) : QAccessibleObject(item) {
        if (!item->findChild<AccessibleStateNotifier*>(QString(), Qt::FindDirectChildrenOnly))
            new AccessibleStateNotifier(item);
    }

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    // Looked up each time: the attached object that describes the item may be made after this interface.
    QObject* attached() const { return attachedOf(item()); }
    QWindow* window() const override { return item()->window(); }

    // What the item is; role() is what the bridge is told it is.
    QAccessible::Role kind() const { return roleOf(item(), attached()); }
    QAccessible::Role role() const override {
        const QAccessible::Role k = kind();
        return g_rules.listItemAsText && k == QAccessible::ListItem ? QAccessible::StaticText : k;
    }

    QString text(QAccessible::Text t) const override {
        FocusItem* control = controlOf(item());
        QObject* a = attached();
        switch (t) {
        case QAccessible::Name: {
            const QString name = control ? control->accessibleName() : a ? a->property("name").toString() : QString();
            return name.isEmpty() && kind() == QAccessible::ListItem ? textsInside() : name;
        }
        case QAccessible::Description: return a ? a->property("description").toString() : QString();
        case QAccessible::Value: return control ? control->accessibleValue() : QString();
        default: return {};
        }
    }

    // A result row is read as the texts it shows, in order.
    QString textsInside() const {
        QStringList texts;
        for (QQuickItem* node : nodesIn(item())) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(node);
            if (iface && iface->role() == QAccessible::StaticText) texts << iface->text(QAccessible::Name);
        }
        return texts.join(QLatin1Char(' '));
    }

    QAccessible::State state() const override {
        QAccessible::State st;
        QQuickItem* it = item();
        const QQuickWindow* w = it->window();
        if (!w || !w->isVisible() || !it->isVisible() || qFuzzyIsNull(it->opacity())) st.invisible = true;
        // A button that keeps the focus while it cannot act reads disabled.
        FocusItem* control = controlOf(it);
        st.disabled = !it->isEnabled() || (control && (!control->available() || control->locked()));
        const QAccessible::Role r = kind();
        // A menu or a list holds the focused row; only the row reports the focus.
        // A scroll bar is moved by the pointer, the wheel and clients, never focused.
        if (r == QAccessible::StaticText || r == QAccessible::Notification || r == QAccessible::PopupMenu ||
            r == QAccessible::List || r == QAccessible::ScrollBar)
            return st;
        // A list's cells are reached by its arrows, though only one is a Tab stop.
        // A menu's rows take the keyboard focus by its arrows: for a bridge that
        // moves the keyboard focus with the reader's cursor, they take it from there too.
        st.focusable = it->activeFocusOnTab() || it->hasActiveFocus() || list_grid_of(it) ||
                       (g_rules.focusUnlisted && r == QAccessible::MenuItem);
        st.focused = (it->hasActiveFocus() && !handedFocusOf(it)) || (w && focusedNodeOf(w) == it);
        st.checkable = r == QAccessible::CheckBox || r == QAccessible::RadioButton || (control && control->checkable());
        st.checked = st.checkable && control && control->checked();
        if (r == QAccessible::ComboBox) {
            st.expandable = true;
            st.hasPopup = true;
            st.expanded = control && control->expanded();
            st.collapsed = !st.expanded;
        }
        return st;
    }

    QRect rect() const override {
        QQuickItem* it = item();
        if (!it->window()) return {};
        const QPoint topLeft = it->window()->mapToGlobal(it->mapToScene(QPointF(0, 0)).toPoint());
        return QRect(topLeft, QSize(qRound(it->width()), qRound(it->height())));
    }

    // The nearest accessible ancestor, or the window.
    QAccessibleInterface* parent() const override {
        QQuickWindow* w = item()->window();
        QQuickItem* content = w ? w->contentItem() : nullptr;
        for (QQuickItem* p = item()->parentItem(); p && p != content; p = p->parentItem())
            if (isNode(p)) return QAccessible::queryAccessibleInterface(p);
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }

    int childCount() const override { return int(nodesIn(item()).size()); }
    QAccessibleInterface* child(int index) const override { return childOf(nodesIn(item()), index); }
    int indexOfChild(const QAccessibleInterface* child) const override { return indexIn(nodesIn(item()), child); }
    QAccessibleInterface* childAt(int x, int y) const override { return nodeAt(nodesIn(item()), x, y); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface &&
            (!actionNames().isEmpty() || (g_rules.focusUnlisted && state().focusable)))
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TextInterface && (kind() == QAccessible::StaticText || shows()))
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ValueInterface && (number() || choiceValue()))
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    // ---- Actions: exactly the ones the control offers, each once.
    QStringList actionNames() const override {
        switch (kind()) {
        case QAccessible::Button:
        case QAccessible::MenuItem: return {pressAction()};
        case QAccessible::RadioButton: return {g_rules.radioToggles ? toggleAction() : pressAction()};
        // A drop-down's entry is chosen by a press; a result row only reads out.
        case QAccessible::ListItem: return controlOf(item()) ? QStringList{pressAction()} : QStringList{};
        case QAccessible::CheckBox: return {toggleAction()};
        case QAccessible::ComboBox: return {pressAction(), kExpandAction};
        case QAccessible::SpinBox: return number() ? QStringList{increaseAction(), decreaseAction()} : QStringList{};
        default: return {};
        }
    }
    // The control decides; a disabled one ignores its actions.
    void doAction(const QString& name) override {
        if (name == setFocusAction() && g_rules.focusUnlisted) {
            takeFocus();
            return;
        }
        FocusItem* control = controlOf(item());
        if (!control || !actionNames().contains(name)) return;
        if (NumberItem* field = number())
            field->step(name == increaseAction() ? 1 : -1);
        else if (name == toggleAction() && kind() != QAccessible::RadioButton)
            emit control->toggleAction();
        else
            emit control->pressAction();
    }
    // The keyboard focus comes only to a node the keyboard itself could reach.
    void takeFocus() {
        if (state().focusable && !item()->hasActiveFocus()) item()->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QString localizedActionName(const QString& name) const override {
        return name == kExpandAction ? name : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == kExpandAction ? QStringLiteral("Opens the list of choices")
                                     : QAccessibleActionInterface::localizedActionDescription(name);
    }

    // ---- Value: a number field's or a scroll bar's; for a bridge that
    // reads a combo box's choice only as a value, a combo box's too. A number
    // set here is the user's own, offered to the field's owner as a typed one is.
    NumberItem* number() const { return qobject_cast<NumberItem*>(controlOf(item())); }
    bool choiceValue() const { return g_rules.comboValue && kind() == QAccessible::ComboBox; }
    // A scroll bar told from 0 to 1: how far down, whatever the content's length.
    bool asFraction() const { return g_rules.valueAsShown && kind() == QAccessible::ScrollBar; }
    double span() const { return qMax(1, number()->to() - number()->from()); }
    QVariant currentValue() const override {
        if (!number()) return controlOf(item())->accessibleValue();
        if (asFraction()) return (number()->value() - number()->from()) / span();
        if (g_rules.valueAsShown && kind() == QAccessible::SpinBox) return controlOf(item())->shownText();
        return number()->value();
    }
    QVariant maximumValue() const override {
        return !number() ? QVariant() : asFraction() ? QVariant(1.0) : QVariant(number()->to());
    }
    QVariant minimumValue() const override {
        return !number() ? QVariant() : asFraction() ? QVariant(0.0) : QVariant(number()->from());
    }
    QVariant minimumStepSize() const override {
        return !number() ? QVariant() : asFraction() ? QVariant(number()->stepSize() / span()) : number()->stepSize();
    }
    void setCurrentValue(const QVariant& value) override {
        if (!number()) return;
        if (asFraction() && value.canConvert<double>())
            number()->offer(number()->from() + qRound(value.toDouble() * span()));
        else if (!asFraction() && value.canConvert<int>())
            number()->offer(value.toInt());
    }

    // ---- Text: a text's label, or what a combo box or spin box shows, its
    // typing included. Read-only, no selection. Each character takes an equal
    // share of the node's box: a reviewing reader places the text on its line.
    bool shows() const { return kind() == QAccessible::ComboBox || kind() == QAccessible::SpinBox; }
    QString content() const {
        FocusItem* control = controlOf(item());
        return control && shows() ? control->shownText() : text(QAccessible::Name);
    }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString all = content();
        if (end < 0 || end > all.size()) end = int(all.size());
        start = qBound(0, start, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(content().size()); }
    QRect characterRect(int offset) const override {
        const int count = characterCount();
        if (offset < 0 || offset >= count) return {};
        const QRect box = rect();
        const int left = box.left() + box.width() * offset / count;
        return {left, box.top(), box.left() + box.width() * (offset + 1) / count - left, box.height()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QRect box = rect();
        const int count = characterCount();
        if (!box.contains(point) || count == 0) return -1;
        return qMin(count - 1, (point.x() - box.left()) * count / qMax(1, box.width()));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = qMax(offset, 0);
        return {};
    }
};

// Claims every window and every item with an `Accessible` attached object,
// whatever its role when asked: the toolkit asks once, as the attached object
// is made, before the item's role is set, and keeps the answer.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* window = qobject_cast<QQuickWindow*>(object)) return new AccessibleWindow(window);
    auto* item = qobject_cast<QQuickItem*>(object);
    return item && (attachedOf(item) || qobject_cast<FocusItem*>(item)) ? new AccessibleItem(item) : nullptr;
}

// What changed on an item that clients cannot see (a label inside a button, a
// hidden or destroyed control) means nothing to them, and a screen reader
// that receives more than a few dozen events at once drops the rest, the
// announcer's among them: a page change that enables ten controls already
// sends some forty. Only changes of nodes go out; the toolkit's structural
// events (created, destroyed, focus, and a node shown or hidden outside a
// list's rows) pass as they are. A
// description is read with its control: its change goes out while the control
// has the focus, and again as the control takes it, so the steps renumbered
// below a deleted one do not each tell of it at once. So are the names inside
// a list's rows, which a change of language renames all at once.
bool inListRow(const QQuickItem* item) {
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->property(kNamedOnFocusProperty).toBool()) return true;
    return false;
}

bool meaningless(QAccessibleEvent* event) {
    // An item outside the window (a row taken out of a list, or one built
    // before it is placed) is found by no client. A list's rows come and go
    // with their page and with a plan loaded or cleared at once: shown or
    // hidden row by row, a long list would be more than a reader keeps. A
    // reader finds rows as it walks the list, and hears a row as it takes
    // the focus.
    auto* item = qobject_cast<QQuickItem*>(event->object());
    if (!item) return false;
    if (event->type() == QAccessible::ObjectShow || event->type() == QAccessible::ObjectHide)
        return !item->window() || inListRow(item);
    switch (event->type()) {
    case QAccessible::StateChanged:
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::ValueChanged: break;
    default: return false;
    }
    if (!item->window() || !isNode(item)) return true;
    const bool focused = focusedNodeOf(item->window()) == item;
    if (event->type() == QAccessible::NameChanged) return !focused && inListRow(item);
    return event->type() == QAccessible::DescriptionChanged && !focused;
}

void forwardUpdate(QAccessibleEvent* event);

void send(QAccessibleEvent* event) {
    // The platform hears of an event only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(forwardUpdate);
}

void forwardUpdate(QAccessibleEvent* event) {
    if (meaningless(event)) return;
    // A reader that kept the control's description from before reads the one it has now.
    auto* item = qobject_cast<QQuickItem*>(event->object());
    QObject* attached = item && event->type() == QAccessible::Focus ? attachedOf(item) : nullptr;
    if (attached && inListRow(item)) {
        QAccessibleEvent named(item, QAccessible::NameChanged);
        send(&named);
    }
    if (attached && !attached->property("description").toString().isEmpty()) {
        QAccessibleEvent described(item, QAccessible::DescriptionChanged);
        send(&described);
    }
    send(event);
}

void sendState(QQuickItem* item, void (*mark)(QAccessible::State&)) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    mark(changed);
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

// A reader presents the control it is on only once: the focused control is
// told again as a node of its own, which takes the focus anew.
void tellAgainAsNew(QQuickItem* item, QAccessibleInterface* iface) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    QAccessibleEvent focus(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

}  // namespace

bool is_accessible_control(QQuickItem* item) {
    if (!item || !isNode(item)) return false;
    switch (roleOf(item, attachedOf(item))) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::ListItem:
    case QAccessible::MenuItem: return true;
    default: return false;
    }
}

QObject* list_grid_of(const QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        const QVariant grid = item->property(kListGridProperty);
        if (grid.isValid()) return grid.value<QObject*>();
    }
    return nullptr;
}

QObject* accessible_attached(QObject* item) {
    QObject* attached = attachedOf(item);
    return attached && roleOf(item, attached) != QAccessible::NoRole ? attached : nullptr;
}

BridgeRules bridge_rules(platform::AccessibilityBridge bridge) {
    if (bridge == platform::AccessibilityBridge::AtSpi) return {};
    return {
        .listItemAsText = true, .comboValue = true, .radioToggles = true, .focusUnlisted = true, .valueAsShown = true};
}

void set_accessible_bridge(platform::AccessibilityBridge bridge) { g_rules = bridge_rules(bridge); }

void tell_refused(QQuickItem* item) {
    if (!QAccessible::isActive() || !item->hasActiveFocus()) return;
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item)) tellAgainAsNew(item, iface);
}

void install_accessible_items() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
    QAccessible::installUpdateHandler(forwardUpdate);
}

AccessibleStateNotifier::AccessibleStateNotifier(QQuickItem* item) : QObject(item), item_(item) {
    connect(item, &QQuickItem::enabledChanged, this, &AccessibleStateNotifier::enabledChanged);
    auto* control = qobject_cast<FocusItem*>(item);
    if (!control) return;
    connect(control, &FocusItem::availableChanged, this, &AccessibleStateNotifier::enabledChanged);
    connect(control, &FocusItem::expandedChanged, this, &AccessibleStateNotifier::expandedChanged);
    connect(control, &FocusItem::accessibleFocusChanged, this, &AccessibleStateNotifier::accessibleFocusChanged);
    connect(control, &FocusItem::accessibleValueChanged, this, &AccessibleStateNotifier::valueChanged);
    shownText_ = control->shownText();
    connect(control, &FocusItem::shownTextChanged, this, &AccessibleStateNotifier::shownTextChanged);
    if (auto* number = qobject_cast<NumberItem*>(control))
        connect(number, &NumberItem::valueShownAgain, this, &AccessibleStateNotifier::valueShownAgain);
}

void AccessibleStateNotifier::enabledChanged() {
    sendState(item_, [](QAccessible::State& s) { s.disabled = true; });
    // A reader tells a control's availability only as the focus comes to it,
    // and never presents the control it is on twice in a row: one that becomes
    // unavailable under the focus (and keeps it to answer with its refusal)
    // is told again as a node of its own, which takes the focus anew. So is
    // one that can act again: a reader that is behind reads the first telling
    // with the control's later name, and would leave it heard as unavailable.
    if (!QAccessible::isActive() || !item_->hasActiveFocus()) {
        toldUnavailable_ = false;
        return;
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item_);
    if (!iface) return;
    const bool unavailable = iface->state().disabled;
    if (unavailable == toldUnavailable_) return;
    toldUnavailable_ = unavailable;
    tellAgainAsNew(item_, iface);
}

void AccessibleStateNotifier::valueChanged() {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item_);
    if (!iface) return;
    // Chosen in its open list, the value is heard as the reader comes back to the box.
    if (iface->role() == QAccessible::ComboBox && !handedFocusOf(item_))
        emit comboValueChanged(iface->text(QAccessible::Value));
    auto* number = qobject_cast<NumberItem*>(item_);
    QAccessibleValueChangeEvent event(item_,
                                      number ? QVariant(number->value()) : QVariant(iface->text(QAccessible::Value)));
    QAccessible::updateAccessibility(&event);
}

// A reader follows typing by what was taken out and put in, told as one
// change: the text from the first character that differs to the last.
void AccessibleStateNotifier::shownTextChanged() {
    const QString before = std::exchange(shownText_, static_cast<FocusItem*>(item_)->shownText());
    if (!QAccessible::isActive()) return;
    const QString& after = shownText_;
    qsizetype start = 0;
    while (start < before.size() && start < after.size() && before.at(start) == after.at(start)) ++start;
    qsizetype end = 0;
    while (end < before.size() - start && end < after.size() - start &&
           before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end))
        ++end;
    const QString removed = before.mid(start, before.size() - start - end);
    const QString inserted = after.mid(start, after.size() - start - end);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(item_, int(start), inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(item_, int(start), removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(item_, int(start), removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

// A number refused as the user returned it leaves the value as it was, and a
// reader tells no value equal to the one it last spoke: the field under the
// focus is told again as a node of its own, with the value it shows again.
void AccessibleStateNotifier::valueShownAgain() {
    if (!QAccessible::isActive() || !item_->hasActiveFocus()) {
        valueChanged();
        return;
    }
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item_)) tellAgainAsNew(item_, iface);
}

// Qt tells clients of the keyboard focus only: the reader's moves within the
// control, and back to it, are told here.
void AccessibleStateNotifier::accessibleFocusChanged() {
    if (!QAccessible::isActive() || !item_->hasActiveFocus()) return;
    QQuickItem* handed = handedFocusOf(item_);
    QAccessibleEvent focus(handed ? handed : item_, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void AccessibleStateNotifier::expandedChanged() {
    sendState(item_, [](QAccessible::State& s) {
        s.expanded = true;
        s.collapsed = true;
    });
}

}  // namespace vn
