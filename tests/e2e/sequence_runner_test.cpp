// The sequence test runner against the real host and a scripted fake host,
// and a whole run through the page handlers with a simulated program.
#include <gtest/gtest.h>

#include <dirent.h>
#include <QCoreApplication>
#include <QTimer>
#include <fstream>

#include "src/pages/check_status.h"
#include "src/pages/plan_view.h"
#include "src/pages/sequence_page.h"
#include "src/sequence_runner.h"
#include "standin/world.h"
#include "tests/support/event_loop_wait.h"
#include "tests/support/message_texts.h"
#include "tests/support/plan_steps.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sequence_host.h"
#include "tests/support/temp_dir.h"

namespace vn {
namespace {

using test_support::shown_text;

using namespace std::chrono_literals;
using test_support::kHangCeiling;
using test_support::spin_for;
using test_support::wait_for;
using test_support::wait_until;

using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

constexpr Message kBroken = Message::TesterDiedReleaseUnconfirmed;
constexpr Message kNotReady = Message::TesterNotReady;
constexpr Message kReleasedHere = Message::TesterLeftKeysReleased;

// The states of this process's children, zombies included (scanned in /proc),
// and their ids.
std::string child_states(std::vector<pid_t>* ids = nullptr) {
    std::string states;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close_paren = line.rfind(')');
        if (close_paren == std::string::npos) continue;
        std::istringstream rest(line.substr(close_paren + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid != getpid()) continue;
        states += state;
        if (ids) ids->push_back(pid_t(std::stol(entry->d_name)));
    }
    closedir(proc);
    return states;
}
int child_count() { return int(child_states().size()); }

// A short countdown and no limit that a busy machine could reach: a test that
// needs a wait to run out moves the run's clock forward.
RunnerSettings fast_settings(const std::string& executable) {
    RunnerSettings s;
    s.host_executable = executable;
    s.timings.countdown_step = 20ms;
    s.timings.ready_wait = kHangCeiling;
    s.timings.run_limit = kHangCeiling;
    s.timings.final_observation = 50ms;
    return s;
}

struct RunOutcome {
    std::optional<SequenceTestResult> result;
    MessageText failure;
    std::vector<SequenceProgress> progress;
};

template <typename P>
bool is(const SequenceProgress& p) {
    return std::holds_alternative<P>(p);
}

// A run on its own thread, watched and steered from the test's thread. Its
// clock is real time plus what the test has moved it forward by.
class SteppedRun {
public:
    SteppedRun(const SequencePlan& plan, RunnerSettings settings, bool admin = false) {
        settings.clock = [ahead = ahead_] {
            return std::chrono::steady_clock::now() + std::chrono::milliseconds(ahead->load());
        };
        auto [sender, receiver] = Channel<SequenceProgress>::make();
        progress_ = std::move(receiver);
        worker_ = std::thread(run_sequence_worker, std::move(sender), plan, cancel, admin, std::move(settings));
    }
    ~SteppedRun() {
        cancel->store(true);
        fastForward();
        if (worker_.joinable()) worker_.join();
    }

    // Waits for a progress message that `reached` accepts; false when the run
    // finished without one.
    template <typename F>
    bool reach(F reached, std::chrono::milliseconds slice = kHangCeiling) {
        SequenceProgress p;
        while (!done_ && progress_.recv_timeout(slice, p) == Channel<SequenceProgress>::RecvStatus::Value) {
            log_.push_back(p);
            done_ = is<progress::Finished>(p);
            if (reached(p)) return true;
        }
        return false;
    }
    // Moves the clock on by `step` until `reached` accepts a message or the run
    // ends: every wait of the runner runs out in turn, however busy the machine.
    template <typename F>
    bool fastForward(F reached, std::chrono::milliseconds step = 1s) {
        while (!done_) {
            *ahead_ += step.count();
            if (reach(reached, 5ms)) return true;
        }
        return false;
    }
    void fastForward(std::chrono::milliseconds step = 1s) {
        fastForward([](const SequenceProgress&) { return false; }, step);
    }
    std::chrono::milliseconds movedOn() const { return std::chrono::milliseconds(ahead_->load()); }

