#pragma once
// The test button's handler and the 40 ms timer that applies the runner's
// progress to the page. UI thread only.
#include <QTimer>

#include <memory>

#include "src/sequence_controller.h"
#include "ui/contract/AppWindow.h"

namespace vn {

// What start-up keeps until exit: the controller and the 40 ms timer.
struct SequencePage {
    SharedController controller;
    std::unique_ptr<QTimer> timer;
    SequencePage();
    SequencePage(SequencePage&&) noexcept;
    SequencePage& operator=(SequencePage&&) noexcept;
    ~SequencePage();
};

// Start-up: the repeating 40 ms timer that applies the runner's progress. It
// runs only while a test exists: the test button's handler starts it with a
// test and it stops once the result has been applied, so an idle window never
// wakes up for it.
SequencePage start_sequence_progress_timer(AppWindow& window, const SharedController& controller);

// Start-up: the handler of AppWindow::startSequenceTest (toggle_sequence_test), which
// also starts the page's timer when a test has started.
void install_sequence_test_handler(AppWindow& window, const SequencePage& page);

// Shutdown: cancel and wait for a running test, then stop the timer.
void shutdown_sequence_controller(SequencePage page);

// Handler bodies; each acts only while the window exists.
void toggle_sequence_test(AppWindow& window, SequenceController& controller);
void apply_sequence_progress(AppWindow& window, SequenceController& controller);

}  // namespace vn
