#pragma once
// Waits for a condition that other processes or threads bring about. The
// ceiling only guards against a hang; a busy machine may take long to get there.
#include <chrono>
#include <thread>

namespace vn::test_support {

constexpr std::chrono::seconds kHangCeiling{60};

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds ceiling = kHangCeiling) {
    const auto deadline = std::chrono::steady_clock::now() + ceiling;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vn::test_support
