#include "ui/items/ListGrid.h"

#include "ui/access/AccessibleItem.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>
#include <algorithm>
#include <cstdlib>

namespace vn {

namespace {

// A button's own Tab stop switch, read with its lock (ui/controls/ButtonBase.qml).
const char kTabStopProperty[] = "tabStop";
const char kIndexProperty[] = "index";

void collectCells(QQuickItem* item, QList<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (is_accessible_control(child))
            out << child;
        else
            collectCells(child, out);
    }
}

bool usableCell(const QQuickItem* cell) { return cell && cell->isVisible() && cell->isEnabled(); }

void setTabStop(QQuickItem* cell, bool on) {
    if (cell->metaObject()->indexOfProperty(kTabStopProperty) >= 0)
        cell->setProperty(kTabStopProperty, on);
    else
        cell->setActiveFocusOnTab(on);
}

int indexOf(const QQuickItem* row) {
    bool ok = false;
    const int index = row->property(kIndexProperty).toInt(&ok);
    return ok ? index : -1;
}

}  // namespace

QList<QQuickItem*> grid_cells(QQuickItem* row) {
    QList<QQuickItem*> out;
    if (!row) return out;
    if (is_accessible_control(row))
        out << row;
    else
        collectCells(row, out);
    return out;
}

ListGrid::ListGrid(QObject* parent) : QObject(parent) {}

void ListGrid::setRows(QQuickItem* rows) {
    if (rows == rows_) return;
    if (rows_) {
        rows_->removeEventFilter(this);
        rows_->setProperty(kListGridProperty, QVariant());
        disconnect(rows_, nullptr, this, nullptr);
    }
    rows_ = rows;
    if (rows) {
        rows->installEventFilter(this);
        rows->setProperty(kListGridProperty, QVariant::fromValue<QObject*>(this));
        // Rows are built, deleted and moved by the model; the stop is checked
        // once the change is complete.
        connect(rows, &QQuickItem::childrenChanged, this, [this] {
            watchRepeaters();
            if (refreshQueued_) return;
            refreshQueued_ = true;
            QMetaObject::invokeMethod(this, &ListGrid::refresh, Qt::QueuedConnection);
        });
        watchRepeaters();
        connect(rows, &QQuickItem::windowChanged, this, &ListGrid::watchWindow);
    }
    watchWindow();
    refresh();
    emit rowsChanged();
}

// A row is placed before its controls are complete; the repeater that made
// it tells when it is.
void ListGrid::watchRepeaters() {
    static const QMetaMethod added = metaObject()->method(metaObject()->indexOfMethod("rowAdded()"));
    for (QQuickItem* child : rows_->childItems()) {
        const int signal = child->metaObject()->indexOfSignal("itemAdded(int,QQuickItem*)");
        if (signal >= 0) connect(child, child->metaObject()->method(signal), this, added, Qt::UniqueConnection);
    }
}

// A list that has no stop yet takes its first row's at once: a panel focuses
// its first Tab stop as soon as its rows are built. One waiting for its
// wanted row takes that row's as soon as it is built.
void ListGrid::rowAdded() {
    if (!stop_ || wantedRow_ >= 0) refresh();
}

void ListGrid::setStopPlace(QPoint place) {
    if (place.x() < 0 || place.y() < 0 || place == stopPlace()) return;
    wantedRow_ = place.y();
    wantedColumn_ = place.x();
    refresh();
    emit stopChanged();
}

// The wanted place while the focus is elsewhere: its row once it is built,
// the last row until then (a list that became shorter keeps it).
bool ListGrid::takeWantedPlace() {
    if (wantedRow_ < 0 || (stop_ && stop_->hasActiveFocus())) return false;
    const int row = std::min(wantedRow_, rowCount() - 1);
    QQuickItem* cell = row >= 0 ? pick(rowAt(row), wantedColumn_) : nullptr;
    if (!cell) return false;
    if (row == wantedRow_) wantedRow_ = -1;
    setStop(cell);
    return true;
}

