#pragma once
// A list walked as a grid: one Tab stop for the whole list, Up/Down (Home/End)
// between its rows, Left/Right between a row's controls. Space and Return stay
// with the focused control itself.
//
// The rows are the child items of `rows` that carry a model `index` (0 and
// up); `rows` may be a ListView's content item, whose rows outside the view
// are built when the walk reaches them. A row's cells are the controls inside it in tree order, or the row
// itself when it is one (a result row). Cells are no Tab stops of their own
// (a button declares `tabStop: false`, any other cell `activeFocusOnTab:
// false`): the grid makes exactly one of them the list's stop, the cell last
// focused, so Tab leaves the list and comes back to that row.
//
// When the focused cell is lost (its row deleted, or the cell disabled under
// the focus), the window's focus keeping (ui/items/FocusKeeper.h) asks `heir()`:
// the cell's named `focusHeir`, else the nearest usable cell in the same row,
// else the same column of the row that took the lost row's place, or of the
// new last row. So the focus stays in the list whatever its length.
//
// `stopPlace` tells where the stop is (x its place in the row, y its row).
// Written, it names the place the stop takes once that row is built (while the focus is elsewhere):
// a list built again, for a page shown again, comes back to the row last focused.
#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace vn {

class ListGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* rows READ rows WRITE setRows NOTIFY rowsChanged FINAL)
    Q_PROPERTY(QPoint stopPlace READ stopPlace WRITE setStopPlace NOTIFY stopChanged FINAL)

public:
    explicit ListGrid(QObject* parent = nullptr);
    QQuickItem* rows() const { return rows_; }
    void setRows(QQuickItem* rows);
    QPoint stopPlace() const {
        return wantedRow_ >= 0 ? QPoint(wantedColumn_, wantedRow_) : QPoint(column_, rowIndex_);
    }
    void setStopPlace(QPoint place);

    // The grid whose rows hold `item`, if any.
    static ListGrid* of(const QQuickItem* item);
    // The cell that takes the focus after the focused one was lost; null when
    // the list has no usable cell left.
    QQuickItem* heir() const;
    // A view's delegate tells the grid it is complete (a repeater's rows are
    // followed through the repeater).
    Q_INVOKABLE void rowAdded();

signals:
    void rowsChanged();
    void stopChanged();

private slots:
    void rowMoved();
    void stopEnabledChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void watchRepeaters();
    void focusChanged();
    void refresh();
    bool takeWantedPlace();
    void reportStop(QPoint before);
    void setStop(QQuickItem* cell);
    void setStopCell(QQuickItem* cell);
    QQuickItem* view() const;
    bool isRow(const QQuickItem* item) const;
    QQuickItem* rowOf(QQuickItem* item) const;
    QQuickItem* rowAt(int index) const;
    int rowCount() const;
    QQuickItem* pick(QQuickItem* row, int column) const;
    bool move(QQuickItem* from, int key);

    QPointer<QQuickItem> rows_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> stop_;  // the list's one Tab stop, the cell last focused
    QPointer<QQuickItem> row_;   // its row
    int rowIndex_ = 0;           // where its row was last, kept through moves
    int column_ = 0;             // its place among the row's cells
    int wantedRow_ = -1;         // the row the stop goes to once it is built, if any
    int wantedColumn_ = 0;
    bool focused_ = false;  // whether the focus was last inside the list
    bool refreshQueued_ = false;
    QMetaObject::Connection rowIndexChanged_;
    QMetaObject::Connection stopEnabled_;
};

// The controls of a grid row, in tree order: the row itself when it is one.
QList<QQuickItem*> grid_cells(QQuickItem* row);  // NOLINT(readability-identifier-naming): in the style of its siblings

}  // namespace vn
