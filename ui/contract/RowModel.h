#pragma once
// List models of AppWindow: rows are plain records that the logic builds whole;
// views read them field by field through named roles.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QStringListModel>
#include <algorithm>

namespace vn {

class RowModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }
signals:
    void countChanged();
};

// The one row the user edited in a list edited row by row. A comparison of
// the old and new rows cannot find it where its neighbours are equal, or where
// other rows changed with it (a test's marks cleared by the edit), and views
// follow the edited row: its announcement, the focus kept in it.
struct RowEdit {
    enum class Kind { None, Remove, SwapWithNext };
    Kind kind = Kind::None;
    qsizetype row = 0;
};

// Row must provide: static QHash<int, QByteArray> roles(); QVariant value(int role) const;
template <typename Row>
class RowModel : public RowModelBase {
public:
    using RowModelBase::RowModelBase;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
        return rows_.at(index.row()).value(role);
    }
    QHash<int, QByteArray> roleNames() const override { return Row::roles(); }

    const QList<Row>& rows() const { return rows_; }
    const Row& at(int i) const { return rows_.at(i); }

    // Views rebuild every row.
    void setRows(QList<Row> rows) {
        const bool countChanges = rows.size() != rows_.size();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        if (countChanges) emit countChanged();
    }
    // The same result, but views hear only what changed: a row added or
    // removed, two neighbours swapped, records changed in place. The other
    // rows keep their items, so a focused button stays where it is, and a
    // screen reader is told of one row, not of the whole list again (it drops
    // what comes in a flood). For a list that the user edits row by row; the
    // edit, when told, is heard as itself, then what else changed.
    void updateRows(const QList<Row>& rows, RowEdit edit = {}) {
        const qsizetype count = rows_.size();
        if (edit.kind == RowEdit::Kind::Remove && edit.row >= 0 && edit.row < count && rows.size() == count - 1) {
            beginRemoveRows({}, int(edit.row), int(edit.row));
            rows_.remove(edit.row);
            endRemoveRows();
            emit countChanged();
        } else if (edit.kind == RowEdit::Kind::SwapWithNext && edit.row >= 0 && edit.row + 1 < count &&
                   rows.size() == count) {
            beginMoveRows({}, int(edit.row + 1), int(edit.row + 1), {}, int(edit.row));
            rows_.swapItemsAt(edit.row, edit.row + 1);
            endMoveRows();
        }
        const qsizetype before = rows_.size();
        const qsizetype after = rows.size();
        qsizetype head = 0;
        while (head < before && head < after && rows_.at(head) == rows.at(head)) ++head;
        qsizetype tail = 0;
        while (tail < before - head && tail < after - head && rows_.at(before - 1 - tail) == rows.at(after - 1 - tail))
            ++tail;
        // Rows [head, oldEnd) of the old list became rows [head, newEnd) of the new one.
        const qsizetype oldEnd = before - tail;
        const qsizetype newEnd = after - tail;
        if (oldEnd - head == 2 && newEnd - head == 2 && rows_.at(head) == rows.at(head + 1) &&
            rows_.at(head + 1) == rows.at(head)) {
            beginMoveRows({}, int(head + 1), int(head + 1), {}, int(head));
            rows_.swapItemsAt(head, head + 1);
            endMoveRows();
            return;
        }
        const qsizetype kept = std::min(oldEnd, newEnd) - head;
        for (qsizetype i = head; i < head + kept; ++i) rows_[i] = rows.at(i);
        if (kept > 0) emit dataChanged(index(int(head)), index(int(head + kept - 1)));
        if (oldEnd > newEnd) {
            beginRemoveRows({}, int(newEnd), int(oldEnd - 1));
            rows_.remove(newEnd, oldEnd - newEnd);
            endRemoveRows();
        } else if (newEnd > oldEnd) {
            beginInsertRows({}, int(oldEnd), int(newEnd - 1));
            for (qsizetype i = oldEnd; i < newEnd; ++i) rows_.insert(i, rows.at(i));
            endInsertRows();
        }
        if (before != after) emit countChanged();
    }
    void setRow(int i, Row row) {
        if (i < 0 || i >= rows_.size()) return;
        rows_[i] = std::move(row);
        emit dataChanged(index(i), index(i));
    }
    void clear() { setRows({}); }

private:
    QList<Row> rows_;
};

// A list of strings whose row count QML bindings can follow.
class StringListModel : public QStringListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit StringListModel(QObject* parent = nullptr) : QStringListModel(parent) {
        connect(this, &QAbstractItemModel::modelReset, this, &StringListModel::recount);
        connect(this, &QAbstractItemModel::rowsInserted, this, &StringListModel::recount);
        connect(this, &QAbstractItemModel::rowsRemoved, this, &StringListModel::recount);
    }
    int count() const { return rowCount(); }
signals:
    void countChanged();

private:
    void recount() {
        if (rowCount() == counted_) return;
        counted_ = rowCount();
        emit countChanged();
    }
    int counted_ = 0;
};

}  // namespace vn
