// The listener page on the UI thread: its start handler, candidate list and
// outcomes, with real guardian children (this executable serves as the
// guardian too) against a fresh simulated world.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "src/macos/filters.h"
#include "src/macos/filters_messages.h"
#include "src/pages/check_status.h"
#include "src/pages/listener_page.h"
#include "src/pages/messages.h"
#include "standin/CoreFoundation.h"
#include "standin/internal.h"
#include "tests/support/event_loop_wait.h"
#include "tests/support/guardian_clock.h"
#include "tests/support/listener_check.h"
#include "tests/support/listener_result.h"
#include "tests/support/message_texts.h"
#include "tests/support/qt_printers.h"
#include "tests/support/world_programs.h"

namespace vn {

namespace {

using test_support::shown_text;

using test_support::combo;
using test_support::GuardianClock;
using test_support::job_for;
using test_support::kCtrlOption;
using test_support::kHangCeiling;
using test_support::kK;
using test_support::program_path;
using test_support::program_tap_states;
using test_support::show_listener_outcome;
using test_support::spin_for;
using test_support::start_program;
using test_support::tap;
using test_support::TempWorld;
using test_support::wait_for;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

using test_support::delivered;

// A check that throws still ends the page's "locating", with a failure that
// says the restoration is not confirmed.
TEST(ListenerCheckWorker, ACheckThatThrowsEndsInAFailure) {
    const ListenerCheckBody throwing[] = {
        [](const ListenerCheckJob&) -> ListenerCheckOutcome { throw std::runtime_error("fault"); },
        [](const ListenerCheckJob&) -> ListenerCheckOutcome { throw 42; },
    };
    for (const ListenerCheckBody check : throwing) {
        AppWindow window;
        window.setListenerCheckRunning(true);
        window.setCheckState(u"locating"_s);
        ListenerCheckJob job = job_for({}, make_cancel_flag());
        std::thread(run_listener_check, std::move(job), WindowRef(&window), check).join();
        spin_for("the check's failure to be shown", [&] { return window.checkState() != u"locating"_s; });
        EXPECT_EQ(window.checkState(), u"error"_s);
        EXPECT_EQ(window.statusDetail(), shown_text(listener_error(ListenerFault::NotRestored).message));
        EXPECT_FALSE(window.listenerCheckRunning());
    }
}

// After a cancel the page returns to idle, unless some listener may still be
// off: that failure is shown whatever its text reads in the language chosen.
TEST(ListenerCheckPage, ACancelledCheckShowsOnlyAnUnconfirmedRestore) {
    const struct {
        const char* name;
        ListenerFault fault;
        bool cancelled;
        QString state;
    } cases[] = {
        {"cancelled, not restored", ListenerFault::NotRestored, true, u"error"_s},
        {"cancelled, state changed", ListenerFault::StateChanged, true, u"idle"_s},
        {"cancelled, observation broken", ListenerFault::ObservationBroken, true, u"idle"_s},
        {"not cancelled, state changed", ListenerFault::StateChanged, false, u"error"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppWindow window;
        const CancelFlag cancel = make_cancel_flag();
        cancel->store(c.cancelled);
        ListenerCheckOutcome outcome = ListenerCheckOutcome::failed(listener_error(c.fault));
        show_listener_outcome(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), c.state);
        EXPECT_FALSE(window.listenerCheckRunning());
        // The decision rests on the fault, not on the text it carries.
        std::get<ListenerCheckOutcome::Failed>(outcome.value).message = Message::Cancel;
        show_listener_outcome(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), c.state);
    }
}

// ---- the handler on the UI thread ----

class StartHandler : public testing::Test {
protected:
    StartHandler() {
        ::setenv("VORNACLE_OPENER", "/bin/true", 1);
        dropper = start_program("Dropper", {"active:drop:ctrl+option+k"});
        start_program("Owner", {}, {"ctrl+option+k"});
        before = program_tap_states();
        *captured = CapturedCombination{u"K"_s, kCtrlOption, kK};
        window.setCombinationReady(true);
        window.setCheckState(u"occupied"_s);
        list_listener_candidates(ref, entries);
        toggle_candidate_selection(ref, 0, true);
    }
    // A check that a failing test left running ends with the fixture, so the
    // failure is reported and the program goes on.
    ~StartHandler() override {
        take_and_set_cancel(checkCancel);
        take_and_join_worker(checkWorker);
    }
    void start_check() { start_listener_check(ref, captured, entries, checkCancel, checkWorker); }
    // Runs the event loop until the worker's outcome has been shown (a check
    // waits out its guardians' ends, so its ceiling is twice the usual).
    bool wait_for_outcome() {
        return spin_for(
            "the check's outcome to be shown", [&] { return !window.listenerCheckRunning(); }, 2 * kHangCeiling);
    }

