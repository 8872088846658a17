#pragma once
// A wait for what this thread's event loop brings about (a queued call, a
// timer, a window's reply): runs the loop in short slices between polls.
#include <QCoreApplication>
#include <QThread>

#include "tests/support/waits.h"

namespace vn::test_support {

// True once `condition` holds; fails the test, naming `what`, when the
// ceiling passes first.
template <typename Condition>
bool spin_for(std::string_view what, Condition condition, std::chrono::milliseconds ceiling = kHangCeiling) {
    const auto deadline = std::chrono::steady_clock::now() + ceiling;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (condition()) return true;
            report_gave_up(what, ceiling);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Runs the event loop for `time`: for a check that something does not happen.
inline void run_event_loop_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

}  // namespace vn::test_support