    RunOutcome finish() {
        reach(is<progress::Finished>);
        worker_.join();
        RunOutcome out;
        out.progress = log_;
        if (!out.progress.empty() && is<progress::Finished>(out.progress.back())) {
            const auto& finished = std::get<progress::Finished>(out.progress.back());
            out.result = finished.result;
            out.failure = finished.failure;
        } else {
            out.failure = MessageText::as_is("the run never finished");
        }
        return out;
    }

    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);

private:
    std::shared_ptr<std::atomic<int64_t>> ahead_ = std::make_shared<std::atomic<int64_t>>(0);  // ms
    ProgressReceiver progress_;
    std::thread worker_;
    std::vector<SequenceProgress> log_;
    bool done_ = false;
};

RunOutcome run(const SequencePlan& plan, const RunnerSettings& settings, bool admin = false) {
    return SteppedRun(plan, settings, admin).finish();
}

class SequenceRunner : public testing::Test {
protected:
    // As in every mode of the program: a closed pipe is an error, not a signal.
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { EXPECT_EQ(child_count(), 0) << "a host was left running or unreaped"; }
    test_support::TempWorld world_;
};

TEST_F(SequenceRunner, CompletedRunAgainstTheRealHost) {
    const RunOutcome r = run({tap(0), wait(30), down(56), up(56)}, fast_settings(VORNACLE_BIN));
    ASSERT_TRUE(r.result) << shown_text(r.failure).toStdString();
    const SequenceTestResult& result = *r.result;
    ASSERT_EQ(result.sent_events.size(), 4u);
    EXPECT_EQ(result.sent_events[0].label, QStringLiteral("A"));
    EXPECT_TRUE(result.sent_events[0].down);
    EXPECT_FALSE(result.sent_events[1].down);
    EXPECT_EQ(result.sent_events[2].key_code, 56u);
    EXPECT_LE(result.sent_events[0].offset, result.sent_events[1].offset);
    EXPECT_EQ(result.completed, 4u);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.incomplete);
    EXPECT_FALSE(result.release_unconfirmed);
    EXPECT_FALSE(result.message);

    // Preparing, Countdown 3 2 1, Sending, StepsDone 1..4, Finished.
    ASSERT_EQ(r.progress.size(), 10u);
    EXPECT_TRUE(std::holds_alternative<progress::Preparing>(r.progress[0]));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(std::get<progress::Countdown>(r.progress[1 + i]).seconds, 3 - i);
    EXPECT_TRUE(std::holds_alternative<progress::Sending>(r.progress[4]));
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(std::get<progress::StepsDone>(r.progress[5 + i]).count, i + 1);
}

TEST_F(SequenceRunner, PreconditionsFailBeforeAnythingStarts) {
    EXPECT_EQ(run({tap(0)}, fast_settings(VORNACLE_BIN), true).failure, MessageText(Message::AdminObserverUnsupported));
    world::setTrusted(false);
    EXPECT_EQ(run({tap(0)}, fast_settings(VORNACLE_BIN)).failure, MessageText(Message::AllowAccessibilityTryAgain));
    world::setTrusted(true);
    EXPECT_EQ(run({tap(0)}, fast_settings("/nonexistent/host")).failure, MessageText(Message::CannotStartTester));
}

