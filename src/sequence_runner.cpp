#include "src/sequence_runner.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "base/fd_io.h"
#include "native/marked_events.h"
#include "src/key_names.h"
#include "src/macos/accessibility.h"
#include "src/macos/sequence_run.h"

namespace vn {

namespace {

using Clock = std::chrono::steady_clock;
using ClockSource = SteadyClockSource;
using namespace std::chrono_literals;

Clock::time_point now(const ClockSource& clock) { return clock ? clock() : Clock::now(); }

// --- the responses -----------------------------------------------------------

std::chrono::milliseconds since(uint32_t origin, uint32_t clock) {
    return std::chrono::milliseconds(uint32_t(clock - origin));
}

std::vector<ObservedResponse> drain_sequence_observer(ResponseObserver& observer) {
    std::vector<ObservedResponse> responses;
    observer.drain([&](const ReceiverRecord& record) {
        ObservedResponse response;
        response.path = QString::fromUtf8(record.path, qsizetype(strnlen(record.path, sizeof record.path)));
        response.offset = since(observer.origin(), record.ms);
        response.pid = record.pid;
        response.clock = record.ms;
        responses.push_back(std::move(response));
    });
    return responses;
}

void append(std::vector<ObservedResponse>& to, std::vector<ObservedResponse> more) {
    for (auto& r : more) to.push_back(std::move(r));
}

// Sleeps in 10 ms slices until `length` has passed or the flag is set.
bool sleep_unless_cancelled(std::chrono::milliseconds length, const std::atomic<bool>& cancel,
                            const ClockSource& clock) {
    const auto end = now(clock) + length;
    while (now(clock) < end) {
        if (cancel.load()) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(10ms, end - now(clock)));
    }
    return !cancel.load();
}

}  // namespace

RunningSequenceTest::RunningSequenceTest(ProgressReceiver progress, CancelFlag cancel, std::thread runner)
    : progress_(std::move(progress)), cancel_(std::move(cancel)), runner_(std::move(runner)) {}

RunningSequenceTest::~RunningSequenceTest() {
    cancel_->store(true);
    if (runner_.joinable()) runner_.join();
}

Result<std::shared_ptr<RunningSequenceTest>, Message> start_sequence_test(const SequencePlan& steps, bool admin_listen,
                                                                          const RunnerSettings& settings) {
    using R = Result<std::shared_ptr<RunningSequenceTest>, Message>;
    if (auto fault = validate_plan(steps)) return R::failure(*fault);
    auto [sender, receiver] = Channel<SequenceProgress>::make();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread runner;
    try {
        runner = std::thread(run_sequence_worker, std::move(sender), steps, cancel, admin_listen, settings);
    } catch (const std::system_error&) {
        return R::failure(Message::CannotStartTester);
    }
    return std::make_shared<RunningSequenceTest>(std::move(receiver), cancel, std::move(runner));
}

void run_sequence_worker(ProgressSender progress, const SequencePlan& steps, const CancelFlag& cancel,
                         bool admin_listen, const RunnerSettings& settings) {
    progress.send(progress::Preparing{});
    progress::Finished finished;
    try {
        auto outcome = run_sequence_test(steps, admin_listen, cancel, progress, settings);
        if (outcome)
            finished.result = std::move(*outcome);
        else
            finished.failure = outcome.error();
    } catch (const std::exception& e) {
        // The page leaves "sequence-testing" only through Finished.
        finished.failure = MessageText::as_is(e.what());
    }
    progress.send(std::move(finished));
}

namespace {

// --- the steps of one run ----------------------------------------------------

// Sends the plan and waits for the host's Ready record; the failure
// otherwise.
std::optional<MessageText> send_plan_and_await_ready(HostProcess& host, const SequencePlan& steps,
                                                     const SequenceTimings& t, const ClockSource& clock) {
    std::vector<uint8_t> record;
    if (auto fault = append_plan_record(record, steps)) return *fault;
    if (auto error = write_all(host.stdin_fd.get(), record.data(), record.size())) return MessageText::as_is(*error);

    HostEvent event;
    auto handshake = Channel<HostEvent>::RecvStatus::Timeout;
    for (const auto ready_deadline = now(clock) + t.ready_wait;
         handshake == Channel<HostEvent>::RecvStatus::Timeout && now(clock) < ready_deadline;)
        handshake = host.events.recv_timeout(20ms, event);
    if (handshake != Channel<HostEvent>::RecvStatus::Value || event.failure ||
        event.record.kind() != HostRecordKind::Ready)
        return Message::TesterNotReady;
    return std::nullopt;
}

// Three, two, one; false when the run was cancelled meanwhile.
bool count_down(ProgressSender& progress, const SequenceTimings& t, const CancelFlag& cancel,
                const ClockSource& clock) {
    for (uint32_t n = 3; n >= 1; --n) {
        progress.send(progress::Countdown{n});
        if (!sleep_unless_cancelled(t.countdown_step, *cancel, clock)) return false;
    }
    return true;
}

// Arms the observer, then lets the host start; the clock reading the sent
// events are timed from, nothing when the start byte could not be sent.
std::optional<uint32_t> start_sending(ResponseObserver& observer, HostProcess& host) {
    const uint32_t sent_origin = observer.arm();
    if (write_all(host.stdin_fd.get(), &kStartByte, 1)) return std::nullopt;
    return sent_origin;
}

// A run between the start byte and its end: what judging the host's records
// needs and what it builds.
struct SendingRun {
    const SequencePlan& steps;
    const std::vector<ExpectedEvent> expected;
    HostProcess& host;
    ResponseObserver& observer;
    ProgressSender& progress;
    const CancelFlag& cancel;
    const SequenceTimings& timings;
    const ClockSource& clock;
    int64_t marker = 0;
    uint32_t sent_origin = 0;
    std::size_t plan_events = 0;  // sent events that were the plan's own
    std::vector<uint32_t> held;   // keys down, in the order they were pressed
    SequenceTestResult result;

