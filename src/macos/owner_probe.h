#pragma once
// The receiver probe: posts the captured combination once, marked, and watches
// the system hand the hot key over to the processes that registered it.
// Also the Accessibility gate that the global-listener check shares with it.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include "src/macos/capture.h"
#include "src/worker_cells.h"
#include "ui/AppWindow.h"
#include "ui/UiThread.h"

namespace vn {

// Opens the system settings' Accessibility page through the opener; a failure
// to start it is ignored.
void open_accessibility_settings();

// The Accessibility gate before posting key events: true when trusted;
// otherwise requests event-posting access, calls show_permission_texts and
// opens the Accessibility settings, and returns false.
bool accessibility_gate(const std::function<void()>& show_permission_texts);

// The worker thread's part of a check shared by the probe and the listener
// check: the check's body, where anything it throws ends it as `otherwise`,
// then the hand-over of the outcome to `show` on the UI thread (dropped unrun
// when no event loop is left).
template <typename Job, typename Outcome>
void run_check_then_show(const Job& job, Outcome (*body)(const Job&), Outcome otherwise,
                         void (*show)(const Outcome&, const QString&, const CancelFlag&, const WindowRef&)) {
    Outcome outcome;
    try {
        outcome = body(job);
    } catch (...) {
        outcome = std::move(otherwise);
    }
    post_to_ui_thread([show, outcome = std::move(outcome), label = job.label, cancel = job.cancel,
                       window = job.window] { show(outcome, label, cancel, window); });
}

// One process named to the user.
struct ProcessRef {
    QString path;  // empty when it cannot be read
    uint32_t pid = 0;
    bool operator==(const ProcessRef&) const = default;
};

// The name a program is shown under, from its executable path: the stem of the
// innermost ".app" component, else the last component; empty for an empty path.
QString app_display_name(const QByteArray& path);
QString app_display_name(const QString& path);

// Executable paths of the given processes, in the same order.
std::vector<ProcessRef> process_paths(const std::set<uint32_t>& pids);

struct OwnerProbeOutcome {
    struct Found {
        std::vector<ProcessRef> receivers;
    };
    struct NothingObserved {};
    struct NoPermission {};
    struct Cancelled {};
    struct Failed {
        QString message;
    };
    std::variant<Found, NothingObserved, NoPermission, Cancelled, Failed> value;
};

// What the worker receives.
struct OwnerProbeJob {
    QString keyName;
    uint32_t modifiers = 0;
    uint16_t keyCode = 0;
    QString label;
    CancelFlag cancel;
    WindowRef window;
};

// The probe itself, on the calling (worker) thread; returns the outcome
// without handing it over.
OwnerProbeOutcome probe_receivers(const OwnerProbeJob& job);

// Body of the worker thread: the probe (probe_receivers but in tests), then the
// hand-over to the UI thread.
using OwnerProbeBody = OwnerProbeOutcome (*)(const OwnerProbeJob&);
void run_owner_probe(const OwnerProbeJob& job, OwnerProbeBody probe = probe_receivers);

// Writes the outcome to the page (UI thread); nothing when the flag is set or
// the window is gone.
void show_owner_result(const OwnerProbeOutcome& outcome, const QString& label, const CancelFlag& cancel,
                       const WindowRef& window);

// Handler of `locate-owner`.
void locate_owner_clicked(const WindowRef& window, const CapturedCell& captured, const CancelCell& checkCancel,
                          const WorkerCell& checkWorker);

}  // namespace vn
