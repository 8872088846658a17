#pragma once
// An item that takes the keyboard focus by Tab and remembers how its focus last
// came or went, for the window's own buttons, which show their focus ring only
// for keyboard focus. A plain item, not a toolkit control: a control takes the
// platform theme's font instead of the window's, and the idle page then needs
// no control library at all.
#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

namespace vn {

class FocusItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::FocusReason focusReason READ focusReason NOTIFY focusReasonChanged FINAL)

public:
    explicit FocusItem(QQuickItem* parent = nullptr);
    Qt::FocusReason focusReason() const { return focusReason_; }

signals:
    void focusReasonChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setFocusReason(Qt::FocusReason reason);
    Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
};

}  // namespace vn
