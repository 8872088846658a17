#pragma once
// The global-listener check's page: listing the programs that hold active
// global key taps, the user's selection of one to six of them, the check's
// start on a worker thread and its outcome written to the window.
#include <QString>
#include <vector>

#include "src/macos/capture.h"
#include "src/macos/filters.h"
#include "src/worker_cells.h"
#include "ui/contract/AppWindow.h"

namespace vn {

// Handler of AppWindow::listListenerCandidates.
void list_listener_candidates(const WindowRef& window, const CandidateEntries& entries);

// Handler of AppWindow::appRowToggled.
void toggle_candidate_selection(const WindowRef& window, int index, bool ticked);

// The entries whose rows are ticked, in row order.
std::vector<CandidateEntry> selected_candidates(const std::vector<CandidateEntry>& entries, const CandidateModel& rows);

// Body of the worker thread: the check (check_listeners but in tests), then the
// hand-over to the UI thread.
void run_listener_check(const ListenerCheckJob& job, const WindowRef& window,
                        ListenerCheckBody check = check_listeners);

// Writes the outcome to the page (UI thread).
void show_listener_result(const ListenerCheckOutcome& outcome, const CancelFlag& cancel, const WindowRef& window);

// Handler of AppWindow::startListenerCheck.
void start_listener_check(const WindowRef& window, const CapturedCell& captured, const CandidateEntries& entries,
                          const CancelCell& checkCancel, const WorkerCell& checkWorker);

}  // namespace vn
