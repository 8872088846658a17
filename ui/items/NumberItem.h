#pragma once
// The base of a whole-number field: its range, its step and the one rule by
// which a user's number is taken. The field never writes `value` itself: a
// number the user steps to, types or sets through an assistive client is
// offered, and when it is within the range and differs, `valueModified`
// tells the owner, whose binding writes `value`.
#include <QtQml/qqmlregistration.h>

#include "ui/items/FocusItem.h"

namespace vn {

class NumberItem : public vn::FocusItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int from MEMBER from_ NOTIFY rangeChanged FINAL)
    Q_PROPERTY(int to MEMBER to_ NOTIFY rangeChanged FINAL)
    Q_PROPERTY(int stepSize MEMBER stepSize_ NOTIFY rangeChanged FINAL)
    Q_PROPERTY(int value MEMBER value_ NOTIFY valueChanged FINAL)

public:
    explicit NumberItem(QQuickItem* parent = nullptr);
    int from() const { return from_; }
    int to() const { return to_; }
    int stepSize() const { return stepSize_; }
    int value() const { return value_; }

    // Whether `wanted` was taken (told by `valueModified`); outside the range,
    // equal to the value, or while disabled it is not.
    Q_INVOKABLE bool offer(int wanted);
    Q_INVOKABLE bool step(int direction) { return offer(value_ + direction * stepSize_); }

signals:
    void rangeChanged();
    void valueChanged();
    void valueModified(int value);
    // The field shows the value again in place of a number it did not take.
    void valueShownAgain();

private:
    // The range of a field that names none: two digits, as the toolkit's spin box.
    static constexpr int kDefaultTo = 99;
    int from_ = 0;
    int to_ = kDefaultTo;
    int stepSize_ = 1;
    int value_ = 0;
};

}  // namespace vn
