// A sliced wait on a driven clock: each slice is the smaller of the slice and
// the time left, so the wait ends at its deadline, and a stop request is seen
// before the next slice.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

#include "base/slices.h"

namespace vn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SliceCase {
    const char* name;
    Clock::duration wait;
    Clock::duration slice;
    Clock::duration overshoot;  // what each sleep runs past the time asked for
    int stop_before;            // the slice before which stop answers true; -1 never
    std::vector<Clock::duration> expected;
    bool completes;
};

void PrintTo(const SliceCase& c, std::ostream* out) { *out << c.name; }

class SlicedWait : public ::testing::TestWithParam<SliceCase> {};

TEST_P(SlicedWait, EndsItsLastSliceAtTheDeadline) {
    const SliceCase& c = GetParam();
    const Clock::time_point start{};
    Clock::time_point now = start;
    std::vector<Clock::duration> slices;
    const bool completed = run_slices_until([&] { return now; }, start + c.wait, c.slice,
                                            [&] { return c.stop_before >= 0 && int(slices.size()) >= c.stop_before; },
                                            [&](Clock::duration slice) {
                                                EXPECT_LE(now + slice, start + c.wait)
                                                    << "a slice asked to run past the deadline";
                                                slices.push_back(slice);
                                                now += slice + c.overshoot;
                                            });
    EXPECT_EQ(slices, c.expected);
    EXPECT_EQ(completed, c.completes);
}

std::vector<Clock::duration> slices_of(int whole, Clock::duration slice, Clock::duration last) {
    std::vector<Clock::duration> out(std::size_t(whole), slice);
    out.push_back(last);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlicedWait,
    ::testing::Values(SliceCase{"whole_slices", 6ms, 2ms, 0ms, -1, {2ms, 2ms, 2ms}, true},
                      SliceCase{"short_last_slice", 5ms, 2ms, 0ms, -1, {2ms, 2ms, 1ms}, true},
                      SliceCase{"observation_window", 810ms, 20ms, 0ms, -1, slices_of(40, 20ms, 10ms), true},
                      SliceCase{"sleeps_run_late", 5ms, 2ms, 300us, -1, {2ms, 2ms, 400us}, true},
                      SliceCase{"wait_shorter_than_a_slice", 500us, 2ms, 0ms, -1, {500us}, true},
                      SliceCase{"nothing_to_wait", 0ms, 2ms, 0ms, -1, {}, true},
                      SliceCase{"stop_before_first_slice", 6ms, 2ms, 0ms, 0, {}, false},
                      SliceCase{"stop_within_the_wait", 6ms, 2ms, 0ms, 2, {2ms, 2ms}, false},
                      // The deadline comes first: a stop asked for only after it does not undo the wait.
                      SliceCase{"stop_after_the_deadline", 4ms, 2ms, 0ms, 2, {2ms, 2ms}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vn
