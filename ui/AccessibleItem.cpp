#include "ui/AccessibleItem.h"

#include <QAccessible>
#include <QDebug>
#include <QAccessibleObject>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace vn {

namespace {

const QString kExpandAction = QStringLiteral("Expand");
const char kValueProperty[] = "accessibleValue";
const char kExpandedProperty[] = "accessibleExpanded";

// The item's `Accessible` attached object: the toolkit makes it a child of the item.
QObject* attachedOf(QObject* item) {
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}

bool describedHere(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::ComboBox ||
           role == QAccessible::StaticText;
}

class AccessibleItem : public QAccessibleObject,
                       public QAccessibleActionInterface,
                       public QAccessibleTextInterface {
public:
    AccessibleItem(QQuickItem* item, QObject* attached) : QAccessibleObject(item), m_attached(attached) {
        new AccessibleStateNotifier(item);
    }

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    bool isValid() const override { return QAccessibleObject::isValid() && m_attached; }
    QWindow* window() const override { return item()->window(); }

    QAccessible::Role role() const override {
        return m_attached ? QAccessible::Role(m_attached->property("role").toInt()) : QAccessible::NoRole;
    }

    QString text(QAccessible::Text t) const override {
        if (!m_attached) return {};
        switch (t) {
        case QAccessible::Name: return m_attached->property("name").toString();
        case QAccessible::Description: return m_attached->property("description").toString();
        case QAccessible::Value: return item()->property(kValueProperty).toString();
        default: return {};
        }
    }

    QAccessible::State state() const override {
        QAccessible::State st;
        QQuickItem* it = item();
        const QQuickWindow* w = it->window();
        if (!w || !w->isVisible() || !it->isVisible() || qFuzzyIsNull(it->opacity())) st.invisible = true;
        st.disabled = !it->isEnabled();
        const QAccessible::Role r = role();
        if (r == QAccessible::StaticText) return st;
        st.focusable = it->activeFocusOnTab() || it->hasActiveFocus();
        st.focused = it->hasActiveFocus();
        st.checkable = r == QAccessible::CheckBox || m_attached->property("checkable").toBool();
        st.checked = st.checkable && m_attached->property("checked").toBool();
        if (r == QAccessible::ComboBox) {
            st.expandable = true;
            st.hasPopup = true;
            st.expanded = it->property(kExpandedProperty).toBool();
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
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p)) return iface;
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QQuickItem*> list = children();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(children().indexOf(qobject_cast<QQuickItem*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QQuickItem* c : children()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c);
            if (iface && iface->rect().contains(x, y)) return iface;
        }
        return nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && !actionNames().isEmpty())
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TextInterface && (role() == QAccessible::StaticText || role() == QAccessible::ComboBox))
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    // ---- Actions: exactly the ones the control offers, each once.
    QStringList actionNames() const override {
        switch (role()) {
        case QAccessible::Button: return {pressAction()};
        case QAccessible::CheckBox: return {toggleAction()};
        case QAccessible::ComboBox: return {pressAction(), kExpandAction};
        default: return {};
        }
    }
    void doAction(const QString& name) override {
        if (!m_attached || !actionNames().contains(name)) return;
        // The QML handlers decide; a disabled control ignores its actions there.
        const char* signal = name == toggleAction() ? "toggleAction" : "pressAction";
        QMetaObject::invokeMethod(m_attached, signal);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QString localizedActionName(const QString& name) const override {
        return name == kExpandAction ? name : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == kExpandAction ? QStringLiteral("Opens the list of choices")
                                     : QAccessibleActionInterface::localizedActionDescription(name);
    }

    // ---- Text: a text's label, or a combo box's value. Read-only, no selection.
    QString content() const {
        return role() == QAccessible::ComboBox ? text(QAccessible::Value) : text(QAccessible::Name);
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
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = qMax(offset, 0);
        return {};
    }

private:
    // The accessible items inside this one: each child that is accessible,
    // else the accessible items inside it.
    QList<QQuickItem*> children() const {
        QList<QQuickItem*> out;
        collect(item(), out);
        return out;
    }
    static void collect(QQuickItem* parent, QList<QQuickItem*>& out) {
        for (QQuickItem* c : parent->childItems()) {
            if (QAccessible::queryAccessibleInterface(c)) out << c;
            else collect(c, out);
        }
    }

    QPointer<QObject> m_attached;
};

QAccessibleInterface* factory(const QString& cn, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) return nullptr;
    QObject* attached = attachedOf(item);
    if (qEnvironmentVariableIsSet("VN_A11Y_DEBUG")) qWarning() << "factory" << cn << attached << (attached ? attached->property("role") : QVariant()) << item->children();
    if (!attached || attached->property("ignored").toBool()) return nullptr;
    if (!describedHere(QAccessible::Role(attached->property("role").toInt()))) return nullptr;
    return new AccessibleItem(item, attached);
}

void sendState(QQuickItem* item, void (*mark)(QAccessible::State&)) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    mark(changed);
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void install_accessible_items() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

AccessibleStateNotifier::AccessibleStateNotifier(QQuickItem* item) : QObject(item), m_item(item) {
    connect(item, &QQuickItem::enabledChanged, this, &AccessibleStateNotifier::enabledChanged);
    const QMetaObject* meta = item->metaObject();
    const int index = meta->indexOfProperty(kExpandedProperty);
    if (index >= 0 && meta->property(index).hasNotifySignal())
        connect(item, meta->property(index).notifySignal(), this,
                metaObject()->method(metaObject()->indexOfSlot("expandedChanged()")));
}

void AccessibleStateNotifier::enabledChanged() {
    sendState(m_item, [](QAccessible::State& s) { s.disabled = true; });
}

void AccessibleStateNotifier::expandedChanged() {
    sendState(m_item, [](QAccessible::State& s) { s.expanded = true; s.collapsed = true; });
}

}  // namespace vn
