#pragma once
// The four status colours of the check page, held once: the logic writes
// status_color::success into `statusColor`, QML reads StatusColors.success.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

// X(name, opaque sRGB)
#define VN_STATUS_COLORS(X) \
    X(waiting, 0xFFC9342A)  \
    X(success, 0xFF007A7E)  \
    X(failure, 0xFFA33B32)  \
    X(caution, 0xFF8B6B16)

namespace vn {

// waiting: "idle", "waiting-key", a refused registration, the receiver probe's "locating".
// success: "available", "owner-found", "filter-result" and the sequence states.
// failure: "error" when a check failed.
// caution: "reserved", missing permission, the listener check's "locating", nothing observed.
namespace status_color {
#define VN_STATUS_COLOR_CONSTANT(name, rgb) inline constexpr QRgb name = rgb;
VN_STATUS_COLORS(VN_STATUS_COLOR_CONSTANT)
#undef VN_STATUS_COLOR_CONSTANT
}  // namespace status_color

// The QML face of the table: a singleton with one constant colour per name.
class StatusColors : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(StatusColors)
    QML_SINGLETON

#define VN_STATUS_COLOR_PROPERTY(name, rgb)    \
    Q_PROPERTY(QColor name READ name CONSTANT) \
public:                                        \
    QColor name() const { return QColor::fromRgba(status_color::name); }
    VN_STATUS_COLORS(VN_STATUS_COLOR_PROPERTY)
#undef VN_STATUS_COLOR_PROPERTY

public:
    using QObject::QObject;
};

}  // namespace vn
