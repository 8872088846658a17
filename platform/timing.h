#pragma once
// Waits whose length is measured: they end at a deadline on the monotonic
// clock, as soon after it as the system allows.
#include <chrono>

namespace vn::platform {

// While it lives, the timed waits of the thread that made it (sleeps, run-loop
// waits) wake as close to their deadlines as the system allows, instead of
// being let run late to save wake-ups.
class PreciseWaits {
public:
    PreciseWaits();
    ~PreciseWaits();
    PreciseWaits(const PreciseWaits&) = delete;
    PreciseWaits& operator=(const PreciseWaits&) = delete;

private:
    // The timer slack to restore where waits have one (Linux); a Mac keeps none.
    [[maybe_unused]] long previous_;
};

// Sleeps until `deadline`, whatever interrupts the sleep; at once when it has passed.
void sleep_until(std::chrono::steady_clock::time_point deadline);

}  // namespace vn::platform