TEST_F(SequenceRunner, CancelAtEveryStage) {
    const RunnerSettings settings = fast_settings(VORNACLE_BIN);
    // Set before the run: acted on only when the countdown begins.
    SteppedRun earlyRun({tap(0)}, settings);
    earlyRun.cancel->store(true);
    RunOutcome early = earlyRun.finish();
    ASSERT_TRUE(early.result) << shown_text(early.failure).toStdString();
    EXPECT_TRUE(early.result->cancelled);
    EXPECT_TRUE(early.result->sent_events.empty());
    ASSERT_GE(early.progress.size(), 2u);
    EXPECT_EQ(std::get<progress::Countdown>(early.progress[1]).seconds, 3u);
    EXPECT_FALSE(std::any_of(early.progress.begin(), early.progress.end(),
                             [](auto& p) { return std::holds_alternative<progress::Sending>(p); }));

    // During the countdown (its seconds pass only when the test moves the
    // clock): a cancelled result with nothing sent.
    RunnerSettings counting = settings;
    counting.timings.countdown_step = 1h;
    SteppedRun countdownRun({tap(0)}, counting);
    ASSERT_TRUE(countdownRun.reach([](auto& p) { return is<progress::Countdown>(p); }));
    ASSERT_TRUE(countdownRun.fastForward([](auto& p) { return is<progress::Countdown>(p); }, 1h));
    countdownRun.cancel->store(true);
    RunOutcome countdown = countdownRun.finish();
    ASSERT_TRUE(countdown.result) << shown_text(countdown.failure).toStdString();
    EXPECT_TRUE(countdown.result->cancelled);
    EXPECT_TRUE(countdown.result->sent_events.empty());
    EXPECT_FALSE(countdown.result->incomplete) << "no final evaluation after a countdown cancel";
    EXPECT_EQ(std::get<progress::Countdown>(countdown.progress[2]).seconds, 2u);

    // While sending a long wait (cancelled once Shift is down): the host stops,
    // releases what it holds.
    SteppedRun sendingRun({down(56), wait(2000), wait(2000), up(56)}, settings);
    ASSERT_TRUE(sendingRun.reach([](auto& p) { return is<progress::StepsDone>(p); }));
    sendingRun.cancel->store(true);
    RunOutcome sending = sendingRun.finish();
    ASSERT_TRUE(sending.result) << shown_text(sending.failure).toStdString();
    EXPECT_TRUE(sending.result->cancelled);
    EXPECT_TRUE(sending.result->incomplete);
    EXPECT_FALSE(sending.result->release_unconfirmed) << "the host confirmed the release of Shift";
    ASSERT_EQ(sending.result->sent_events.size(), 2u) << "the host's release of Shift is listed";
    EXPECT_EQ(sending.result->sent_events[1].key_code, 56u);
    EXPECT_FALSE(sending.result->sent_events[1].down);
    EXPECT_GE(sending.result->completed, 1u);
    EXPECT_LT(sending.result->completed, 3u) << "stopped inside the waits";
}