void ListGrid::reportStop(QPoint before) {
    if (before != stopPlace()) emit stopChanged();
}

ListGrid* ListGrid::of(const QQuickItem* item) { return qobject_cast<ListGrid*>(list_grid_of(item)); }

void ListGrid::watchWindow() {
    QQuickWindow* window = rows_ ? rows_->window() : nullptr;
    if (window == window_) return;
    if (window_) disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (window) connect(window, &QQuickWindow::activeFocusItemChanged, this, &ListGrid::focusChanged);
}

// A view (a ListView) builds only the rows near what it shows: its count is
// the list's length, and a row not built yet is built by bringing it into view.
QQuickItem* ListGrid::view() const {
    QQuickItem* parent = rows_ ? rows_->parentItem() : nullptr;
    return parent && parent->metaObject()->indexOfMethod("positionViewAtIndex(int,int)") >= 0 ? parent : nullptr;
}

bool ListGrid::isRow(const QQuickItem* item) const {
    return item && rows_ && item->parentItem() == rows_ && item->isVisible() && indexOf(item) >= 0;
}

QQuickItem* ListGrid::rowOf(QQuickItem* item) const {
    for (; item && rows_; item = item->parentItem())
        if (item->parentItem() == rows_) return isRow(item) ? item : nullptr;
    return nullptr;
}

QQuickItem* ListGrid::rowAt(int index) const {
    if (!rows_) return nullptr;
    const auto built = [this, index]() -> QQuickItem* {
        for (QQuickItem* child : rows_->childItems())
            if (isRow(child) && indexOf(child) == index) return child;
        return nullptr;
    };
    QQuickItem* row = built();
    QQuickItem* list = row ? nullptr : view();
    if (list && index >= 0 && index < rowCount()) {
        constexpr int kContain = 4;  // ListView.Contain: the least scroll that shows the row
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, kContain));
        row = built();
    }
    return row;
}

int ListGrid::rowCount() const {
    if (QQuickItem* list = view()) return list->property("count").toInt();
    int count = 0;
    if (rows_)
        for (QQuickItem* child : rows_->childItems()) count += isRow(child) ? 1 : 0;
    return count;
}

// The usable cell of the row nearest to the column.
QQuickItem* ListGrid::pick(QQuickItem* row, int column) const {
    const QList<QQuickItem*> cells = grid_cells(row);
    QQuickItem* best = nullptr;
    int bestDistance = 0;
    for (int i = 0; i < cells.size(); ++i) {
        const int distance = std::abs(i - column);
        if (usableCell(cells.at(i)) && (!best || distance < bestDistance)) {
            best = cells.at(i);
            bestDistance = distance;
        }
    }
    return best;
}

QQuickItem* ListGrid::heir() const {
    const bool inRow = stop_ && row_ && isRow(row_) && grid_cells(row_).contains(stop_.data());
    if (inRow && usableCell(stop_)) return stop_;
    if (inRow) {
        // Disabled under the focus: the cell it names, else its nearest neighbour.
        auto* named = stop_->property("focusHeir").value<QQuickItem*>();
        if (usableCell(named) && grid_cells(row_).contains(named)) return named;
        if (QQuickItem* cell = pick(row_, column_)) return cell;
    }
    // Its row is gone: the row that took its place, or the new last row.
    const int count = rowCount();
    for (int index = std::min(rowIndex_, count - 1); index >= 0; --index)
        if (QQuickItem* cell = pick(rowAt(index), column_)) return cell;
    return nullptr;
}

void ListGrid::setStop(QQuickItem* cell) {
    const QPoint before = stopPlace();
    setStopCell(cell);
    reportStop(before);
}

