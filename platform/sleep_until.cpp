// Sleeps to a steady-clock deadline on the Mach clock. On a Mac, libc++'s
// steady clock counts the time the machine slept and mach_absolute_time does
// not, so a steady-clock reading is no Mach deadline: what is left of the
// wait is measured on the steady clock and added to the Mach clock's now.
// Both builds compile it: on Linux the stand-in (standin/mach_time.h) gives the
// Mach calls.
#include <chrono>
#include <thread>

#include "platform/macos.h"
#include "platform/timing.h"

namespace vn::platform {

void sleep_until(std::chrono::steady_clock::time_point deadline) {
    mach_timebase_info_data_t base{};
    if (mach_timebase_info(&base) != KERN_SUCCESS || base.numer == 0 || base.denom == 0) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return;
        // Rounded up, so the wait never ends before the deadline.
        const auto ticks = (static_cast<unsigned __int128>(left) * base.denom + base.numer - 1) / base.numer;
        // An interrupted wait (KERN_ABORTED) is measured again.
        mach_wait_until(mach_absolute_time() + uint64_t(ticks));
    }
}

}  // namespace vn::platform
