#include "ui/items/StepButton.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

#include "ui/access/AccessibleItem.h"
#include "ui/drawing/TextureView.h"

namespace vn {

namespace {

// The state change of every program button (ui/controls/ButtonStateAnimation.qml):
// its length, curve and the disabled look are the window theme's, read once
// where the button's document sees the theme.
struct StateFade {
    qreal disabledOpacity = 1;
    int durationMs = 0;
    QEasingCurve easing;
};

QVariant themeValue(QQmlContext* context, QObject* scope, const char* name) {
    QQmlExpression expression(context, scope, QStringLiteral("Theme.") + QLatin1String(name));
    return expression.evaluate();
}

// A curve given as control point pairs, each segment ending where the next starts.
QEasingCurve bezierCurve(const QVariantList& points) {
    // A segment: its two control points and its end, x and y each.
    constexpr qsizetype kSegment = 6;
    const auto at = [&points](qsizetype i) { return QPointF(points[i].toReal(), points[i + 1].toReal()); };
    QEasingCurve curve(QEasingCurve::BezierSpline);
    for (qsizetype i = 0; i + kSegment <= points.size(); i += kSegment)
        curve.addCubicBezierSegment(at(i), at(i + 2), at(i + 4));
    return curve;
}

const StateFade& stateFadeOf(QObject* button) {
    static StateFade fade;
    static bool read = false;
    QQmlContext* context = read ? nullptr : qmlContext(button);
    if (context) {
        fade.disabledOpacity = themeValue(context, button, "disabledOpacity").toReal();
        fade.durationMs = themeValue(context, button, "stateAnimationMs").toInt();
        fade.easing = bezierCurve(themeValue(context, button, "stateEasingCurve").toList());
        read = true;
    }
    return fade;
}

}  // namespace

StepButton::StepButton(QQuickItem* parent) : FocusItem(parent) {
    constexpr qreal kSide = 28;
    setFlag(ItemHasContents);
    setActiveFocusOnTab(false);
    setSize(QSizeF(kSide, kSide));
    setAccessibleRole(QAccessible::Button);
    connect(this, &FocusItem::keyActivated, this, &StepButton::activate);
    connect(this, &FocusItem::pressAction, this, &StepButton::activate);
    connect(this, &FocusItem::visualFocusChanged, this, &StepButton::updateRing);
    connect(this, &FocusItem::lockedChanged, this, [this] {
        updateTabStop();
        updateOpacity();
    });
    connect(this, &FocusItem::availableChanged, this, [this] {
        updateEnabled();
        updateOpacity();
    });
}

void StepButton::componentComplete() {
    FocusItem::componentComplete();
    // The first state is shown at once, not faded into.
    if (!canAct()) setOpacity(stateFadeOf(this).disabledOpacity);
}

void StepButton::setTabStop(bool tabStop) {
    if (tabStop == tabStop_) return;
    tabStop_ = tabStop;
    updateTabStop();
    emit tabStopChanged();
}

void StepButton::setFocusHeir(QQuickItem* heir) {
    if (heir == focusHeir_) return;
    focusHeir_ = heir;
    emit focusHeirChanged();
}

void StepButton::setIcon(QQuickItem* icon) {
    if (icon == icon_) return;
    icon_ = icon;
    update();
    emit iconChanged();
}

void StepButton::setIconX(qreal x) {
    if (x == iconPosition_.x()) return;
    iconPosition_.setX(x);
    update();
    emit iconChanged();
}

void StepButton::setIconY(qreal y) {
    if (y == iconPosition_.y()) return;
    iconPosition_.setY(y);
    update();
    emit iconChanged();
}

void StepButton::click() {
    if (canAct()) emit clicked();
}

void StepButton::activate() {
    if (canAct())
        emit clicked();
    else
        tell_refused(this);
}

void StepButton::itemChange(ItemChange change, const ItemChangeData& data) {
    FocusItem::itemChange(change, data);
    if (change == ItemActiveFocusHasChanged) {
        updateEnabled();
        updateTabStop();
    } else if (change == ItemEnabledHasChanged) {
        updateRing();
        updateOpacity();
    }
}

// Disabled once it can no longer act, unless it holds the focus: the toolkit
// takes the focus from a disabled item.
void StepButton::updateEnabled() { setEnabled(available() || hasActiveFocus()); }

void StepButton::updateTabStop() { setActiveFocusOnTab((tabStop_ && !locked()) || hasActiveFocus()); }

void StepButton::updateRing() {
    const bool shown = visualFocus() && isEnabled();
    QQmlEngine* engine = shown && !ring_ ? qmlEngine(this) : nullptr;
    if (engine) {
        // From the module's compiled file, which the engine keeps once read.
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Vornacle/controls/FocusRing.qml")));
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("target"), QVariant::fromValue<QObject*>(this)}, {QStringLiteral("inset"), 2}},
            qmlContext(this));
        auto* ring = qobject_cast<QQuickItem*>(made);
        if (!ring) {
            delete made;
            return;
        }
        ring->setParent(this);
        ring->setParentItem(this);
        ring_ = ring;
        emit ringChanged();
    } else if (!shown && ring_) {
        // Gone from the scene at the next frame, as a destroyed QML object is.
        ring_->deleteLater();
        ring_ = nullptr;
        emit ringChanged();
    }
}

// Fades to the state's look as the program buttons do; only while it
// changes, and not before the button is complete.
void StepButton::updateOpacity() {
    if (!isComponentComplete()) return;
    const StateFade& fade = stateFadeOf(this);
    const qreal target = canAct() ? 1.0 : fade.disabledOpacity;
    if (fade_) fade_->stop();
    if (qFuzzyCompare(opacity(), target)) return;
    auto* animation = new QPropertyAnimation(this, "opacity", this);
    animation->setDuration(fade.durationMs);
    animation->setEasingCurve(fade.easing);
    animation->setEndValue(target);
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QSGNode* StepButton::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    return updateTextureNode(this, icon_, provider_, old, icon_ ? QRectF(iconPosition_, icon_->size()) : QRectF());
}

}  // namespace vn
