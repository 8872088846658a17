#pragma once
// The receiver probe's page: the Accessibility gate, the probe's start on a
// worker thread, and its outcome written to the window. The gate is shared
// with the global-listener check's page.
#include <QString>
#include <functional>

#include "src/macos/owner_probe.h"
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
void run_check_then_show(const Job& job, const WindowRef& window, Outcome (*body)(const Job&), Outcome otherwise,
                         void (*show)(const Outcome&, const QString&, const CancelFlag&, const WindowRef&)) {
    Outcome outcome;
    try {
        outcome = body(job);
    } catch (...) {
        outcome = std::move(otherwise);
    }
    post_to_ui_thread([show, outcome = std::move(outcome), label = job.label, cancel = job.cancel, window] {
        show(outcome, label, cancel, window);
    });
}

// Body of the worker thread: the probe (probe_receivers but in tests), then the
// hand-over to the UI thread.
void run_owner_probe(const OwnerProbeJob& job, const WindowRef& window, OwnerProbeBody probe = probe_receivers);

// Writes the outcome to the page (UI thread); nothing when the flag is set or
// the window is gone.
void show_owner_result(const OwnerProbeOutcome& outcome, const QString& label, const CancelFlag& cancel,
                       const WindowRef& window);

// Handler of `locate-owner`.
void locate_owner_clicked(const WindowRef& window, const CapturedCell& captured, const CancelCell& checkCancel,
                          const WorkerCell& checkWorker);

}  // namespace vn
