#include "ui/drawing/LineGrid.h"

#include <QPainter>

namespace vn {

LineGrid::LineGrid(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &LineGrid::linesChanged, this, [this] { update(); });
}

void LineGrid::paint(QPainter* painter) {
    const int w = int(width());
    const int h = int(height());
    for (const int y : std::as_const(rows_)) painter->fillRect(QRect(0, y, w, 1), rowColor_);
    for (const int x : std::as_const(columns_)) painter->fillRect(QRect(x, 0, 1, h), columnColor_);
}

}  // namespace vn