    TempWorld world;
    pid_t dropper = 0;
    std::map<uint32_t, bool> before;
    AppWindow window;
    WindowRef ref{&window};
    CapturedCell captured = make_captured_cell();
    CandidateEntries entries = make_candidate_entries();
    CancelCell checkCancel = make_cancel_cell();
    WorkerCell checkWorker = make_worker_cell();
};

TEST_F(StartHandler, DoesNothingUnlessEverythingIsInPlace) {
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"panel closed", [this] { window.setAppPanelOpen(false); }},
        {"while locating", [this] { window.setCheckState(u"locating"_s); }},
        {"no combination", [this] { captured->reset(); }},
        {"nothing ticked", [this] { toggle_candidate_selection(ref, 0, false); }},
        // The panel refuses a tick past the limit; the handler holds it too.
        {"more ticked than a check takes",
         [this] {
             for (int i = 0; i < limit::maxListenerApps; ++i)
                 start_program("Extra" + std::to_string(i), {"active:pass"});
             list_listener_candidates(ref, entries);
             auto rows = window.listenerCandidates()->rows();
             for (auto& row : rows) row.selected = true;
             window.listenerCandidates()->setRows(rows);
             EXPECT_EQ(rows.size(), limit::maxListenerApps + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.setAppPanelOpen(true);
        window.setCheckState(u"occupied"_s);
        *captured = CapturedCombination{u"K"_s, kCtrlOption, kK};
        toggle_candidate_selection(ref, 0, true);
        c.arrange();
        const QString state = window.checkState();
        const bool open = window.appPanelOpen();
        start_check();
        EXPECT_EQ(window.checkState(), state);
        EXPECT_EQ(window.appPanelOpen(), open);
        EXPECT_FALSE(window.listenerCheckRunning());
        EXPECT_FALSE(checkWorker->joinable());
        take_and_set_cancel(checkCancel);  // a check started by mistake ends before the next case
        take_and_join_worker(checkWorker);
    }
}

TEST_F(StartHandler, UntrustedKeepsThePanelOpenWithThePermissionText) {
    world::setTrusted(false);
    start_check();
    EXPECT_TRUE(window.appPanelOpen());
    EXPECT_EQ(window.appPanelStatus(), shown_text(Message::AllowThenStartCheck));
    EXPECT_EQ(window.checkState(), u"occupied"_s);
    EXPECT_EQ(world::statusJson().at("accessRequests"), 1);
    EXPECT_FALSE(checkWorker->joinable());
}

TEST_F(StartHandler, CancelShowsRestoringUntilTheListenersAreBack) {
    start_check();
    EXPECT_FALSE(window.appPanelOpen());
    EXPECT_TRUE(window.listenerCheckRunning());
    EXPECT_EQ(window.checkState(), u"locating"_s);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::CheckingListeners));
    // Wait until the guardian holds the dropper's tap off, then cancel.
    ASSERT_TRUE(spin_for("the guardian to hold the dropper's tap off",
                         [&] { return !test_support::tap_states(dropper).begin()->second; }));
    cancel_running_check(ref, checkCancel);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::RestoringListeners));
    EXPECT_FALSE(window.actionEnabled());
    EXPECT_EQ(window.checkState(), u"locating"_s);
    ASSERT_TRUE(wait_for_outcome());
    EXPECT_EQ(window.checkState(), u"idle"_s);
    EXPECT_EQ(program_tap_states(), before);
    take_and_join_worker(checkWorker);
}

// What the entry does when the window closes mid-check: the cancel, then the
// wait for the worker, which returns only after every guardian restored.
TEST_F(StartHandler, ShutdownWaitsForTheRestore) {
    start_check();
    ASSERT_TRUE(wait_for("the guardian to hold the dropper's tap off",
                         [this] { return !test_support::tap_states(dropper).begin()->second; }));
    take_and_set_cancel(checkCancel);
    take_and_join_worker(checkWorker);
    EXPECT_EQ(program_tap_states(), before);
}

// ---- candidates and selection (UI thread) ----

class Candidates : public testing::Test {
protected:
    Candidates() {
        window.setCombinationReady(true);
        window.setCheckState(u"available"_s);
    }
    TempWorld world;
    AppWindow window;
    CandidateEntries entries = make_candidate_entries();
    WindowRef ref{&window};
};

