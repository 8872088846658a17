#include "ui/FocusItem.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace vn {

bool isActivationKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

FocusItem::FocusItem(QQuickItem* parent) : QQuickItem(parent) { setActiveFocusOnTab(true); }

void FocusItem::focusInEvent(QFocusEvent* event) {
    setFocusReason(event->reason());
    QQuickItem::focusInEvent(event);
}

void FocusItem::focusOutEvent(QFocusEvent* event) {
    setFocusReason(event->reason());
    QQuickItem::focusOutEvent(event);
}

// Acts on the press, as the pointer acts on its click; the repeats of a held
// key are taken without acting again, so one press is one click.
void FocusItem::keyPressEvent(QKeyEvent* event) {
    if (!isActivationKey(*event)) {
        QQuickItem::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) emit keyActivated();
}

void FocusItem::keyReleaseEvent(QKeyEvent* event) {
    if (isActivationKey(*event))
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
