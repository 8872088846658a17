#pragma once
// The receiver probe's page: the probe's start on a worker thread behind the
// Accessibility gate, and its outcome written to the window.
#include <QString>

#include "src/macos/capture.h"
#include "src/macos/owner_probe.h"
#include "src/worker_cells.h"
#include "ui/contract/AppWindow.h"

namespace vn {

// Body of the worker thread: the probe (probe_receivers but in tests), then the
// hand-over to the UI thread.
void run_owner_probe(const OwnerProbeJob& job, const WindowRef& window, OwnerProbeBody probe = probe_receivers);

// Writes the outcome to the page (UI thread); nothing when the flag is set or
// the window is gone.
void show_owner_result(const OwnerProbeOutcome& outcome, const CancelFlag& cancel, const WindowRef& window);

// Handler of AppWindow::locateOwner.
void locate_owner_clicked(const WindowRef& window, const CapturedCell& captured, const CancelCell& checkCancel,
                          const WorkerCell& checkWorker);

}  // namespace vn
