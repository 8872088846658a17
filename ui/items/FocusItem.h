#pragma once
// The base of the window's own controls. It owns the one rule for showing the
// focus: focus brought by the keyboard or by the program shows, the pointer's
// never does (a press on the focused control hides it and leaves the focus).
// It holds what assistive clients learn of the control, declared once by each
// control and read through this type by the window's accessible interface
// (ui/access/AccessibleItem.h): role, name, value, the text shown, checked and expanded state,
// availability, and the node the reader follows while the control keeps the
// focus. Their actions come back as `pressAction` and `toggleAction`.
// Space, Return and Enter report `keyActivated` for a button's one click path,
// only to a control that listens to it; a control with keys of its own takes
// them first. A plain item, not a toolkit
// control: a control takes the platform theme's font instead of the window's,
// and the window then needs no control library at all.
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

namespace vn {

class FocusItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::FocusReason focusReason READ focusReason NOTIFY focusReasonChanged FINAL)
    Q_PROPERTY(bool visualFocus READ visualFocus NOTIFY visualFocusChanged FINAL)
    // An `Accessible` role; none leaves the item to its `Accessible` attached object.
    Q_PROPERTY(int accessibleRole READ accessibleRole WRITE setAccessibleRole NOTIFY accessibleRoleChanged FINAL)
    Q_PROPERTY(QString accessibleName READ accessibleName WRITE setAccessibleName NOTIFY accessibleNameChanged FINAL)
    Q_PROPERTY(
        QString accessibleValue READ accessibleValue WRITE setAccessibleValue NOTIFY accessibleValueChanged FINAL)
    // The text the control shows, as a reader reviews it and hears it typed
    // (a drop-down's chosen entry, a number field's digits, typed or not).
    Q_PROPERTY(QString shownText READ shownText WRITE setShownText NOTIFY shownTextChanged FINAL)
    Q_PROPERTY(bool checkable READ checkable WRITE setCheckable NOTIFY checkableChanged FINAL)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged FINAL)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged FINAL)
    // A node the control hands the reader's focus to while it keeps the
    // keyboard's (an open list's highlighted entry); none, the control itself.
    Q_PROPERTY(
        QQuickItem* accessibleFocus READ accessibleFocus WRITE setAccessibleFocus NOTIFY accessibleFocusChanged FINAL)
    // Whether the control can act now: one that keeps the focus while it
    // cannot reads disabled.
    Q_PROPERTY(bool available READ available WRITE setAvailable NOTIFY availableChanged FINAL)
    // Whether the list around it keeps it from acting (a running test locks
    // every row at once): read disabled when asked, never reported as it changes.
    Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY lockedChanged FINAL)

public:
    explicit FocusItem(QQuickItem* parent = nullptr);
    Qt::FocusReason focusReason() const { return focusReason_; }
    bool visualFocus() const { return visualFocus_; }
    int accessibleRole() const { return accessibleRole_; }
    void setAccessibleRole(int role);
    QString accessibleName() const { return accessibleName_; }
    void setAccessibleName(const QString& name);
    QString accessibleValue() const { return accessibleValue_; }
    void setAccessibleValue(const QString& value);
    QString shownText() const { return shownText_; }
    void setShownText(const QString& text);
    bool checkable() const { return checkable_; }
    void setCheckable(bool checkable);
    bool checked() const { return checked_; }
    void setChecked(bool checked);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QQuickItem* accessibleFocus() const { return accessibleFocus_; }
    void setAccessibleFocus(QQuickItem* node);
    bool available() const { return available_; }
    void setAvailable(bool available);
    bool locked() const { return locked_; }
    void setLocked(bool locked);

    // The pointer went down on the control: its focus is no longer shown,
    // and is not shown if the press brings it.
    Q_INVOKABLE void pointerPressed();

signals:
    void focusReasonChanged();
    void visualFocusChanged();
    void accessibleRoleChanged();
    void accessibleNameChanged();
    void accessibleValueChanged();
    void shownTextChanged();
    void checkableChanged();
    void checkedChanged();
    void expandedChanged();
    void accessibleFocusChanged();
    void availableChanged();
    void lockedChanged();
    // Space, Return or Enter went down on the focused item (never for a repeat).
    // Taken only while something listens to it.
    void keyActivated();
    // An assistive client's press or toggle.
    void pressAction();
    void toggleAction();

protected:
    void componentComplete() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Whether the key clicks this control: an activation key, and a click path
    // connected to `keyActivated`.
    bool activatesByKey(const QKeyEvent& event) const;
    void setFocusReason(Qt::FocusReason reason);
    void updateVisualFocus();
    // The toolkit's `Accessible` object of the item, by which the toolkit
    // tells clients of the focus.
    void describeToToolkit();

    Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
    bool visualFocus_ = false;
    bool pointerPressed_ = false;
    int accessibleRole_ = 0;
    QString accessibleName_;
    QString accessibleValue_;
    QString shownText_;
    bool checkable_ = false;
    bool checked_ = false;
    bool expanded_ = false;
    // Guarded: a list's entries go as it closes.
    QPointer<QQuickItem> accessibleFocus_;
    bool available_ = true;
    bool locked_ = false;
};

// Whether a key press activates a button: Space, Return or Enter with no
// modifier but the keypad's.
bool isActivationKey(const QKeyEvent& event);

}  // namespace vn
