#pragma once
// One of a step row's three small buttons, built for a list of many rows: the
// outlined button's keys, focus ring, states and click path
// (ui/controls/ProgramButton.qml) without a border or a label. What only one
// button shows at a time is made while shown, or kept once for all rows: the
// focus ring (ui/controls/FocusRing.qml) is made while the focus is to be shown, the
// pointer's fill is the step list's (ui/sequence/StepList.qml), and the state
// fade runs only while it changes. The icon is a texture drawn once for every
// row (a ShaderEffectSource, or an item with a layer), shown by the button's
// own node at `iconX`, `iconY`: many views of one source draw one image
// rendered once. The source renders only while it is in the scene: keep it
// visible (it may be clipped away) for as long as a button shows it.
//
// The row declares the accessible name and the `Accessible` description; the
// accessibility press takes the click path, as Space, Return and Enter do.
// A button's rule of when it can act is its `available`: one that cannot act
// is disabled, but one that can no longer act under the focus (Move down,
// once its step reached the bottom) keeps the focus, looks and reads
// disabled and answers its keys and a reader's press with the refusal (ui/AccessibleItem.h)
// until the focus leaves it.
#include <QtQml/qqmlregistration.h>
#include <QPointer>

#include "ui/items/FocusItem.h"

class QPropertyAnimation;
class QSGTextureProvider;

namespace vn {

// Named in full: the QML type registrar finds the base by the name written here.
class StepButton : public vn::FocusItem {
    Q_OBJECT
    QML_ELEMENT
    // The step list is one Tab stop; its arrows walk the buttons (ui/items/ListGrid.h).
    Q_PROPERTY(bool tabStop READ tabStop WRITE setTabStop NOTIFY tabStopChanged FINAL)
    // The button that takes the list's Tab stop when this one is disabled (ui/items/ListGrid.h).
    Q_PROPERTY(QQuickItem* focusHeir READ focusHeir WRITE setFocusHeir NOTIFY focusHeirChanged FINAL)
    Q_PROPERTY(QQuickItem* icon READ icon WRITE setIcon NOTIFY iconChanged FINAL)
    Q_PROPERTY(qreal iconX READ iconX WRITE setIconX NOTIFY iconChanged FINAL)
    Q_PROPERTY(qreal iconY READ iconY WRITE setIconY NOTIFY iconChanged FINAL)
    // The ring while it shows, else null.
    Q_PROPERTY(QQuickItem* ring READ ring NOTIFY ringChanged FINAL)
    Q_PROPERTY(QQuickItem* accessibleNode READ accessibleNode CONSTANT FINAL)
    // The corners the ring and the pointer's fill follow.
    Q_PROPERTY(qreal radius READ radius CONSTANT FINAL)

public:
    explicit StepButton(QQuickItem* parent = nullptr);

    bool tabStop() const { return tabStop_; }
    void setTabStop(bool tabStop);
    QQuickItem* focusHeir() const { return focusHeir_; }
    void setFocusHeir(QQuickItem* heir);
    QQuickItem* icon() const { return icon_; }
    void setIcon(QQuickItem* icon);
    qreal iconX() const { return iconPosition_.x(); }
    void setIconX(qreal x);
    qreal iconY() const { return iconPosition_.y(); }
    void setIconY(qreal y);
    QQuickItem* ring() const { return ring_; }
    QQuickItem* accessibleNode() { return this; }
    static qreal radius() { return 4; }

    // The click path of the pointer, the keys and the accessibility press:
    // nothing while the button cannot act or is locked.
    Q_INVOKABLE void click();
    // The keys' and the accessibility press's: the click, or the refusal of
    // the focused button that cannot act.
    void activate();

signals:
    void tabStopChanged();
    void focusHeirChanged();
    void iconChanged();
    void ringChanged();
    void clicked();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    bool canAct() const { return isEnabled() && available() && !locked(); }
    void updateEnabled();
    void updateTabStop();
    void updateRing();
    void updateOpacity();

    QPointer<QQuickItem> focusHeir_;
    QPointer<QQuickItem> icon_;
    QPointer<QSGTextureProvider> provider_;
    QPointer<QQuickItem> ring_;
    QPointer<QPropertyAnimation> fade_;
    QPointF iconPosition_;
    bool tabStop_ = false;
};

}  // namespace vn
