// The sequence page on the UI thread: plan view, editor handlers, mode switch,
// key picking, progress application and the window-event filter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QKeyEvent>
#include <fstream>

#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "src/pages/sequence_key_filter.h"
#include "src/pages/sequence_page.h"
#include "tests/support/message_texts.h"
#include "tests/support/plan_steps.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_world.h"

namespace vn {
namespace {

using test_support::shown_text;

using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

// Key events need the GUI application; it lives until the process ends.
QGuiApplication& app() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    static auto* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// A running test whose progress the test feeds by hand.
struct FakeRun {
    Channel<SequenceProgress>::Sender feed;
    std::shared_ptr<RunningSequenceTest> handle;
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    FakeRun() {
        auto [s, r] = Channel<SequenceProgress>::make();
        feed = std::move(s);
        handle = std::make_shared<RunningSequenceTest>(std::move(r), cancel, std::thread());
    }
};

class SequencePage : public testing::Test {
protected:
    void SetUp() override {
        app();
        home_ = test_support::make_temp_folder("vn-page-home");
        setenv("HOME", home_.c_str(), 1);
        window_.setProfessionalMode(true);
        fill_sequence_views(window_, controller_);
    }
    void TearDown() override { std::filesystem::remove_all(home_); }
    void add(StepAction action, int key_row_or_wait) {
        window_.setStepActionIndex(int(action));
        if (action == StepAction::Wait)
            window_.setWaitMs(key_row_or_wait);
        else
            window_.setSelectedKeyIndex(key_row_or_wait);
        add_sequence_step(window_, controller_);
    }
    // Leaves a visible result behind, so that a reset can be seen.
    void fake_result() {
        SequenceTestResult result;
        result.completed = 1;
        controller_.last_result = result;
        window_.set_sent_event_rows({SentEventItem{"down", "A", "0.000 s", true}});
        window_.setSequenceTab(1);
        window_.setSequenceStatus("x");
        window_.setSequenceStarted(true);
    }
    std::string home_;
    // Where the stand-in looks up the user's folders: never the shared default world.
    test_support::TempWorld world_;
    AppWindow window_;
    SequenceController controller_;
};

TEST_F(SequencePage, PlanView) {
    window_.setLanguage("en");
    refresh_plan_view(window_, controller_);
    EXPECT_EQ(window_.planSteps()->rowCount(), 0);
    EXPECT_EQ(window_.planSummary(), "");
    EXPECT_FALSE(window_.planValid());
    EXPECT_EQ(window_.planMessage(), shown_text(Message::AddKeyStepsFirst, kLanguageEnglish));

    controller_.steps = {tap(0), wait(100)};
    refresh_plan_view(window_, controller_);
    const auto& rows = window_.planSteps()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (SequenceStepRow{"A", 0, 0, false}));
    EXPECT_EQ(rows[1], (SequenceStepRow{"", 3, 100, false}));
    EXPECT_EQ(window_.planSummary(), QStringLiteral("A ↕ → 100 ms"));
    EXPECT_TRUE(window_.planValid());
    EXPECT_EQ(window_.planMessage(), "");

    controller_.steps = {{StepAction::KeyDown, 127, 0}};
    refresh_plan_view(window_, controller_);
    EXPECT_EQ(window_.planSummary(), QStringLiteral("VK 127 ↓"));
    EXPECT_EQ(window_.planSteps()->at(0).keyLabel, "VK 127");

    // Rows marked sent: the last result's count wins over the running count.
    controller_.steps = {tap(0), tap(11), tap(1), tap(2)};
    controller_.completed_steps = 3;
    refresh_plan_view(window_, controller_);
    EXPECT_TRUE(window_.planSteps()->at(2).sent);
    SequenceTestResult result;
    result.completed = 2;
    controller_.last_result = result;
    refresh_plan_view(window_, controller_);
    EXPECT_TRUE(window_.planSteps()->at(1).sent);
    EXPECT_FALSE(window_.planSteps()->at(2).sent);

