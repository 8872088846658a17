#include "ui/items/FocusKeeper.h"

#include "ui/access/AccessibleItem.h"
#include "ui/items/ListGrid.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vn {

namespace {

bool isPanel(const QQuickItem* item) { return item->property("focusPanel").toBool(); }

// Whether the focus may rest on the item: a Tab stop or a control.
bool isStop(QQuickItem* item) { return item->activeFocusOnTab() || is_accessible_control(item); }

// The Tab stop that holds the focus when `item` has it: the item or an ancestor.
QQuickItem* stopOf(QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (isStop(item)) return item;
    return nullptr;
}

// The control around an item, as assistive clients see it.
QQuickItem* controlOf(QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (is_accessible_control(item)) return item;
    return nullptr;
}

QQuickItem* panelOf(QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (isPanel(item)) return item;
    return nullptr;
}

bool isInside(const QQuickItem* item, const QQuickItem* ancestor) {
    for (; item; item = item->parentItem())
        if (item == ancestor) return true;
    return false;
}

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

bool usable(const QQuickItem* item, const QQuickWindow* window) {
    return item && item->window() == window && item->isVisible() && item->isEnabled() && item->activeFocusOnTab() &&
           item->width() > 0 && item->height() > 0;
}

// The control that a control names to take its focus when it is disabled under it.
QQuickItem* heirOf(const QQuickItem* item) { return item ? item->property("focusHeir").value<QQuickItem*>() : nullptr; }

Qt::FocusReason reasonOf(const QQuickItem* item) {
    const QVariant reason = item->property("focusReason");
    return reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason;
}

qreal distance(const QRectF& a, const QRectF& b) {
    const qreal dx = std::max({qreal(0), a.left() - b.right(), b.left() - a.right()});
    const qreal dy = std::max({qreal(0), a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

void collectStops(QQuickItem* item, const QQuickWindow* window, std::vector<QQuickItem*>& out) {
    if (!item->isVisible() || !item->isEnabled()) return;
    if (usable(item, window) && isStop(item)) out.push_back(item);
    for (QQuickItem* child : item->childItems()) collectStops(child, window, out);
}

}  // namespace

FocusKeeper::FocusKeeper(QObject* parent) : QObject(parent) {}

void FocusKeeper::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    if (window_) disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (window) {
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focusChanged);
        // The rows and buttons that take a lost control's place are laid out
        // by the next polish, which runs before this signal.
        connect(window, &QQuickWindow::afterAnimating, this, &FocusKeeper::settle);
    }
    emit windowChanged();
}

void FocusKeeper::focusChanged() {
    QQuickItem* stop = window_ ? stopOf(window_->activeFocusItem()) : nullptr;
    if (!stop) {
        if (held_.item.isNull() && !held_.rect.isValid()) return;  // nothing was lost
        pending_ = true;
        window_->update();
        return;
    }
    pending_ = false;
    // Moved on by the user: the disabled control no longer has a claim.
    if (stop != standIn_) forgetDisplaced();
    QQuickItem* panel = panelOf(stop);
    if (panel && (!inPanel_ || panel_ != panel) && !isInside(held_.item, panel)) {
        std::erase_if(openers_, [&](const Opener& o) { return o.panel.isNull() || o.panel == panel; });
        openers_.push_back({panel, held_});
    }
    held_ = {stop, sceneRect(stop), reasonOf(stop)};
    control_ = controlOf(stop);
    grid_ = ListGrid::of(stop);
    panel_ = panel;
    inPanel_ = panel != nullptr;
}

void FocusKeeper::settle() {
    if (!pending_ || !window_) return;
    pending_ = false;
    if (stopOf(window_->activeFocusItem())) return;
    // Cleared on purpose (taken away by code): nothing was
    // lost. Focus the pointer gave is the pointer's: no ring appears for it elsewhere.
    if (usable(held_.item, window_) || held_.reason == Qt::MouseFocusReason) return;
    QQuickItem* to = target();
    if (!to) return;
    const Place left = held_;
    to->forceActiveFocus(Qt::OtherFocusReason);
    // An heir keeps the focus: it does the same kind of thing where the user is.
    if (left.item && left.item->isVisible() && !left.item->isEnabled() && left.item != to && to != heirOf(left.item)) {
        displaced_ = left;
        standIn_ = to;
        displacedEnabled_ = connect(left.item, &QQuickItem::enabledChanged, this, &FocusKeeper::restore);
    }
}

void FocusKeeper::restore() {
    if (!displaced_.item || !displaced_.item->isEnabled()) return;
    QQuickItem* back = displaced_.item;
    const Qt::FocusReason reason = displaced_.reason;
    forgetDisplaced();
    if (window_ && stopOf(window_->activeFocusItem()) == standIn_ && usable(back, window_))
        back->forceActiveFocus(reason);
}

void FocusKeeper::forgetDisplaced() {
    disconnect(displacedEnabled_);
    displaced_ = {};
}

QQuickItem* FocusKeeper::target() const {
    // A panel that closed gives the focus back to its opener.
    const bool panelClosed = inPanel_ && (panel_.isNull() || !panel_->isVisible() || !panel_->isEnabled());
    if (panelClosed) {
        const auto opener =
            std::find_if(openers_.begin(), openers_.end(), [&](const Opener& o) { return o.panel == panel_; });
        if (opener != openers_.end()) {
            if (usable(opener->place.item, window_)) return opener->place.item;
            if (opener->place.rect.isValid()) return nearest(opener->place.rect, openPanel());
        }
    }
    // A list keeps the focus among its rows (its cells are no Tab stops of their own).
    if (QQuickItem* cell = grid_ ? grid_->heir() : nullptr;
        cell && cell->window() == window_ && cell->isVisible() && cell->isEnabled())
        return cell;
    if (QQuickItem* heir = heirOf(held_.item); usable(heir, window_)) return heir;
    if (usable(control_, window_) && control_ != held_.item) return control_;
    return nearest(held_.rect, openPanel());
}

// The panel that covers the page now, if any: the focus stays inside it.
QQuickItem* FocusKeeper::openPanel() const {
    QQuickItem* open = nullptr;
    std::vector<QQuickItem*> pending{window_->contentItem()};
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        if (!item->isVisible() || !item->isEnabled()) continue;
        if (isPanel(item)) open = item;
        for (QQuickItem* child : item->childItems()) pending.push_back(child);
    }
    return open;
}

QQuickItem* FocusKeeper::nearest(const QRectF& rect, QQuickItem* within) const {
    std::vector<QQuickItem*> stops;
    collectStops(within ? within : window_->contentItem(), window_, stops);
    QQuickItem* best = nullptr;
    std::pair<qreal, qreal> bestDistance;
    // Touching neighbours are as near as the control in the same place: the
    // distance between centres decides. Later items lie on top: on a tie the topmost wins.
    for (QQuickItem* stop : stops) {
        const QRectF r = sceneRect(stop);
        const QPointF centres = r.center() - rect.center();
        const std::pair<qreal, qreal> d{distance(r, rect), std::hypot(centres.x(), centres.y())};
        if (!best || d <= bestDistance) {
            best = stop;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace vn