TEST_F(Candidates, ListingFillsRowsBesideTheirRecords) {
    const pid_t a = start_program("Alpha", {"active:pass"});
    const pid_t b = start_program("Beta", {"active:drop:ctrl+option+k"});
    list_listener_candidates(ref, entries);
    EXPECT_TRUE(window.appPanelOpen());
    EXPECT_EQ(window.appPanelStatus(), shown_text(Message::CandidatesOnly));
    const auto& rows = window.listenerCandidates()->rows();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(entries->size(), 2u);
    const pid_t first = std::min(a, b);
    EXPECT_EQ(rows[0].pid, first);
    EXPECT_EQ(rows[0].name, first == a ? u"Alpha"_s : u"Beta"_s);
    EXPECT_EQ(rows[0].path.toStdString(), program_path(first));
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ((*entries)[0].record.at("pid"), first);
    EXPECT_EQ(window.selectedAppCount(), 0);

    toggle_candidate_selection(ref, 1, true);
    EXPECT_EQ(window.selectedAppCount(), 1);
    EXPECT_EQ(selected_candidates(*entries, *window.listenerCandidates()).at(0).pid, uint32_t(std::max(a, b)));
    list_listener_candidates(ref, entries);  // refreshing clears every tick
    EXPECT_EQ(window.selectedAppCount(), 0);
    EXPECT_TRUE(selected_candidates(*entries, *window.listenerCandidates()).empty());
}

TEST_F(Candidates, PanelStatesAsATable) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool opens;
        QString status;
    } cases[] = {
        {"no combination", [&] { window.setCombinationReady(false); }, false, {}},
        {"while locating", [&] { window.setCheckState(u"locating"_s); }, false, {}},
        {"no candidates", [] {}, true, shown_text(Message::NoListenerCandidates)},
        {"list unreadable", [] { world::setTapListCount(512); }, true, shown_text(Message::CannotListListeners)},
        {"in English",
         [&] {
             window.setLanguage(u"en"_s);
             world::setTapListCount(512);
         },
         true, shown_text(listener_error(ListenerFault::CannotList).message, kLanguageEnglish)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.setAppPanelOpen(false);
        window.setAppPanelStatus({});
        window.setCombinationReady(true);
        window.setCheckState(u"available"_s);
        window.setLanguage(u"zh"_s);
        c.arrange();
        list_listener_candidates(ref, entries);
        EXPECT_EQ(window.appPanelOpen(), c.opens);
        EXPECT_EQ(window.appPanelStatus(), c.status);
        EXPECT_EQ(window.listenerCandidates()->rowCount(), 0);
        world::setTapListCount(std::nullopt);
    }
}

// A look that cannot be made (no descriptor left) proves no listener gone:
// the list says it could not be read, the programs stay in the world, and
// the next listing, with descriptors again, shows them all.
TEST_F(Candidates, ShortOfDescriptorsTheListSaysSoAndNoProgramLeaves) {
    start_program("Alpha", {"active:pass"}, {"ctrl+option+j"});
    start_program("Beta", {"active:drop:ctrl+option+k"});
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free descriptor becomes the limit: no new one can be had.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    list_listener_candidates(ref, entries);
    const std::size_t programsShort = world::programs().size();
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(window.appPanelStatus(), shown_text(Message::CannotListListeners));
    EXPECT_EQ(window.listenerCandidates()->rowCount(), 0);
    EXPECT_EQ(programsShort, 2u);
    EXPECT_EQ(world::programs().size(), 2u);
    EXPECT_EQ(world::statusJson().at("registrations").size(), 1u);
    list_listener_candidates(ref, entries);
    EXPECT_EQ(window.listenerCandidates()->rowCount(), 2);
}

TEST_F(Candidates, AtMostSixTicks) {
    QList<ListenerCandidateRow> rows;
    for (int i = 0; i < 8; ++i) rows.push_back({u"P"_s + QString::number(i), u"/p"_s, 100 + i, false});
    window.listenerCandidates()->setRows(rows);
    for (int i = 0; i < 7; ++i) toggle_candidate_selection(ref, i, true);
    EXPECT_EQ(window.selectedAppCount(), 6);
    EXPECT_FALSE(window.listenerCandidates()->at(6).selected);
    toggle_candidate_selection(ref, 0, true);  // already ticked, still refused at six
    EXPECT_EQ(window.selectedAppCount(), 6);
    toggle_candidate_selection(ref, 2, false);
    toggle_candidate_selection(ref, 7, true);
    EXPECT_EQ(window.selectedAppCount(), 6);
    EXPECT_TRUE(window.listenerCandidates()->at(7).selected);
    toggle_candidate_selection(ref, -1, false);
    toggle_candidate_selection(ref, 8, true);
    EXPECT_EQ(window.selectedAppCount(), 6);
}

}  // namespace
}  // namespace vn
