#pragma once
// The sequence test runner: one thread per run that starts the sequence host,
// sends it the plan, counts down, arms the native response observer, sends the
// start byte, checks every record the host reports against the plan and
// delivers progress and the result through a channel that the UI drains.
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "src/professional_sequence.h"
#include "src/worker_cells.h"

namespace vn {

struct SentEvent {
    QString label;
    std::optional<uint32_t> clock_before;
    std::optional<uint32_t> clock_after;
    std::chrono::milliseconds offset{0};
    uint32_t key_code = 0;
    bool down = false;
    bool repeat = false;
    bool held = false;
    bool posted = true;
    bool up_missing = false;
};

struct ResponseBinding {
    uint32_t first = 0;   // 0 marks an empty entry
    uint32_t second = 0;  // 0 = none
    uint32_t modifiers = 0;
};

// The bindings a response record carries at most.
inline constexpr std::size_t kResponseBindingCount = 5;

// How a receiver answered, as its record's kind word says; any other kind is
// a hotkey notice.
inline constexpr uint32_t kResponseHotkey = 1;
inline constexpr uint32_t kResponseCarbon = 3;

struct ObservedResponse {
    std::optional<std::pair<std::size_t, std::size_t>> link;
    QString path;
    std::chrono::milliseconds offset{0};
    std::optional<std::array<ResponseBinding, kResponseBindingCount>> bindings;
    uint32_t pid = 0;
    uint32_t tid = 0;
    uint32_t kind = kResponseCarbon;  // kResponse*
    uint32_t slot = 0;
    uint32_t bitness = 64;
    uint32_t clock = 0;
};

struct SequenceTestResult {
    std::vector<SentEvent> sent_events;
    std::vector<ObservedResponse> observed_responses;
    std::optional<Message> message;
    uint64_t completed = 0;
    bool cancelled = false;
    bool incomplete = false;
    bool release_unconfirmed = false;
};

namespace progress {
struct Preparing {};
struct Countdown {
    uint32_t seconds = 0;
};
struct Sending {};
struct StepsDone {
    uint64_t count = 0;
};
// A result for every run that reached sending (or was cancelled in the
// countdown); otherwise its failure.
struct Finished {
    std::optional<SequenceTestResult> result;
    MessageText failure;
};
}  // namespace progress

using SequenceProgress =
    std::variant<progress::Preparing, progress::Countdown, progress::Sending, progress::StepsDone, progress::Finished>;
using ProgressSender = Channel<SequenceProgress>::Sender;
using ProgressReceiver = Channel<SequenceProgress>::Receiver;

// The runner's waits. Tests shorten them; the program uses the defaults.
// NOLINTBEGIN(readability-magic-numbers): each default is named by its field
struct SequenceTimings {
    std::chrono::milliseconds ready_wait{3000};
    std::chrono::milliseconds countdown_step{1000};
    std::chrono::milliseconds run_limit{8000};
    std::chrono::milliseconds cancel_limit{2000};
    std::chrono::milliseconds final_observation{400};
    std::chrono::milliseconds reap_wait{2000};
};
// NOLINTEND(readability-magic-numbers)

struct RunnerSettings {
    std::string host_executable;  // empty: this program's own executable
    SequenceTimings timings;
    // The clock every wait is measured on; empty: the steady clock. Tests move
    // time forward with it instead of waiting.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// The handle of a running test. Dropping it sets the cancel flag, waits for the
// runner thread and releases the progress receiver.
class RunningSequenceTest {
public:
    RunningSequenceTest(ProgressReceiver progress, CancelFlag cancel, std::thread runner);
    ~RunningSequenceTest();
    RunningSequenceTest(const RunningSequenceTest&) = delete;
    RunningSequenceTest& operator=(const RunningSequenceTest&) = delete;

    ProgressReceiver& progress() { return progress_; }
    void cancel() { cancel_->store(true); }

private:
    ProgressReceiver progress_;
    CancelFlag cancel_;
    std::thread runner_;
};

// Validates the plan and starts the runner thread.
Result<std::shared_ptr<RunningSequenceTest>, Message> start_sequence_test(const SequencePlan& steps, bool admin_listen,
                                                                          const RunnerSettings& settings = {});

// Entry of the runner thread: Preparing, the run, then always Finished.
void run_sequence_worker(ProgressSender progress, const SequencePlan& steps, const CancelFlag& cancel,
                         bool admin_listen, const RunnerSettings& settings);

Result<SequenceTestResult, MessageText> run_sequence_test(const SequencePlan& steps, bool admin_listen,
                                                          const CancelFlag& cancel, ProgressSender& progress,
                                                          const RunnerSettings& settings = {});

// Whether an event with this source user data is one the test posted (with
// its run's marker), or another event this program posted: it may come back
// to the program's own window, where it must not act as a person's key.
bool posted_by_this_program(int64_t source_user_data);

}  // namespace vn
