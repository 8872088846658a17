#include "ui/drawing/ChildrenPicture.h"

#include <QPainter>

namespace vn {

ChildrenPicture::ChildrenPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &ChildrenPicture::colorChanged, this, [this] { update(); });
}

void ChildrenPicture::setSource(QQuickItem* source) {
    if (source_ == source) return;
    source_ = source;
    if (isComponentComplete()) fitChildren();
    update();
    emit sourceChanged();
}

void ChildrenPicture::componentComplete() {
    QQuickPaintedItem::componentComplete();
    fitChildren();
}

void ChildrenPicture::fitChildren() {
    QRectF reach;
    if (source_)
        for (const QQuickItem* child : source_->childItems()) reach |= QRectF(child->position(), child->size());
    setImplicitSize(qMax(0.0, reach.right()), qMax(0.0, reach.bottom()));
}

void ChildrenPicture::paint(QPainter* painter) {
    if (!source_) return;
    for (const QQuickItem* child : source_->childItems())
        painter->fillRect(QRectF(child->position(), child->size()), color_);
}

}  // namespace vn
