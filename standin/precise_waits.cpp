#include "standin/precise_waits.h"

#include <cerrno>
#include <ctime>

#include "standin/internal.h"

namespace vn::standin {

namespace {
thread_local bool tPrecise = false;

timespec monotonicAt(uint64_t ns) { return timespec{time_t(ns / 1000000000ull), long(ns % 1000000000ull)}; }
}  // namespace

bool setPreciseWaits(bool on) {
    const bool before = tPrecise;
    tPrecise = on;
    return before;
}

bool preciseWaits() { return tPrecise; }

void sleepUntilNs(uint64_t deadlineNs) {
    const uint64_t wakeAt = tPrecise && deadlineNs > kWatchedStretchNs ? deadlineNs - kWatchedStretchNs : deadlineNs;
    const timespec at = monotonicAt(wakeAt);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
    while (detail::monotonicNs() < deadlineNs) detail::spinPause();
}

}  // namespace vn::standin
