#pragma once
// How the stand-in ends a thread's timed waits (sleeps and run-loop waits):
// by default whenever the kernel wakes the thread, which on a virtual machine
// is often a tenth of a millisecond late, more after longer sleeps; for a
// thread that asks for precise waits, the last stretch before the deadline is
// spent watching the clock instead of sleeping.
#include <cstdint>

namespace vn::standin {

// Which of a thread's waits end precisely: none, every one, or those that end
// at one deadline (the last run-loop slice of a window cut into many).
struct PreciseWaitsSetting {
    bool on = false;
    uint64_t onlyAtNs = 0;  // 0: every wait
};

// Sets the calling thread's setting; returns the previous one.
PreciseWaitsSetting setPreciseWaits(PreciseWaitsSetting setting);

// Where a wait that ends at `deadlineNs` stops sleeping and starts watching
// the clock: the deadline itself unless the thread asked for precise waits.
uint64_t watchFromNs(uint64_t deadlineNs);

// Sleeps until `deadlineNs` on the monotonic clock, whatever interrupts the
// sleep; at once when it has passed.
void sleepUntilNs(uint64_t deadlineNs);

}  // namespace vn::standin