void ListGrid::setStopCell(QQuickItem* cell) {
    if (stop_ != cell) {
        if (stop_) setTabStop(stop_, false);
        disconnect(stopEnabled_);
        stop_ = cell;
        // A stop disabled while the focus is elsewhere hands the stop on.
        if (cell) stopEnabled_ = connect(cell, &QQuickItem::enabledChanged, this, &ListGrid::stopEnabledChanged);
    }
    if (!cell) return;
    setTabStop(cell, true);
    QQuickItem* row = rowOf(cell);
    if (row != row_) {
        disconnect(rowIndexChanged_);
        row_ = row;
        // A moved row keeps the focus: its place is followed, so a later
        // delete knows which row takes over.
        const QMetaObject* meta = row ? row->metaObject() : nullptr;
        const int property = meta ? meta->indexOfProperty(kIndexProperty) : -1;
        if (property >= 0 && meta->property(property).hasNotifySignal()) {
            rowIndexChanged_ = connect(row, meta->property(property).notifySignal(), this,
                                       metaObject()->method(metaObject()->indexOfMethod("rowMoved()")));
        }
    }
    if (row) {
        rowIndex_ = indexOf(row);
        column_ = int(grid_cells(row).indexOf(cell));
    }
}

void ListGrid::stopEnabledChanged() {
    if (refreshQueued_ || !stop_ || stop_->isEnabled() || stop_->hasActiveFocus()) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, &ListGrid::refresh, Qt::QueuedConnection);
}

void ListGrid::rowMoved() {
    const int index = row_ ? indexOf(row_) : -1;
    if (index < 0) return;
    const QPoint before = stopPlace();
    rowIndex_ = index;
    reportStop(before);
}

void ListGrid::focusChanged() {
    QQuickItem* focus = window_ ? window_->activeFocusItem() : nullptr;
    QQuickItem* row = rowOf(focus);
    if (!row) return;
    for (QQuickItem* cell : grid_cells(row)) {
        if (cell == focus || cell->isAncestorOf(focus)) {
            // The user's own place wins over one asked for.
            const QPoint before = stopPlace();
            wantedRow_ = -1;
            setStopCell(cell);
            reportStop(before);
            return;
        }
    }
}

void ListGrid::refresh() {
    refreshQueued_ = false;
    if (!rows_) return;
    // The focus keeping moves the focus itself (and the stop with it).
    if (stop_ && stop_->hasActiveFocus()) return;
    if (takeWantedPlace()) return;
    QQuickItem* next = rowCount() > 0 ? heir() : nullptr;
    if (!next && rowCount() > 0) next = pick(rowAt(0), 0);
    if (next) setStop(next);
}

bool ListGrid::move(QQuickItem* from, int key) {
    QQuickItem* row = rowOf(from);
    if (!row) return false;
    const QList<QQuickItem*> cells = grid_cells(row);
    int column = -1;
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i) == from || cells.at(i)->isAncestorOf(from)) column = i;
    if (column < 0) return false;
    const int index = indexOf(row);
    QQuickItem* to = nullptr;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = key == Qt::Key_Left ? -1 : 1;
        for (int i = column + step; !to && i >= 0 && i < cells.size(); i += step)
            if (usableCell(cells.at(i))) to = cells.at(i);
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = key == Qt::Key_Up ? -1 : 1;
        const int count = rowCount();
        for (int i = index + step; !to && i >= 0 && i < count; i += step) to = pick(rowAt(i), column);
        break;
    }
    case Qt::Key_Home: {
        const int count = rowCount();
        for (int i = 0; !to && i < count; ++i) to = pick(rowAt(i), column);
        break;
    }
    case Qt::Key_End:
        for (int i = rowCount() - 1; !to && i >= 0; --i) to = pick(rowAt(i), column);
        break;
    default: return false;
    }
    if (to && to != cells.at(column)) to->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

bool ListGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched != rows_ || event->type() != QEvent::KeyPress || !window_) return false;
    auto* press = static_cast<QKeyEvent*>(event);
    if ((press->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!move(window_->activeFocusItem(), press->key())) return false;
    press->accept();
    return true;
}

}  // namespace vn