    void press(uint32_t key) {
        release(key);
        held.push_back(key);
    }
    // False when the key was not held.
    bool release(uint32_t key) { return std::erase(held, key) != 0; }

    void reap() { reap_host_process(host, timings.reap_wait, clock); }
    void take_responses() { append(result.observed_responses, drain_sequence_observer(observer)); }
};

// How the records ended: a Completed End record, another End record, or an
// end that no End record explains.
enum class RecordsEnd { Completed, Abnormal, Broken };

// Every key event that was posted is listed, the releases at the end of a run
// included: a key-down without its release would read as a key left held.
void add_sent_event(SendingRun& run, uint32_t key, bool down, uint32_t before, uint32_t after) {
    SentEvent sent;
    sent.label = key_name_lookup(key);
    sent.clock_before = before;
    sent.clock_after = after;
    sent.offset = since(run.sent_origin, before);
    sent.key_code = key;
    sent.down = down;
    run.result.sent_events.push_back(std::move(sent));
}

// A posted key-down or key-up: it must be the next event the plan expects.
bool judge_posted_key(SendingRun& run, const PostedKey& key) {
    const std::size_t position = run.plan_events;
    const bool down = key.down();
    if (position >= run.expected.size() || !(run.expected[position] == ExpectedEvent{key.key_code, down})) return false;
    if (down)
        run.press(key.key_code);
    else
        run.release(key.key_code);
    ++run.plan_events;
    add_sent_event(run, key.key_code, down, key.clock_before, key.clock_after);
    return true;
}

// A record other than End; false when it does not fit the plan.
bool judge_progress_record(SendingRun& run, const HostRecord& r) {
    if (r.kind() == HostRecordKind::KeyPosted) {
        const PostedKey key = r.posted_key();
        if (key.unknown_bits()) return false;
        if (!key.end_of_run()) return judge_posted_key(run, key);
        // Only a release closes the run.
        if (key.down()) return false;
        run.result.incomplete = true;
        if (!run.release(key.key_code)) return false;
        add_sent_event(run, key.key_code, false, key.clock_before, key.clock_after);
        return true;
    }
    if (r.kind() == HostRecordKind::StepFinished) {
        const uint32_t step = r.finished_step();
        if (step != run.result.completed || step >= run.steps.size()) return false;
        run.result.completed = uint64_t(step) + 1;
        run.progress.send(progress::StepsDone{run.result.completed});
        return true;
    }
    return false;
}

// The End record's status as the result tells it.
void apply_end_status(SequenceTestResult& result, uint32_t status) {
    switch (HostStatus(status)) {
    case HostStatus::Completed: break;
    case HostStatus::Stopped: result.cancelled = true; break;
    case HostStatus::KeysHeld: result.message = Message::ReleaseHeldKeysBeforeTest; break;
    case HostStatus::NoAccessibility: result.message = Message::AllowAccessibilityTryAgain; break;
    case HostStatus::AccessibilityLost:
        result.release_unconfirmed = true;
        result.message = Message::AccessibilityLostReleaseUnconfirmed;
        break;
    default: result.message = Message::CannotSendKeys; break;
    }
}

// Keys the host pressed and never released, released by this process once the
// host is gone, as a person lets go: the last pressed first, the modifiers
// after every other key; each release carries the bits of the modifiers still
// held. The run's marker goes with them. False when they cannot be posted;
// they then stay in the held set.
bool release_left_keys(SendingRun& run) {
    if (run.held.empty()) return false;
    post_key_releases(run.held, run.marker, [&](uint32_t key, uint32_t before, uint32_t after) {
        add_sent_event(run, key, false, before, after);
    });
    if (!run.held.empty()) return false;
    run.result.message = Message::TesterLeftKeysReleased;
    return true;
}

// After the End record: the host is reaped, keys it never released are
// released here (or reported), and a completed run still watches for late
// responses.
RecordsEnd finish_at_end_record(SendingRun& run, uint32_t status) {
    apply_end_status(run.result, status);
    run.reap();
    if (!run.held.empty() && !release_left_keys(run)) {
        run.result.release_unconfirmed = true;
        run.result.message = Message::KeysMayRemainHeld;
    }
    if (HostStatus(status) != HostStatus::Completed) return RecordsEnd::Abnormal;
    const auto end = now(run.clock) + run.timings.final_observation;
    while (now(run.clock) < end && !run.cancel->load()) {
        run.take_responses();
        std::this_thread::sleep_for(10ms);
    }
    return RecordsEnd::Completed;
}

// Judges every record until End or an end no record explains, collecting the
// responses meanwhile. A cancel closes the host's input and gives it a limit.
RecordsEnd judge_host_records(SendingRun& run) {
    const auto sending_start = now(run.clock);
    std::optional<Clock::time_point> cancel_noticed;
    HostEvent event;
    for (;;) {
        if (run.cancel->load() && !cancel_noticed) {
            run.host.close_stdin();
            cancel_noticed = now(run.clock);
            run.result.cancelled = true;
        }
        if (now(run.clock) - sending_start > run.timings.run_limit ||
            (cancel_noticed && now(run.clock) - *cancel_noticed > run.timings.cancel_limit))
            return RecordsEnd::Broken;
        run.take_responses();

        const auto status = run.host.events.recv_timeout(20ms, event);
        if (status == Channel<HostEvent>::RecvStatus::Timeout) continue;
        if (status == Channel<HostEvent>::RecvStatus::Closed || event.failure) return RecordsEnd::Broken;
        if (event.record.kind() == HostRecordKind::End) return finish_at_end_record(run, event.record.end_status());
        if (!judge_progress_record(run, event.record)) return RecordsEnd::Broken;
    }
}

// The result once the records ended: the last responses, and whether the run
// is complete.
SequenceTestResult evaluate_run(SendingRun& run, RecordsEnd end) {
    if (end == RecordsEnd::Broken) {
        // The host's releases are unconfirmed; the keys it reported pressed
        // are released here once it is gone.
        run.reap();
        run.result.release_unconfirmed = true;
        if (!release_left_keys(run)) run.result.message = Message::TesterDiedReleaseUnconfirmed;
    }
    run.observer.stop();
    run.take_responses();
    SequenceTestResult& result = run.result;
    result.cancelled = result.cancelled || run.cancel->load();
    result.incomplete = result.incomplete || end != RecordsEnd::Completed || run.observer.incomplete() ||
                        result.message.has_value() || run.plan_events != run.expected.size() ||
                        result.completed != run.steps.size() || result.cancelled;
    return std::move(result);
}

}  // namespace

