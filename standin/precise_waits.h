#pragma once
// How the stand-in ends a thread's timed waits (sleeps and run-loop waits):
// by default whenever the kernel wakes the thread, which on a virtual machine
// is often a tenth of a millisecond late, more after longer sleeps; for a
// thread that asks for precise waits, the last stretch before the deadline is
// spent watching the clock instead of sleeping.
#include <cstdint>

namespace vn::standin {

// Turns precise waits on or off for the calling thread; returns the previous setting.
bool setPreciseWaits(bool on);
bool preciseWaits();

// The stretch before a precise wait's deadline spent watching the clock: a
// little more than a sleeping thread wakes late on a quiet machine.
constexpr uint64_t kWatchedStretchNs = 250000;

// Sleeps until `deadlineNs` on the monotonic clock, whatever interrupts the
// sleep; at once when it has passed.
void sleepUntilNs(uint64_t deadlineNs);

}  // namespace vn::standin
