#pragma once
// An item that takes the keyboard focus by Tab and remembers how its focus last
// came or went, for the window's own buttons, which show their focus ring only
// for keyboard focus. Space, Return and Enter activate it as a click does: the
// item reports `keyActivated` and its button runs its one click path. A plain
// item, not a toolkit control: a control takes the platform theme's font
// instead of the window's, and the idle page then needs no control library at all.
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
    // Space, Return or Enter went down on the focused item (never for a repeat).
    void keyActivated();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void setFocusReason(Qt::FocusReason reason);
    Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
};

// Whether a key press activates a button: Space, Return or Enter with no
// modifier but the keypad's.
bool isActivationKey(const QKeyEvent& event);

}  // namespace vn
