#pragma once
// The cells a check shares with its handlers: the stop request of the running
// operation and the handle of its worker thread.
#include <atomic>
#include <memory>
#include <thread>

namespace vn {

// One running operation's stop request: set by the AppWindow::cancelCheck
// handler and at shutdown, never cleared, polled by the worker and by the
// closure it posts back.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag make_cancel_flag() { return std::make_shared<std::atomic<bool>>(false); }

// The cell of the running probe's or listener check's stop request, shared by
// their start handlers, the cancel handler and shutdown (`checkCancel` in the
// window's entry): holds at most one CancelFlag (null when empty).
using CancelCell = std::shared_ptr<CancelFlag>;
inline CancelCell make_cancel_cell() { return std::make_shared<CancelFlag>(); }

// Takes the flag out of the cell, leaving it empty, and sets it when there was one.
void take_and_set_cancel(const CancelCell& cell);

// The cell of the running probe's or listener check's worker thread, shared by
// their start handlers and shutdown (`checkWorker` in the window's entry): holds
// the handle of at most one worker thread (not joinable when empty).
using WorkerCell = std::shared_ptr<std::thread>;
inline WorkerCell make_worker_cell() { return std::make_shared<std::thread>(); }

// Takes the worker out of the cell, leaving it empty, and waits for it to end.
void take_and_join_worker(const WorkerCell& cell);

}  // namespace vn
