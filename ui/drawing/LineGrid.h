#pragma once
// Lines of 1 px across an area, drawn as one picture: each row the area's
// full width, each column its full height, the columns over the rows. One
// node for them all: when their colours change, the software scene graph
// repaints the area as one rectangle, where a node per line splits what it
// repaints into slivers that cost more to track than to paint.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QQuickPaintedItem>

namespace vn {

class LineGrid : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Where the lines start: a row's y, a column's x.
    Q_PROPERTY(QList<int> rows MEMBER rows_ NOTIFY linesChanged FINAL)
    Q_PROPERTY(QList<int> columns MEMBER columns_ NOTIFY linesChanged FINAL)
    Q_PROPERTY(QColor rowColor MEMBER rowColor_ NOTIFY linesChanged FINAL)
    Q_PROPERTY(QColor columnColor MEMBER columnColor_ NOTIFY linesChanged FINAL)

public:
    explicit LineGrid(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void linesChanged();

private:
    QList<int> rows_;
    QList<int> columns_;
    QColor rowColor_;
    QColor columnColor_;
};

}  // namespace vn