Result<SequenceTestResult, MessageText> run_sequence_test(const SequencePlan& steps, bool admin_listen,
                                                          const CancelFlag& cancel, ProgressSender& progress,
                                                          const RunnerSettings& settings) {
    using R = Result<SequenceTestResult, MessageText>;
    const SequenceTimings& t = settings.timings;
    const ClockSource& clock = settings.clock;

    // Preconditions: nothing is started when one fails.
    if (admin_listen) return R::failure(Message::AdminObserverUnsupported);
    if (!accessibility_trusted()) return R::failure(Message::AllowAccessibilityTryAgain);
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return R::failure(Message::ClockBefore1970);

    // The run's marker and the observer, which lives on this thread's run loop.
    const int64_t marker = make_event_marker();
    ResponseObserver observer;
    if (!observer.open(marker)) return R::failure(Message::CannotObserveShortcutEvents);

    // The host and the thread that reads its records.
    auto started = start_host(settings.host_executable, marker);
    if (!started) return R::failure(started.error());
    HostProcess& host = **started;
    auto reap = [&] { reap_host_process(host, t.reap_wait, clock); };

    if (auto failure = send_plan_and_await_ready(host, steps, t, clock)) {
        reap();
        return R::failure(*failure);
    }
    // A cancel in the countdown ends the run before anything is posted.
    if (!count_down(progress, t, cancel, clock)) {
        SequenceTestResult result;
        result.cancelled = true;
        host.close_stdin();
        reap();
        observer.stop();
        return result;
    }
    const auto sent_origin = start_sending(observer, host);
    if (!sent_origin) {
        reap();
        return R::failure(Message::CannotSendSequence);
    }
    progress.send(progress::Sending{});

    SendingRun run{steps,
                   expand_expected_events(steps),
                   host,
                   observer,
                   progress,
                   cancel,
                   t,
                   clock,
                   marker,
                   *sent_origin,
                   /*plan_events=*/0,
                   /*held=*/{},
                   /*result=*/{}};
    const RecordsEnd end = judge_host_records(run);
    return evaluate_run(run, end);
}

bool posted_by_this_program(int64_t source_user_data) { return is_own_event_marker(source_user_data); }

}  // namespace vn
