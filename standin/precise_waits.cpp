#include "standin/precise_waits.h"

#include <cerrno>
#include <ctime>

#include "standin/internal.h"

namespace vn::standin {

namespace {
thread_local PreciseWaitsSetting tSetting;

// The stretch before a precise wait's deadline spent watching the clock: a
// little more than a sleeping thread wakes late on a quiet machine.
constexpr uint64_t kWatchedStretchNs = 250000;
// A wait counts as ending at the asked deadline when it ends this near it
// (the run loop's seconds lose a little on the way).
constexpr uint64_t kNearNs = 1000000;

timespec monotonicAt(uint64_t ns) { return timespec{time_t(ns / 1000000000ull), long(ns % 1000000000ull)}; }
}  // namespace

PreciseWaitsSetting setPreciseWaits(PreciseWaitsSetting setting) {
    const PreciseWaitsSetting before = tSetting;
    tSetting = setting;
    return before;
}

uint64_t watchFromNs(uint64_t deadlineNs) {
    if (!tSetting.on || deadlineNs <= kWatchedStretchNs) return deadlineNs;
    if (tSetting.onlyAtNs != 0 && deadlineNs + kNearNs < tSetting.onlyAtNs) return deadlineNs;
    return deadlineNs - kWatchedStretchNs;
}

void sleepUntilNs(uint64_t deadlineNs) {
    const timespec at = monotonicAt(watchFromNs(deadlineNs));
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
    while (detail::monotonicNs() < deadlineNs) detail::spinPause();
}

}  // namespace vn::standin