TEST_F(SequenceRunner, FakeHostFailures) {
    // What a case waits for before it lets the clock run: the wait that is
    // meant to run out is the only one left.
    const auto nothing = [](SteppedRun&) {};
    // The host's ready record was taken (the countdown began) and the host is
    // gone: the start byte then meets a closed pipe.
    const auto exited = [](SteppedRun& r) {
        EXPECT_TRUE(r.reach([](auto& p) { return is<progress::Countdown>(p); })) << "no countdown";
        wait_for("the host to exit", [] { return child_states() == "Z"; });
    };
    const auto sending = [](SteppedRun& r) { r.reach([](auto& p) { return is<progress::Sending>(p); }); };
    struct Case {
        const char* scenario;
        std::optional<Message> failure;  // the run's failure, or
        std::optional<Message> message;  // the result's message
        bool release_unconfirmed;
        std::size_t sent_events;
        std::function<void(SteppedRun&)> before_time_runs = {};
        std::chrono::milliseconds countdown_step = 20ms;
    };
    const Case cases[] = {
        {"silent", kNotReady, std::nullopt, false, 0, nothing},
        {"exit-early", kNotReady, std::nullopt, false, 0},
        {"bad-magic", kNotReady, std::nullopt, false, 0},
        {"exit-after-ready", Message::CannotSendSequence, std::nullopt, false, 0, exited, 1h},
        {"key-up-first", std::nullopt, kBroken, true, 0},
        {"unknown-kind", std::nullopt, kBroken, true, 0},
        {"step-out-of-order", std::nullopt, kBroken, true, 2},
        // The key the host left down is released here, and listed.
        {"dies-while-sending", std::nullopt, kReleasedHere, true, 2},
        {"hangs", std::nullopt, kBroken, true, 0, sending},
        {"end-with-key-held", std::nullopt, kReleasedHere, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        setenv("VN_FAKE_HOST", c.scenario, 1);
        RunnerSettings settings = fast_settings(SEQUENCE_FAKE_HOST);
        settings.timings.countdown_step = c.countdown_step;
        settings.timings.reap_wait = 300ms;  // most fake hosts never exit by themselves
        SteppedRun running({tap(0), tap(11)}, settings);
        if (c.before_time_runs) {
            c.before_time_runs(running);
            // A countdown step at a time: an hour-long one in one-second steps
            // would keep the test waiting for a minute.
            running.fastForward(std::max<std::chrono::milliseconds>(c.countdown_step, 1s));
        }
        const RunOutcome r = running.finish();
        if (c.failure) {
            EXPECT_FALSE(r.result);
            EXPECT_EQ(r.failure, MessageText(*c.failure));
        } else {
            ASSERT_TRUE(r.result) << shown_text(r.failure).toStdString();
            EXPECT_EQ(r.result->message, c.message);
            EXPECT_EQ(r.result->release_unconfirmed, c.release_unconfirmed);
            EXPECT_TRUE(r.result->incomplete);
            EXPECT_EQ(r.result->sent_events.size(), c.sent_events);
        }
        EXPECT_EQ(child_count(), 0);
    }
}

// A host killed while it holds Control, Shift and K: this process releases
// them with the run's marker once the host is gone, as a person lets go (K,
// then Shift, then Control), lists the releases and says so.
TEST_F(SequenceRunner, KeysOfAKilledHostAreReleasedHere) {
    // Sees every key event (down, up, flags changed) that reaches the world's taps.
    world::ProgramSetup counter;
    counter.name = "Counter";
    counter.taps.push_back(*world::parseTapRule("listen,at=hid,mask=7168"));
    const pid_t counting = world::startProgram(counter);
    const auto seen = [counting] {
        std::vector<std::pair<int64_t, std::string>> events;
        for (const auto& t : world::taps())
            if (t.owner == counting)
                for (const auto& d : world::deliveries(t.id))
                    events.emplace_back(d.keyCode, world::deliveryDirection(d));
        return events;
    };

    SteppedRun running({down(59), down(56), down(40), wait(2000), wait(2000), up(40), up(56), up(59)},
                       fast_settings(VORNACLE_BIN));
    ASSERT_TRUE(running.reach(
        [](auto& p) { return is<progress::StepsDone>(p) && std::get<progress::StepsDone>(p).count == 3; }));
    std::vector<pid_t> host;
    child_states(&host);
    ASSERT_EQ(host.size(), 1u);
    kill(host[0], SIGKILL);
    const RunOutcome r = running.finish();
    ASSERT_TRUE(r.result) << shown_text(r.failure).toStdString();
    EXPECT_EQ(r.result->message, kReleasedHere);
    EXPECT_TRUE(r.result->release_unconfirmed) << "what the host did before it died is unknown";
    std::vector<std::pair<uint32_t, bool>> sent;
    for (const auto& e : r.result->sent_events) sent.emplace_back(e.key_code, e.down);
    const std::vector<std::pair<uint32_t, bool>> pressedThenLetGo{{59, true},  {56, true},  {40, true},
                                                                  {40, false}, {56, false}, {59, false}};
    EXPECT_EQ(sent, pressedThenLetGo);
    const std::vector<std::pair<int64_t, std::string>> delivered{{59, "down"}, {56, "down"}, {40, "down"},
                                                                 {40, "up"},   {56, "up"},   {59, "up"}};
    EXPECT_TRUE(wait_until([&] { return seen().size() >= delivered.size(); }));
    EXPECT_EQ(seen(), delivered);
    world::stopProgram("Counter");
}

TEST_F(SequenceRunner, HostIgnoringTheCancelIsKilled) {
    setenv("VN_FAKE_HOST", "hangs", 1);
    RunnerSettings settings = fast_settings(SEQUENCE_FAKE_HOST);
    settings.timings.run_limit = 1h;
    SteppedRun running({tap(0)}, settings);
    ASSERT_TRUE(running.reach([](auto& p) { return is<progress::Sending>(p); }));
    running.cancel->store(true);
    running.fastForward();
    const RunOutcome r = running.finish();
    EXPECT_LT(running.movedOn(), 1h) << "the 2 s after-cancel limit ends the run, not the run limit";
    ASSERT_TRUE(r.result) << shown_text(r.failure).toStdString();
    EXPECT_TRUE(r.result->cancelled);
    EXPECT_TRUE(r.result->release_unconfirmed);
    EXPECT_EQ(r.result->message, kBroken);
}

struct Page {
    Page() : app(argc, argv) {
        home = test_support::make_temp_folder("vn-seq-home");
        setenv("HOME", home.c_str(), 1);
        window.setProfessionalMode(true);
        controller->runner_settings = fast_settings(VORNACLE_BIN);
    }
    ~Page() { std::filesystem::remove_all(home); }
    // Ticks the 40 ms timer body until the run is over.
    bool finish() {
        const auto deadline = std::chrono::steady_clock::now() + kHangCeiling;
        while (controller->running_test && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(40ms);
            apply_sequence_progress(window, *controller);
        }
        return !controller->running_test;
    }
    int argc = 1;
    char arg0[5] = "test";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app;
    std::string home;
    AppWindow window;
    SharedController controller = std::make_shared<SequenceController>();
};

TEST_F(SequenceRunner, TestButton) {
    Page page;
    AppWindow& window = page.window;
    SequenceController& controller = *page.controller;

    // An invalid plan only shows its message.
    window.setSequenceTab(2);
    toggle_sequence_test(window, controller);
    EXPECT_EQ(window.planMessage(), shown_text(Message::AddKeyStepsFirst));
    EXPECT_EQ(window.sequenceTab(), 2);
    EXPECT_FALSE(controller.running_test);

    // Without Accessibility: the permission texts after the old result was cleared.
    controller.steps = {tap(0), wait(1000)};
    window.set_sent_event_rows({SentEventItem{"down", "A", "0.000 s", true}});
    world::setTrusted(false);
    toggle_sequence_test(window, controller);
    EXPECT_FALSE(controller.running_test);
    EXPECT_EQ(window.checkState(), QStringLiteral("sequence-result"));
    EXPECT_EQ(window.statusTitle(), shown_text(Message::AccessibilityRequired));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::TestSequence));
    EXPECT_EQ(window.sentEvents()->rowCount(), 0);
    EXPECT_EQ(window.sequenceTab(), 0);
    world::setTrusted(true);

    // Pressed again while running (counting down, which never ends by itself
    // here): cancel, say so, disable the button.
    controller.runner_settings.timings.countdown_step = 1h;
    toggle_sequence_test(window, controller);
    ASSERT_TRUE(controller.running_test);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::PreparingTest));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::CancelTest));
    ASSERT_TRUE(wait_until([&] {
        apply_sequence_progress(window, controller);
        return window.statusTitle() != shown_text(Message::PreparingTest);
    }));
    toggle_sequence_test(window, controller);
    EXPECT_TRUE(controller.cancelling);
    EXPECT_EQ(window.sequenceStatus(), shown_text(Message::CancelingAndReleasing));
    EXPECT_FALSE(window.actionEnabled());
    ASSERT_TRUE(page.finish());
    EXPECT_EQ(window.checkState(), QStringLiteral("sequence-result"));
    EXPECT_EQ(window.statusTitle(), shown_text(Message::TestCanceled));
    EXPECT_TRUE(window.actionEnabled());

    // While a key is being picked the button does nothing.
    window.setPickingKey(true);
    toggle_sequence_test(window, controller);
    EXPECT_FALSE(controller.running_test);
}

