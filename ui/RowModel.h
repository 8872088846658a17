#pragma once
// List models of AppWindow: rows are plain records that the logic builds whole;
// views read them field by field through named roles.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QStringListModel>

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

    void setRows(QList<Row> rows) {
        const bool countChanges = rows.size() != rows_.size();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        if (countChanges) emit countChanged();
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
