#pragma once
// The values of AppWindow's `checkState` (stored untranslated). One list serves
// both sides: the logic reads check_state::waitingKey, QML reads
// CheckState.waitingKey.
#include <QtQml/qqmlregistration.h>
#include <QLatin1String>
#include <QObject>
#include <QString>

// X(name, stored value)
#define VN_CHECK_STATES(X)                 \
    X(idle, "idle")                        \
    X(waitingKey, "waiting-key")           \
    X(reserved, "reserved")                \
    X(occupied, "occupied")                \
    X(available, "available")              \
    X(error, "error")                      \
    X(locating, "locating")                \
    X(ownerFound, "owner-found")           \
    X(filterResult, "filter-result")       \
    X(sequenceIdle, "sequence-idle")       \
    X(sequenceTesting, "sequence-testing") \
    X(sequenceResult, "sequence-result")

namespace vn {

namespace check_state {
#define VN_CHECK_STATE_CONSTANT(name, value) inline constexpr QLatin1String name{value};
VN_CHECK_STATES(VN_CHECK_STATE_CONSTANT)
#undef VN_CHECK_STATE_CONSTANT
}  // namespace check_state

// The QML face of the list: a singleton with one constant string per state.
class CheckStateNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CheckState)
    QML_SINGLETON

#define VN_CHECK_STATE_PROPERTY(name, value)    \
    Q_PROPERTY(QString name READ name CONSTANT) \
public:                                         \
    QString name() const { return check_state::name; }
    VN_CHECK_STATES(VN_CHECK_STATE_PROPERTY)
#undef VN_CHECK_STATE_PROPERTY

public:
    using QObject::QObject;
};

}  // namespace vn
