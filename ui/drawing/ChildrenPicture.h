#pragma once
// The rectangles of another item's children, filled in one colour and drawn
// as one picture. A colour change is then one node to repaint: the software
// scene graph spends more on tracking a repaint split into many small nodes
// than on painting it. The children stay the one definition of the shape.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

namespace vn {

class ChildrenPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The item whose children are drawn, each as the rectangle it covers.
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged FINAL)

public:
    explicit ChildrenPicture(QQuickItem* parent = nullptr);
    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* source);
    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void colorChanged();

protected:
    void componentComplete() override;

private:
    // As large as the children reach, from the picture's origin.
    void fitChildren();

    QPointer<QQuickItem> source_;
    QColor color_;
};

}  // namespace vn
