#pragma once
// The check page's status routine: the one writer of `checkState`, the resets
// back to the resting state of the current mode, and the handlers of
// AppWindow::cancelCheck and AppWindow::resetCheck that lead there.
#include <QColor>
#include <QLatin1String>
#include <QString>

#include "src/message_names.h"
#include "src/worker_cells.h"
#include "ui/contract/CheckState.h"
#include "ui/contract/StatusColors.h"

namespace vn {

class AppWindow;
class WindowRef;

// Enters `state` with the five texts in the window's language; enables the
// action, clears `ownerPath`, and for "idle" and "waiting-key" also clears
// `combinationReady` and `appPanelOpen`.
void set_check_status(AppWindow& window, const QString& state, const MessageText& title, const MessageText& detail,
                      const MessageText& badge, const MessageText& note, const MessageText& action,
                      const QColor& colour);

// The resting state of the current mode: "idle", or "sequence-idle" in
// Professional mode.
void reset_check_status(AppWindow& window);

// "sequence-idle", with the action enabled only while the plan is valid.
void reset_sequence_status(AppWindow& window);

// Handler of AppWindow::cancelCheck.
void cancel_running_check(const WindowRef& window, const CancelCell& checkCancel);

// Handler of AppWindow::resetCheck.
void reset_normal_check(const WindowRef& window);

}  // namespace vn