    refresh_history_list(window_, {{tap(0), wait(100), down(56), up(56)}});
    EXPECT_EQ(window_.historyEntries()->stringList(), QStringList{QStringLiteral("A ↕ → 100 ms → Shift ↓ → Shift ↑")});
}

TEST_F(SequencePage, StartUpFromTheHistory) {
    // Two stored plans: the editor starts with the newest.
    ASSERT_FALSE(save_sequence_history({{tap(0)}, {tap(11)}}, *history_path()));
    AppWindow fresh;
    auto controller = load_sequence_controller(fresh);
    fill_sequence_views(fresh, *controller);
    EXPECT_EQ(controller->steps, SequencePlan{tap(0)});
    EXPECT_EQ(fresh.historyEntries()->rowCount(), 2);
    EXPECT_EQ(fresh.historyError(), "");
    EXPECT_EQ(fresh.keyOptions()->rowCount(), int(key_name_table().size()));
    EXPECT_EQ(key_name_table()[std::size_t(fresh.selectedKeyIndex())].code, 8u);

    for (const auto& spoil : {std::function<void()>([] { std::ofstream(*history_path()) << "junk"; }),
                              std::function<void()>([] { unsetenv("HOME"); })}) {
        spoil();
        AppWindow broken;
        auto empty = load_sequence_controller(broken);
        fill_sequence_views(broken, *empty);
        EXPECT_EQ(broken.historyError(), "load");
        EXPECT_TRUE(empty->steps.empty());
        EXPECT_EQ(broken.historyEntries()->rowCount(), 0);
    }
}

TEST_F(SequencePage, AddStep) {
    const int shift_row = key_name_position(56);
    struct Case {
        StepAction action;
        int value;  // key row, or wait-ms for a wait
        std::optional<SequenceStep> added;
    };
    const Case cases[] = {
        {StepAction::Wait, 5, wait(20)},
        {StepAction::Wait, 5000, wait(2000)},
        {StepAction::Wait, 20, wait(20)},
        {StepAction::Wait, 2000, wait(2000)},
        {StepAction::KeyDown, shift_row, down(56)},
        {StepAction::Tap, -1, std::nullopt},
        {StepAction::Tap, int(key_name_table().size()), std::nullopt},
        {StepAction(4), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        controller_.steps.clear();
        add(c.action, c.value);
        if (c.added) {
            EXPECT_EQ(controller_.steps, SequencePlan{*c.added}) << int(c.action) << "/" << c.value;
        } else {
            EXPECT_TRUE(controller_.steps.empty()) << int(c.action) << "/" << c.value;
        }
    }

    window_.setLanguage("en");
    controller_.steps.assign(32, tap(0));
    fake_result();
    add(StepAction::Tap, 0);
    EXPECT_EQ(controller_.steps.size(), 32u);
    EXPECT_EQ(window_.planMessage(), shown_text(Message::AtMost32Steps, kLanguageEnglish));
    EXPECT_TRUE(controller_.last_result) << "a refused step changes nothing else";
}

TEST_F(SequencePage, EditAndClearSteps) {
    const SequencePlan abc{tap(0), tap(11), tap(8)};
    struct Case {
        int index;
        StepEditOp op;
        std::optional<SequencePlan> after;  // nothing: unchanged, results kept
    };
    const Case cases[] = {
        {0, StepEditOp::MoveUp, std::nullopt},
        {2, StepEditOp::MoveDown, std::nullopt},
        {-1, StepEditOp::Remove, std::nullopt},
        {0, StepEditOp(2), std::nullopt},
        {3, StepEditOp::Remove, std::nullopt},
        {0, StepEditOp::MoveDown, SequencePlan{tap(11), tap(0), tap(8)}},
        {2, StepEditOp::MoveUp, SequencePlan{tap(0), tap(8), tap(11)}},
        {1, StepEditOp::Remove, SequencePlan{tap(0), tap(8)}},
    };
    for (const Case& c : cases) {
        controller_.steps = abc;
        fake_result();
        edit_sequence_step(window_, controller_, c.index, c.op);
        EXPECT_EQ(controller_.steps, c.after.value_or(abc)) << c.index << "/" << int(c.op);
        EXPECT_EQ(controller_.last_result.has_value(), !c.after) << c.index << "/" << int(c.op);
    }

    // Clearing an empty plan still resets the page.
    controller_.steps.clear();
    fake_result();
    window_.setCheckState("sequence-result");
    clear_sequence_steps(window_, controller_);
    EXPECT_FALSE(controller_.last_result);
    EXPECT_EQ(window_.sentEvents()->rowCount(), 0);
    EXPECT_EQ(window_.sequenceTab(), 0);
    EXPECT_EQ(window_.sequenceStatus(), "");
    EXPECT_FALSE(window_.sequenceStarted());
    EXPECT_EQ(window_.checkState(), "sequence-idle");
    EXPECT_FALSE(window_.actionEnabled()) << "an empty plan cannot be tested";
}

TEST_F(SequencePage, EditsIgnoredWhilePickingOrRunning) {
    controller_.history = {{tap(11)}};
    const SequencePlan before{tap(0)};
    auto try_all = [&] {
        add(StepAction::Tap, 0);
        edit_sequence_step(window_, controller_, 0, StepEditOp::Remove);
        clear_sequence_steps(window_, controller_);
        handle_history_entry(window_, controller_, 0, false);
    };
    controller_.steps = before;
    window_.setPickingKey(true);
    try_all();
    EXPECT_EQ(controller_.steps, before);

    window_.setPickingKey(false);
    FakeRun run;
    controller_.running_test = std::move(run.handle);
    try_all();
    toggle_key_picking(window_, controller_);
    switch_mode(window_, controller_, false);
    EXPECT_EQ(controller_.steps, before);
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(window_.professionalMode());
}

TEST_F(SequencePage, KeyPickingToggleAndPick) {
    struct Guard {
        const char* name;
        std::function<void(AppWindow&)> set;
    };
    const Guard blocked[] = {
        {"normal mode", [](AppWindow& w) { w.setProfessionalMode(false); }},
        {"guide open", [](AppWindow& w) { w.setGuideOpen(true); }},
        {"sent tab", [](AppWindow& w) { w.setSequenceTab(1); }},
        {"wait chosen", [](AppWindow& w) { w.setStepActionIndex(int(StepAction::Wait)); }},
    };
    for (const Guard& g : blocked) {
        AppWindow w;
        w.setProfessionalMode(true);
        g.set(w);
        toggle_key_picking(w, controller_);
        EXPECT_FALSE(w.get_picking_key()) << g.name;
        w.setPickingKey(true);
        pick_step_key(w, controller_, 56);
        EXPECT_TRUE(w.get_picking_key()) << g.name << ": a pick outside the conditions does nothing";
    }

    // What is heard: the picked key's name and a cancel (the prompt is the
    // window's own hint line).
    QStringList heard;
    QObject::connect(&window_, &AppWindow::announcementRequested,
                     [&](Topic, const QString& message) { heard << message; });
    window_.setKeyNotListed(true);
    toggle_key_picking(window_, controller_);
    EXPECT_TRUE(window_.get_picking_key());
    EXPECT_FALSE(window_.keyNotListed());
    pick_step_key(window_, controller_, 127);
    EXPECT_TRUE(window_.keyNotListed());
    EXPECT_TRUE(window_.get_picking_key()) << "picking goes on after an unlisted key";
    pick_step_key(window_, controller_, 56);
    EXPECT_EQ(window_.selectedKeyIndex(), key_name_position(56));
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_FALSE(window_.keyNotListed());
    EXPECT_EQ(heard, QStringList{key_name_lookup(56)});
    window_.setLanguage(QStringLiteral("en"));
    toggle_key_picking(window_, controller_);
    toggle_key_picking(window_, controller_);
    EXPECT_FALSE(window_.get_picking_key()) << "the toggle turns picking off again";
    EXPECT_EQ(heard, (QStringList{key_name_lookup(56), shown_text(Message::KeyPickCanceled, kLanguageEnglish)}));
}

TEST_F(SequencePage, SwitchMode) {
    AppWindow w;
    w.setCheckState("available");
    w.setCombinationReady(true);
    w.setPickingKey(true);
    switch_mode(w, controller_, false);
    EXPECT_TRUE(w.get_picking_key()) << "already in Normal mode: nothing changes";
    switch_mode(w, controller_, true);
    EXPECT_EQ(w.checkState(), "sequence-idle");
    EXPECT_FALSE(w.combinationReady());
    EXPECT_FALSE(w.get_picking_key());
    switch_mode(w, controller_, false);
    EXPECT_EQ(w.checkState(), "idle");

    w.setCheckState("locating");
    switch_mode(w, controller_, true);
    EXPECT_FALSE(w.professionalMode());
}

TEST_F(SequencePage, HistoryEntries) {
    const SequencePlan p{tap(0)}, q{tap(11)};
    ASSERT_FALSE(save_sequence_history({p, q}, *history_path()));
    controller_.history = {p, q};
    fake_result();
    handle_history_entry(window_, controller_, 1, false);
    EXPECT_EQ(controller_.steps, q);
    EXPECT_FALSE(controller_.last_result);
    handle_history_entry(window_, controller_, 2, false);
    EXPECT_EQ(controller_.steps, q) << "no such entry";

    // The lock held elsewhere: the notice, nothing else changes.
    const int lock = open(history_lock_path(*history_path()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    handle_history_entry(window_, controller_, 0, true);
    EXPECT_EQ(window_.historyError(), "save");
    EXPECT_EQ(controller_.history.size(), 2u);
    close(lock);

    handle_history_entry(window_, controller_, 1, true);
    EXPECT_EQ(controller_.history, PlanList{p});
    EXPECT_EQ(window_.historyError(), "");
    EXPECT_EQ(controller_.steps, q) << "deleting never changes the editor";
    handle_history_entry(window_, controller_, 0, true);
    EXPECT_TRUE(controller_.history.empty());
    EXPECT_EQ(window_.historyEntries()->rowCount(), 0);
    EXPECT_TRUE(load_sequence_history(*history_path())->empty());
}

TEST_F(SequencePage, ProgressMessages) {
    controller_.steps = {tap(0), tap(11)};
    FakeRun run;
    controller_.running_test = std::move(run.handle);
    controller_.admin_listen = true;

    window_.setLanguage("en");
    run.feed.send(progress::Preparing{});
    run.feed.send(progress::Countdown{3});
    apply_sequence_progress(window_, controller_);
    EXPECT_EQ(window_.checkState(), "sequence-testing");
    EXPECT_EQ(window_.statusTitle(), shown_text(Message::SequenceStartsSoon, kLanguageEnglish));
    EXPECT_EQ(window_.sequenceStatus(), "3 seconds until sending");
    EXPECT_TRUE(window_.sequenceStarted());
    EXPECT_TRUE(window_.sequenceAdminListening());

    // Countdown 1 and Sending in one tick: the sending texts remain; the plan is recorded.
    run.feed.send(progress::Countdown{1});
    run.feed.send(progress::Sending{});
    apply_sequence_progress(window_, controller_);
    EXPECT_EQ(window_.statusTitle(), shown_text(Message::TestingSequence, kLanguageEnglish));
    EXPECT_EQ(window_.sequenceStatus(), "");
    EXPECT_EQ(*load_sequence_history(*history_path()), PlanList{controller_.steps});
    EXPECT_EQ(window_.historyEntries()->rowCount(), 1);

    run.feed.send(progress::StepsDone{1});
    apply_sequence_progress(window_, controller_);
    EXPECT_EQ(window_.sequenceStatus(), "Steps completed: 1/2");
    EXPECT_TRUE(window_.planSteps()->at(0).sent);

    controller_.cancelling = true;
    window_.setSequenceStatus("cancelling");
    run.feed.send(progress::StepsDone{2});
    apply_sequence_progress(window_, controller_);
    EXPECT_EQ(window_.sequenceStatus(), "cancelling");
    EXPECT_TRUE(window_.planSteps()->at(1).sent);

    run.feed.send(progress::Finished{std::nullopt, Message::AdminObserverUnsupported});
    apply_sequence_progress(window_, controller_);
    EXPECT_FALSE(controller_.running_test);
    EXPECT_TRUE(run.cancel->load()) << "dropping the handle cancels";
    EXPECT_EQ(window_.checkState(), "sequence-result");
    EXPECT_EQ(window_.statusTitle(), shown_text(Message::CouldNotStartTest, kLanguageEnglish));
    EXPECT_EQ(window_.sequenceStatus(), shown_text(Message::AdminObserverUnsupported, kLanguageEnglish));
    EXPECT_EQ(window_.sequenceTab(), 0);
}

// After shown_text(Message::CancelTest, kLanguageEnglish) the button stays disabled and the cancelling line stays
// until the result, whatever countdown or sending message was still on its way.
TEST_F(SequencePage, ACancelHoldsItsLineAndButtonUntilTheResult) {
    controller_.steps = {tap(0)};
    FakeRun run;
    controller_.running_test = std::move(run.handle);
    const QString cancelling = shown_text(Message::CancelingAndReleasing);
    const std::vector<SequenceProgress> late[] = {
        {progress::Countdown{3}},
        {progress::Countdown{1}, progress::Sending{}, progress::StepsDone{1}},
    };
    // The button keeps the focus through the cancel: pressed again, it says
    // the line again and asks for nothing more.
    QStringList heard;
    QObject::connect(&window_, &AppWindow::announcementRequested,
                     [&](Topic, const QString& message) { heard << message; });
    for (const auto& messages : late) {
        toggle_sequence_test(window_, controller_);
        ASSERT_TRUE(run.cancel->load());
        for (const SequenceProgress& message : messages) run.feed.send(message);
        apply_sequence_progress(window_, controller_);
        EXPECT_EQ(window_.sequenceStatus(), cancelling);
        EXPECT_FALSE(window_.actionEnabled());
    }
    EXPECT_EQ(heard, QStringList{cancelling});
    SequenceTestResult result;
    result.cancelled = result.incomplete = true;
    run.feed.send(progress::Finished{result, {}});
    apply_sequence_progress(window_, controller_);
    EXPECT_EQ(window_.statusTitle(), shown_text(Message::TestCanceled));
    EXPECT_TRUE(window_.actionEnabled());
}

TEST_F(SequencePage, ResultTexts) {
    auto sent = [] {
        SentEvent e;
        e.label = "A";
        e.down = true;
        return e;
    };
    auto response = [](std::optional<std::pair<std::size_t, std::size_t>> link) {
        ObservedResponse r;
        r.path = "/Applications/Example.app/Contents/MacOS/Example";
        r.pid = 77;
        r.link = link;
        return r;
    };
    struct Case {
        const char* name;
        std::function<void(SequenceTestResult&)> make;
        QString title;
        QString status;
        int tab;
    };
    const Case cases[] = {
        {"release unconfirmed wins",
         [&](auto& r) {
             r.release_unconfirmed = r.cancelled = r.incomplete = true;
             r.message = Message::KeysMayRemainHeld;
         },
         shown_text(Message::TestStopped), shown_text(Message::KeysMayRemainHeld), 0},
        {"message", [](auto& r) { r.message = Message::ReleaseHeldKeysBeforeTest; },
         shown_text(Message::TestDidNotComplete), shown_text(Message::ReleaseHeldKeysBeforeTest), 0},
        {"cancelled", [](auto& r) { r.cancelled = r.incomplete = true; }, shown_text(Message::TestCanceled), {}, 0},
        {"incomplete",
         [&](auto& r) {
             r.incomplete = true;
             r.sent_events = {sent()};
         },
         shown_text(Message::TestResultsIncomplete),
         {},
         1},
        {"linked",
         [&](auto& r) {
             r.sent_events = {sent()};
             r.observed_responses = {response(std::pair{0u, 0u})};
         },
         shown_text(Message::AppResponseLinked),
         {},
         2},
        {"observed",
         [&](auto& r) {
             r.sent_events = {sent()};
             r.observed_responses = {response({})};
         },
         shown_text(Message::AppResponsesObserved),
         {},
         2},
        {"nothing",
         [&](auto& r) {
             r.sent_events = {sent(), sent()};
         },
         shown_text(Message::NoAppResponseObserved),
         {},
         1},
    };
    for (const Case& c : cases) {
        controller_.steps = {tap(0)};
        FakeRun run;
        controller_.running_test = std::move(run.handle);
        SequenceTestResult result;
        c.make(result);
        run.feed.send(progress::Finished{result, {}});
        apply_sequence_progress(window_, controller_);
        EXPECT_EQ(window_.statusTitle(), c.title) << c.name;
        EXPECT_EQ(window_.sequenceStatus(), c.status) << c.name;
        EXPECT_EQ(window_.sequenceTab(), c.tab) << c.name;
        EXPECT_EQ(window_.actionLabel(), shown_text(Message::TestAgain)) << c.name;
        EXPECT_EQ(window_.sentEvents()->rowCount(), int(result.sent_events.size())) << c.name;
        EXPECT_TRUE(controller_.last_result) << c.name;
    }
}

TEST(SequenceRows, SentEventKindsAndTimes) {
    SentEvent e;
    e.label = "A";
    e.offset = std::chrono::milliseconds(1250);
    e.held = e.down = true;
    EXPECT_EQ(sent_event_item(e), (SentEventItem{"held", "A", "1.250 s", true}));
    e.held = false;
    e.repeat = true;
    EXPECT_EQ(sent_event_item(e).eventKind, "repeat");
    e.repeat = false;
    EXPECT_EQ(sent_event_item(e).eventKind, "down");
    e.down = false;
    e.up_missing = true;
    e.offset = std::chrono::milliseconds(5);
    EXPECT_EQ(sent_event_item(e), (SentEventItem{"up-missing", "A", "0.005 s", true}));
    e.up_missing = false;
    EXPECT_EQ(sent_event_item(e).eventKind, "up");
}

TEST(SequenceRows, ResponseAppNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Example.app/Contents/MacOS/Example", "Example"},
        {"/usr/bin/tool.bin", "tool"},
        {"/opt/.hidden", ".hidden"},
        {"", "PID 42"},
        {"/", "PID 42"},
        {"/usr/..", "PID 42"},
        {"/usr/bin/", "bin"},
        {"relative.app", "relative"},
    };
    for (const auto& [path, app] : cases) {
        ObservedResponse r;
        r.path = QString::fromUtf8(path);
        r.pid = 42;
        r.offset = std::chrono::milliseconds(120);
        const ResponseItem item = response_item(r, {});
        EXPECT_EQ(item.app, QString::fromUtf8(app)) << path;
        EXPECT_EQ(item.time, "0.120 s");
        EXPECT_EQ(item.bitness, "64-bit");
        EXPECT_EQ(item.responseKind, "carbon");
        EXPECT_EQ(item.detail, "");
        EXPECT_FALSE(item.linked);
    }
    std::vector<SentEvent> sent(2);
    sent[0].offset = std::chrono::milliseconds(1250);
    sent[1].offset = std::chrono::milliseconds(1310);
    ObservedResponse linked;
    linked.link = std::pair{0u, 1u};
    linked.kind = 9;
    linked.slot = 4;
    const ResponseItem item = response_item(linked, sent);
    EXPECT_EQ(item.input, QStringLiteral("1.250–1.310 s"));
    EXPECT_EQ(item.responseKind, "gd-notice");
    EXPECT_EQ(item.detail, "4");
    EXPECT_TRUE(item.linked);
}

// X11 scan codes (evdev + 8) of a few keys.
constexpr quint32 kScanA = 38, kScanEsc = 9, kScanB = 56;

QKeyEvent key(QEvent::Type type, quint32 scan, bool repeat = false) {
    return QKeyEvent(type, 0, Qt::NoModifier, scan, 0, 0, QString(), repeat);
}

// Each event at a later time than the one before, unless told to share the last one.
void stamp(QInputEvent& event, bool sameTime) {
    static quint64 time = 0;
    event.setTimestamp(sameTime ? time : ++time);
}

TEST_F(SequencePage, WindowEventFilter) {
    std::vector<int> picked;
    window_.install(&AppWindow::pickerKeyPressed, [&](int code) {
        picked.push_back(code);
        pick_step_key(window_, controller_, code);
    });
    KeyPickFilter filter(&window_);
    auto press = [&](quint32 scan, bool repeat = false, bool sameTime = false) {
        auto e = key(QEvent::KeyPress, scan, repeat);
        stamp(e, sameTime);
        return filter.filter_test_window_event(&e);
    };
    auto release = [&](quint32 scan, bool repeat = false) {
        auto e = key(QEvent::KeyRelease, scan, repeat);
        stamp(e, false);
        return filter.filter_test_window_event(&e);
    };

    // Not picking, nothing consumed: everything passes.
    EXPECT_FALSE(press(kScanA));
    EXPECT_FALSE(release(kScanA));

    // A key held before picking began does not pick when it repeats.
    EXPECT_FALSE(press(kScanB));
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanB, true));
    EXPECT_TRUE(picked.empty());
    EXPECT_FALSE(release(kScanB)) << "its press was never taken";

    // A fresh A picks code 0; its repeats and release are stopped.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA));
    EXPECT_EQ(picked, std::vector<int>{0});
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(press(kScanA, true));
    EXPECT_TRUE(release(kScanA));
    EXPECT_FALSE(press(kScanA)) << "with picking over, A reaches the toolkit again";
    EXPECT_FALSE(release(kScanA));

    // Held while picking under X11, whose repeats come as release/press pairs
    // marked as repeats: every repeat and the real release stay hidden.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA));
    EXPECT_EQ(picked.back(), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(release(kScanA, true)) << "repeat " << i;
        EXPECT_TRUE(press(kScanA, true)) << "repeat " << i;
    }
    EXPECT_TRUE(release(kScanA));
    EXPECT_FALSE(press(kScanA));
    EXPECT_FALSE(release(kScanA));

    // A press at the very time of the taken key's release is a fresh press
    // unless marked as a repeat: a screen reader's bridge re-sends every key
    // event with one and the same time.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA));
    EXPECT_TRUE(release(kScanA));
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA, false, true));
    EXPECT_EQ(picked.size(), 4u) << "the second A picked nothing";
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(release(kScanA));
    EXPECT_FALSE(press(kScanA));
    EXPECT_FALSE(release(kScanA));

    // Already down when picking began, repeating the X11 way: its repeats never
    // pick, and the next fresh key does.
    EXPECT_FALSE(press(kScanB));
    EXPECT_FALSE(release(kScanB, true));
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanB, true));
    EXPECT_FALSE(release(kScanB, true));
    EXPECT_TRUE(press(kScanB, true));
    EXPECT_EQ(picked.back(), 0) << "B's repeats picked nothing";
    EXPECT_TRUE(window_.get_picking_key());
    EXPECT_FALSE(release(kScanB));
    EXPECT_TRUE(press(kScanA));
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(release(kScanA));

    // Esc is picked like any key; a key without a macOS code is not listed.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(0));
    EXPECT_TRUE(window_.keyNotListed());
    EXPECT_TRUE(window_.get_picking_key());
    EXPECT_TRUE(press(kScanEsc));
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(picked.back(), 53);

    // Losing focus ends picking and forgets both key sets.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA, true));  // a repeat: consumed, not picked
    QFocusEvent out(QEvent::FocusOut);
    EXPECT_FALSE(filter.filter_test_window_event(&out));
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_FALSE(release(kScanA));

    // Any event re-checks the guard.
    const std::function<void(AppWindow&)> breakers[] = {
        [](AppWindow& w) { w.setSequenceTab(1); }, [](AppWindow& w) { w.setGuideOpen(true); },
        [](AppWindow& w) { w.setStepActionIndex(int(StepAction::Wait)); },
        [](AppWindow& w) { w.setProfessionalMode(false); }, [](AppWindow& w) { w.setCheckState("sequence-testing"); }};
    for (const auto& breaker : breakers) {
        AppWindow w;
        w.setProfessionalMode(true);
        w.setPickingKey(true);
        breaker(w);
        KeyPickFilter f(&w);
        QEvent move(QEvent::MouseMove);
        EXPECT_FALSE(f.filter_test_window_event(&move));
        EXPECT_FALSE(w.get_picking_key());
    }
}

}  // namespace
}  // namespace vn
