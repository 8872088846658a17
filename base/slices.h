#pragma once
// A wait cut into short slices, so that a stop request is seen within one
// slice, whose last slice ends at the deadline instead of running whole past it.
#include <algorithm>
#include <chrono>

namespace vn {

// Asks `stop` before every slice and hands `step` (a sleep, or a run-loop run)
// the length of the next slice: `slice`, or what is left before the deadline
// when that is less. `now` reads the clock the deadline is on. True when the
// deadline came without `stop` answering true.
// NOLINTBEGIN(misc-redundant-expression): now() - now() names the clock's duration type, it computes nothing
template <class Now, class Stop, class Step>
bool run_slices_until(const Now& now, decltype(now()) deadline, decltype(now() - now()) slice, const Stop& stop,
                      const Step& step) {
    using Duration = decltype(now() - now());
    // NOLINTEND(misc-redundant-expression)
    for (;;) {
        if (now() >= deadline) return true;
        if (stop()) return false;
        const Duration left = deadline - now();
        if (left > Duration::zero()) step(std::min(slice, left));
    }
}

// The same on the monotonic clock.
template <class Stop, class Step>
bool run_slices_until(std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::duration slice,
                      const Stop& stop, const Step& step) {
    return run_slices_until([] { return std::chrono::steady_clock::now(); }, deadline, slice, stop, step);
}

// A run-loop slice's length in the seconds the run loop takes.
inline double slice_seconds(std::chrono::steady_clock::duration slice) {
    return std::chrono::duration<double>(slice).count();
}

}  // namespace vn
