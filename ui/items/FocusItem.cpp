#include "ui/items/FocusItem.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlProperty>

namespace vn {

namespace {

// Focus from the keyboard or the program shows; the pointer's, or a
// window's coming back, does not.
bool showsFocusFor(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

}  // namespace

bool isActivationKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

FocusItem::FocusItem(QQuickItem* parent) : QQuickItem(parent) { setActiveFocusOnTab(true); }

void FocusItem::setAccessibleRole(int role) {
    if (role == accessibleRole_) return;
    accessibleRole_ = role;
    describeToToolkit();
    emit accessibleRoleChanged();
}

void FocusItem::setAccessibleName(const QString& name) {
    if (name == accessibleName_) return;
    accessibleName_ = name;
    if (isComponentComplete() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    emit accessibleNameChanged();
}

void FocusItem::setAccessibleValue(const QString& value) {
    if (value == accessibleValue_) return;
    accessibleValue_ = value;
    emit accessibleValueChanged();
}

void FocusItem::setShownText(const QString& text) {
    if (text == shownText_) return;
    shownText_ = text;
    emit shownTextChanged();
}

void FocusItem::setCheckable(bool checkable) {
    if (checkable == checkable_) return;
    checkable_ = checkable;
    emit checkableChanged();
}

void FocusItem::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    if (isComponentComplete() && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    emit checkedChanged();
}

void FocusItem::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    emit expandedChanged();
}

void FocusItem::setAccessibleFocus(QQuickItem* node) {
    if (node == accessibleFocus_) return;
    accessibleFocus_ = node;
    emit accessibleFocusChanged();
}

void FocusItem::setAvailable(bool available) {
    if (available == available_) return;
    available_ = available;
    emit availableChanged();
}

void FocusItem::setLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    emit lockedChanged();
}

void FocusItem::componentComplete() {
    QQuickItem::componentComplete();
    describeToToolkit();
}

// The toolkit tells clients of the focus only for an item with an
// `Accessible` object of the role. Name and checked changes are told from
// here, once the control is complete: its first state is no change.
void FocusItem::describeToToolkit() {
    QQmlContext* context = isComponentComplete() && accessibleRole_ != 0 ? qmlContext(this) : nullptr;
    if (context) QQmlProperty(this, QStringLiteral("Accessible.role"), context).write(accessibleRole_);
}

void FocusItem::focusInEvent(QFocusEvent* event) {
    pointerPressed_ = false;
    setFocusReason(event->reason());
    updateVisualFocus();
    QQuickItem::focusInEvent(event);
}

void FocusItem::focusOutEvent(QFocusEvent* event) {
    setFocusReason(event->reason());
    QQuickItem::focusOutEvent(event);
}

// A focus scope (a control with a field inside) hears of no focus event: the
// field takes them. Its focus came from the keyboard or the program unless
// the pointer pressed it.
void FocusItem::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemActiveFocusHasChanged) return;
    if (!data.boolValue) {
        pointerPressed_ = false;
        if (isFocusScope()) setFocusReason(Qt::OtherFocusReason);
    }
    updateVisualFocus();
}

void FocusItem::pointerPressed() {
    pointerPressed_ = true;
    updateVisualFocus();
}

void FocusItem::updateVisualFocus() {
    const bool shown = hasActiveFocus() && !pointerPressed_ && showsFocusFor(focusReason_);
    if (shown == visualFocus_) return;
    visualFocus_ = shown;
    emit visualFocusChanged();
}

// Acts on the press, as the pointer acts on its click; the repeats of a held
// key are taken without acting again, so one press is one click. Activation
// stays in the base, where Qt keeps it in its button class: the window's
// buttons (ButtonBase, StepButton, a modifier tag, a language row) share no
// base but this one. A control that connects nothing to `keyActivated` (a
// tick box, a drop-down, a number field) takes none of these keys here, so a
// Return it has no use for still reaches its page.
bool FocusItem::activatesByKey(const QKeyEvent& event) const {
    return isActivationKey(event) && isSignalConnected(QMetaMethod::fromSignal(&FocusItem::keyActivated));
}

void FocusItem::keyPressEvent(QKeyEvent* event) {
    if (!activatesByKey(*event)) {
        QQuickItem::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) emit keyActivated();
}

void FocusItem::keyReleaseEvent(QKeyEvent* event) {
    if (activatesByKey(*event))
        event->accept();
    else
        QQuickItem::keyReleaseEvent(event);
}

void FocusItem::setFocusReason(Qt::FocusReason reason) {
    if (reason == focusReason_) return;
    focusReason_ = reason;
    emit focusReasonChanged();
}

}  // namespace vn
