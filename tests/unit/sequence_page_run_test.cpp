// The sequence page on the UI thread: a run's progress, its cancel and its
// result, and the rows of what was sent and heard.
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
#include "tests/support/sequence_page_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_world.h"

namespace vn {
namespace {

using test_support::shown_text;

using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

using test_support::FakeRun;
using test_support::SequencePage;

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

}  // namespace
}  // namespace vn
