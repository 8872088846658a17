#pragma once
// The waits that gate what a test does next: each polls until its condition
// holds and fails the test, naming what it waited for, when the ceiling (a
// guard against a hang only) passes first.
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "tests/support/wait_until.h"

namespace vn::test_support {

inline void report_gave_up(std::string_view what, std::chrono::milliseconds ceiling) {
    ADD_FAILURE() << "gave up after " << ceiling.count() / 1000.0 << " s waiting for " << what;
}

// Polls `condition` in short sleeps; true once it holds.
template <typename Condition>
bool wait_for(std::string_view what, Condition condition, std::chrono::milliseconds ceiling = kHangCeiling) {
    if (wait_until(condition, ceiling)) return true;
    report_gave_up(what, ceiling);
    return false;
}

}  // namespace vn::test_support