// The 40 ms timer wakes the window only while a test exists: off when idle,
// on from the start, off again once the result is on screen.
TEST_F(SequenceRunner, ProgressTimerRunsOnlyWhileATestExists) {
    Page page;
    SequencePage sequence_page = start_sequence_progress_timer(page.window, page.controller);
    install_sequence_test_handler(page.window, sequence_page);
    const QTimer& timer = *sequence_page.timer;
    EXPECT_FALSE(timer.isActive());

    page.controller->steps = {tap(0)};
    emit page.window.startSequenceTest();
    ASSERT_TRUE(page.controller->running_test);
    EXPECT_TRUE(timer.isActive());

    // Only the event loop's timer carries the run through to its result.
    spin_for("the run to end", [&] { return !timer.isActive(); });
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(page.controller->running_test);
    EXPECT_EQ(page.window.checkState(), QStringLiteral("sequence-result"));

    // A second test starts it again.
    emit page.window.startSequenceTest();
    EXPECT_TRUE(timer.isActive());
    shutdown_sequence_controller(std::move(sequence_page));
}

// The whole road through the page: a simulated program holds ⌃⌥K.
TEST_F(SequenceRunner, PageRunObservesTheProgramHoldingTheCombination) {
    Page page;
    AppWindow& window = page.window;
    const auto& controller = page.controller;
    world::ProgramSetup setup;
    setup.name = "Grabber";
    setup.hotkeys.push_back(*world::parseCombo("ctrl+option+k"));
    const pid_t program = world::startProgram(setup);

    controller->steps = {down(59), down(58), tap(40), up(58), up(59)};
    refresh_plan_view(window, *controller);

    controller->runner_settings.timings.countdown_step = 1s;
    const auto before = std::chrono::steady_clock::now();
    toggle_sequence_test(window, *controller);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s) << "the UI thread never waits for the run's countdown";
    EXPECT_EQ(window.checkState(), QStringLiteral("sequence-testing"));
    ASSERT_TRUE(page.finish());

    EXPECT_EQ(window.checkState(), QStringLiteral("sequence-result"));
    EXPECT_EQ(window.statusTitle(), shown_text(Message::AppResponsesObserved));
    const auto& sent = window.sentEvents()->rows();
    ASSERT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[2].eventKind, QStringLiteral("down"));
    EXPECT_EQ(sent[3].eventKind, QStringLiteral("up"));
    const auto& responses = window.responses()->rows();
    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses[0].app, QStringLiteral("Grabber"));
    EXPECT_EQ(responses[0].pid, program);
    EXPECT_EQ(responses[0].responseKind, QStringLiteral("carbon"));
    EXPECT_EQ(window.sequenceTab(), 2);
    EXPECT_TRUE(window.sequenceStarted());
    for (const auto& row : window.planSteps()->rows()) EXPECT_TRUE(row.sent);

    ASSERT_FALSE(controller->history.empty());
    EXPECT_EQ(controller->history.front(), controller->steps);
    EXPECT_EQ(load_sequence_history(*history_path())->front(), controller->steps);
    EXPECT_EQ(window.historyEntries()->stringList().size(), 1);

    world::stopProgram("Grabber");
}

}  // namespace
}  // namespace vn
