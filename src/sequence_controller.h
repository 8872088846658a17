#pragma once
// The state of the sequence page, owned by the UI thread: the plan, the
// history, the running test and the last result.
#include <cstdint>
#include <memory>
#include <optional>

#include "src/professional_sequence.h"
#include "src/sequence_history.h"
#include "src/sequence_runner.h"

namespace vn {

struct SequenceController {
    std::shared_ptr<RunningSequenceTest> running_test;
    SequencePlan steps;
    PlanList history;
    std::optional<SequenceTestResult> last_result;
    uint64_t completed_steps = 0;
    bool admin_listen = false;
    bool cancelling = false;
    // Where and how fast the runner works; tests point it elsewhere.
    RunnerSettings runner_settings;
};
using SharedController = std::shared_ptr<SequenceController>;

}  // namespace vn
