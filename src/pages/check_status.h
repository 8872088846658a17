#pragma once
// The check page's status routine: the one writer of `checkState`, and the
// resets back to the resting state of the current mode.
#include <QColor>
#include <QLatin1String>
#include <QString>

#include "ui/CheckState.h"

namespace vn {

class AppWindow;

// The four status colours the logic uses.
namespace status_color {
// "idle", "waiting-key", a refused registration, the receiver probe's "locating".
inline constexpr QRgb waiting = 0xFFC9342A;
// "available", "owner-found", "filter-result" and the sequence states.
inline constexpr QRgb success = 0xFF007A7E;
// "error" when a check failed.
inline constexpr QRgb failure = 0xFFA33B32;
// "reserved", missing permission, the listener check's "locating", nothing observed.
inline constexpr QRgb caution = 0xFF8B6B16;
}  // namespace status_color

// Enters `state` with the five Chinese texts translated into the window's
// language; enables the action, clears `ownerPath`, and for "idle" and
// "waiting-key" also clears `combinationReady` and `appPanelOpen`.
void set_check_status(AppWindow& window, const QString& state, const QString& title, const QString& detail,
                      const QString& badge, const QString& note, const QString& action, const QColor& colour);

// The resting state of the current mode: "idle", or "sequence-idle" in
// Professional mode.
void reset_check_status(AppWindow& window);

// "sequence-idle", with the action enabled only while the plan is valid.
void reset_sequence_status(AppWindow& window);

}  // namespace vn
