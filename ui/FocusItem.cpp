#include "ui/FocusItem.h"

#include <QFocusEvent>

namespace vn {

FocusItem::FocusItem(QQuickItem* parent) : QQuickItem(parent) { setActiveFocusOnTab(true); }

void FocusItem::focusInEvent(QFocusEvent* event) {
    setFocusReason(event->reason());
    QQuickItem::focusInEvent(event);
}

void FocusItem::focusOutEvent(QFocusEvent* event) {
    setFocusReason(event->reason());
    QQuickItem::focusOutEvent(event);
}

void FocusItem::setFocusReason(Qt::FocusReason reason) {
    if (reason == focusReason_) return;
    focusReason_ = reason;
    emit focusReasonChanged();
}

}  // namespace vn
