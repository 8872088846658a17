#pragma once
// What the pages of the two checks that post key events (the receiver probe and
// the global-listener check) share: the Accessibility gate before posting, and
// the worker thread's run of the check with the hand-over of its outcome.
#include <QString>
#include <functional>

#include "src/macos/accessibility.h"
#include "src/worker_cells.h"
#include "ui/contract/AppWindow.h"
#include "ui/contract/UiThread.h"

namespace vn {

// The Accessibility gate before posting key events: true when trusted;
// otherwise requests `access`, calls show_permission_texts and opens the
// Accessibility settings, and returns false.
bool accessibility_gate(const std::function<void()>& show_permission_texts, Access access = Access::Post);

// The worker thread's part of the check: the check's body, where anything it
// throws ends it as `otherwise`, then the hand-over of the outcome to `show` on
// the UI thread (dropped unrun when no event loop is left).
template <typename Job, typename Outcome>
void run_check_then_show(const Job& job, const WindowRef& window, Outcome (*body)(const Job&), Outcome otherwise,
                         void (*show)(const Outcome&, const CancelFlag&, const WindowRef&)) {
    Outcome outcome;
    try {
        outcome = body(job);
    } catch (...) {
        outcome = std::move(otherwise);
    }
    post_to_ui_thread(
        [show, outcome = std::move(outcome), cancel = job.cancel, window] { show(outcome, cancel, window); });
}

}  // namespace vn
