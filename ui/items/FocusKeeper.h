#pragma once
// Keeps the keyboard focus on a control when the control that held it goes
// away: a step row rebuilt by an edit, a button disabled by its own action, a
// panel closed, the key capture ended by its verdict. Without it the focus
// falls back to the window itself: the next Tab starts again at the top and a
// screen reader is left without a current object.
//
// Where the focus goes: back to the control that opened a panel when the
// panel closes (or the control now in its place); in a list, to the cell the
// list names (the row that took a deleted row's place: ui/items/ListGrid.h); to the control that the
// lost one names as its `focusHeir` (a step's other move button); to the control around the
// lost item (the main action button around the key capture); else to the
// usable control nearest to where the lost one was, inside the open panel if
// there is one. A control disabled by its own action (the check's button while
// the listeners are switched back on) gets the focus back when it is enabled again, as long
// as the focus still rests where the keeper put it. A focus cleared on purpose while its control stays usable (taken
// away by code) is left alone, and so is focus that the
// pointer gave: a pointer user sees no ring appear elsewhere.
//
// A panel is an item with `focusPanel: true` (the guide's host, the app
// selection panel's host, the language menu).
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <vector>

namespace vn {

class ListGrid;

class FocusKeeper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged FINAL)

public:
    explicit FocusKeeper(QObject* parent = nullptr);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

signals:
    void windowChanged();

private:
    // A control that held the focus, where it was, and how its focus came.
    struct Place {
        QPointer<QQuickItem> item;
        QRectF rect;
        Qt::FocusReason reason = Qt::OtherFocusReason;
    };
    struct Opener {
        QPointer<QQuickItem> panel;
        Place place;
    };

    void focusChanged();
    void settle();
    void restore();
    void forgetDisplaced();
    QQuickItem* target() const;
    QQuickItem* nearest(const QRectF& rect, QQuickItem* within) const;
    QQuickItem* openPanel() const;

    QPointer<QQuickWindow> window_;
    Place held_;                    // the Tab stop that last held the focus
    QPointer<QQuickItem> control_;  // the control around it (itself, or e.g. the action button)
    QPointer<QQuickItem> panel_;    // the panel it lies in
    QPointer<ListGrid> grid_;       // the list it lies in: the list names the heir
    bool inPanel_ = false;
    std::vector<Opener> openers_;  // per panel, the control that had the focus before it
    bool pending_ = false;
    // The disabled control that the focus left, and where the keeper put it.
    Place displaced_;
    QPointer<QQuickItem> standIn_;
    QMetaObject::Connection displacedEnabled_;
};

}  // namespace vn
