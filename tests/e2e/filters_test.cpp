// The global-listener check in-process with real guardian children (this
// executable serves as the guardian too), against a fresh simulated world.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "native/vornacle_native.h"
#include "src/macos/filters.h"
#include "src/macos/filters_messages.h"
#include "src/pages/check_status.h"
#include "src/pages/listener_page.h"
#include "src/pages/messages.h"
#include "standin/CoreFoundation.h"
#include "standin/internal.h"
#include "tests/support/guardian_clock.h"
#include "tests/support/message_texts.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"
#include "tests/unit/native_world.h"

namespace vn {

// A failing comparison shows the fault and its text.
void PrintTo(const ListenerError& error, std::ostream* out) {
    *out << "ListenerFault " << int(error.code) << " message " << int(error.message);
}

namespace {

using test_support::shown_text;

using test_support::GuardianClock;
using test_support::wait_until;
using testing_support::combo;
using testing_support::FreshWorld;
using testing_support::program_tap_states;
using testing_support::tap;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

constexpr uint16_t kK = 40;
constexpr uint32_t kCtrlOption = 0x1000 | 0x800;

pid_t start(const std::string& name, const std::vector<std::string>& taps,
            const std::vector<std::string>& hotkeys = {}) {
    return testing_support::start_program(name, taps, hotkeys);
}

std::string path_of(pid_t pid) { return testing_support::program_path(pid); }

using testing_support::delivered;

std::vector<CandidateEntry> listed_entries() {
    auto parsed = parse_native_json(vn_filter_candidates());
    auto entries = parse_candidates(parsed->at("candidates"));
    return *entries;
}

ListenerCheckJob job_for(std::vector<CandidateEntry> entries, CancelFlag cancel) {
    return ListenerCheckJob{kCtrlOption, kK, u"K"_s, std::move(entries), std::move(cancel)};
}

// The page after the worker's closure ran, as the UI thread sees it.
void show(AppWindow& window, const ListenerCheckOutcome& outcome, const CancelFlag& cancel) {
    window.setListenerCheckRunning(true);
    window.setCheckState(u"locating"_s);
    window.setCombinationLabel(u"⌃ + ⌥ + K"_s);
    show_listener_result(outcome, cancel, WindowRef(&window));
}

class ListenerCheck : public testing::Test {
protected:
    FreshWorld world;
};

TEST_F(ListenerCheck, NamesTheListenerThatSwallowsTheCombination) {
    const pid_t dropper = start("Dropper", {"active:drop:ctrl+option+k"});
    const pid_t passer = start("Passer", {"active:pass", "listen"});
    const pid_t owner = start("Owner", {}, {"ctrl+option+k"});
    const pid_t counter = start("Counter", {"listen,at=hid,mask=1024"});
    const auto before = program_tap_states();

    const auto entries = listed_entries();
    ASSERT_EQ(entries.size(), 2u);
    const CancelFlag cancel = make_cancel_flag();
    const ListenerCheckOutcome outcome = check_listeners(job_for(entries, cancel));

    const auto* done = std::get_if<ListenerCheckOutcome::Done>(&outcome.value);
    ASSERT_NE(done, nullptr) << int(std::get<ListenerCheckOutcome::Failed>(outcome.value).fault);
    EXPECT_EQ(done->changed, (std::vector<ProcessRef>{{QString::fromStdString(path_of(dropper)), uint32_t(dropper)}}));
    EXPECT_EQ(done->receivers, (std::vector<ProcessRef>{{QString::fromStdString(path_of(owner)), uint32_t(owner)}}));
    EXPECT_EQ(delivered(counter), 2u + 3u * 2u);  // key-downs posted
    EXPECT_EQ(program_tap_states(), before);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
    (void)passer;

    AppWindow window;
    show(window, outcome, cancel);
    EXPECT_EQ(window.checkState(), u"filter-result"_s);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ListenerCheckComplete));
    EXPECT_FALSE(window.listenerCheckRunning());
    const QString dropperPath = QString::fromStdString(path_of(dropper));
    const QString ownerPath = QString::fromStdString(path_of(owner));
    EXPECT_EQ(window.resultDetails(), shown_text(Message::AppsChangedDelivery) + u"\nDropper · PID "_s +
                                          QString::number(dropper) + u"\n"_s + dropperPath + u"\n\n"_s +
                                          shown_text(Message::HotkeyReceivers) + u"\nOwner · PID "_s +
                                          QString::number(owner) + u"\n"_s + ownerPath + u"\n"_s);
}

TEST_F(ListenerCheck, CancelledAtEachStageStillRestoresEveryTap) {
    const pid_t dropper = start("Dropper", {"active:drop:ctrl+option+k", "active:pass,at=hid"});
    start("Owner", {}, {"ctrl+option+k"});
    const auto before = program_tap_states();
    const auto entries = listed_entries();

    // Each guardian waits for this file before it reads its request.
    const std::string gate = world.root() + "/gate";
    const struct {
        const char* stage;
        std::function<void(const CancelFlag&)> canceller;
        ListenerFault fault;
    } cases[] = {
        {"waiting for ready",
         [this, &gate](const CancelFlag& cancel) {
             // The guardian exists once the worker waits for its ready line.
             wait_until([this] { return testing_support::running_guardians(world.folder()) > 0; });
             cancel->store(true);
             std::ofstream{gate};
         },
         ListenerFault::CannotStart},
        {"observing",
         [dropper, &gate](const CancelFlag& cancel) {
             std::ofstream{gate};
             // Every listener is off and the check observes with its own taps
             // (after the guardian's ready line, which a cancel would refuse).
             wait_until([dropper] {
                 bool off = true;
                 for (const auto& [id, enabled] : testing_support::tap_states(dropper)) off = off && !enabled;
                 return off && !testing_support::tap_states(getpid()).empty();
             });
             cancel->store(true);
         },
         ListenerFault::ObservationBroken},
    };
    ::setenv("VN_TEST_GUARDIAN_GATE", gate.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        std::remove(gate.c_str());
        const CancelFlag cancel = make_cancel_flag();
        std::thread canceller(c.canceller, cancel);
        const ListenerCheckOutcome outcome = check_listeners(job_for(entries, cancel));
        canceller.join();
        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->fault, c.fault);
        EXPECT_EQ(failed->message, listener_error(c.fault).message);
        EXPECT_EQ(program_tap_states(), before);

        AppWindow window;
        show(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), u"idle"_s);
        EXPECT_FALSE(window.listenerCheckRunning());
    }
    ::unsetenv("VN_TEST_GUARDIAN_GATE");
}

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
        QElapsedTimer waited;
        waited.start();
        while (window.checkState() == u"locating"_s && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(10ms);
        }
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
        show(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), c.state);
        EXPECT_FALSE(window.listenerCheckRunning());
        // The decision rests on the fault, not on the text it carries.
        std::get<ListenerCheckOutcome::Failed>(outcome.value).message = Message::Cancel;
        show(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), c.state);
    }
}

TEST_F(ListenerCheck, FailuresBeforeAnyTapIsTouched) {
    const pid_t dropper = start("Dropper", {"active:drop:ctrl+option+k"});
    const auto entries = listed_entries();
    const auto before = program_tap_states();
    const struct {
        const char* name;
        std::function<void()> arrange;
        ListenerFault fault;
    } cases[] = {
        {"no tap switch", [] { world::setTapSwitch(world::TapSwitch::missingLibrary); }, ListenerFault::Unsupported},
        {"key held", [] { world::holdKey(56); }, ListenerFault::ReleaseKeys},
        {"secure input", [] { world::setSecureInput(true); }, ListenerFault::SecureInput},
        {"program quit", [] { world::stopProgram("Dropper"); }, ListenerFault::StateChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const ListenerCheckOutcome outcome = check_listeners(job_for(entries, make_cancel_flag()));
        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->fault, c.fault);
        EXPECT_EQ(failed->message, listener_error(c.fault).message);
        world::setTapSwitch(world::TapSwitch::present);
        world::releaseKey(56);
        world::setSecureInput(false);
        EXPECT_EQ(program_tap_states(), world::programs().empty() ? decltype(before){} : before);
    }
    (void)dropper;
}

// With nothing switched off there is nothing to verify at the end: a tap list
// that cannot be read then neither hides why the check ended nor turns a
// cancel into an error.
TEST_F(ListenerCheck, NothingSwitchedOffLeavesNothingToVerify) {
    start("Dropper", {"active:drop:ctrl+option+k"});
    const auto entries = listed_entries();
    const struct {
        const char* name;
        bool cancelled;
        Message message;
        QString page;
    } cases[] = {
        {"failed", false, Message::ListenerStateChanged, u"error"_s},
        {"cancelled", true, Message::CannotStartListenerCheck, u"idle"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world::setFault(world::Call::CGGetEventTapList);
        const CancelFlag cancel = make_cancel_flag();
        cancel->store(c.cancelled);
        const ListenerCheckOutcome outcome = check_listeners(job_for(entries, cancel));
        world::clearFaults();
        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->message, c.message);

        AppWindow window;
        show(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), c.page);
        if (!c.cancelled) {
            EXPECT_EQ(window.statusDetail(), shown_text(c.message));
        }
    }
}

// A guardian clock file, so that a test can move the guardians' deadlines.
// Until `done` holds, within a generous ceiling against hangs.
bool eventually(const std::function<bool()>& done) { return wait_until(done); }

// The process has ended and has been reaped.
bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

CandidateEntry entry_of(pid_t pid) {
    for (auto& entry : listed_entries())
        if (entry.pid == uint32_t(pid)) return entry;
    throw std::runtime_error("not listed");
}

// A guardian that dies by a signal it cannot catch, or gives up on reads that
// keep failing, leaves taps off: the application restores them, and says that
// the programs' state changed.
TEST_F(ListenerCheck, AGuardianThatEndsAbnormallyIsRestoredByTheApplication) {
    GuardianClock clock;
    const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid", "listen"});
    start("Other", {"active:pass"});
    const auto before = program_tap_states();
    const CandidateEntry entry = entry_of(owner);
    const struct {
        const char* name;
        std::function<void(pid_t)> end;
    } cases[] = {
        {"crash", [](pid_t guardian) { kill(guardian, SIGSEGV); }},
        {"killed", [](pid_t guardian) { kill(guardian, SIGKILL); }},
        {"reads keep failing",
         [&](pid_t guardian) {
             constexpr int kMany = 1000000;
             world::setFault(world::Call::CGGetEventTapList, -1, kMany);
             // The hold's read and one of the restore's have failed.
             EXPECT_TRUE(eventually([] { return testing_support::faults_left("CGGetEventTapList") <= kMany - 2; }));
             clock.advance("100");  // the guardian's time for another read passes
             siginfo_t info{};
             EXPECT_TRUE(eventually([&] {
                 info.si_pid = 0;
                 return waitid(P_PID, id_t(guardian), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                        info.si_pid == guardian;
             }));
             EXPECT_EQ(info.si_status, 3);
             world::clearFaults();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance("0");
        auto started = start_listener_guardian(entry, make_cancel_flag());
        ASSERT_TRUE(started.ok()) << int(started.error().code);
        auto child = std::move(*started);
        EXPECT_TRUE(candidates_still_match({entry}, {true}));
        c.end(child->pid());
        EXPECT_EQ(finish_listener_guardian(*child), ListenerFault::StateChanged);
        EXPECT_EQ(program_tap_states(), before);
    }
}

// A guardian still running when the release stops waiting is reaped once it
// ends, and what it left switched off is restored then.
TEST_F(ListenerCheck, ALateGuardianIsReapedAndWhatItLeftOffIsRestored) {
    const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid"});
    const auto before = program_tap_states();
    const CandidateEntry entry = entry_of(owner);
    auto started = start_listener_guardian(entry, make_cancel_flag());
    ASSERT_TRUE(started.ok()) << int(started.error().code);
    auto child = std::move(*started);
    const pid_t guardian = child->pid();
    // Stopped while this process holds the world's lock: a guardian stopped
    // inside it (it reads the world every 20 ms) would keep every other
    // caller of the world out until it is killed.
    standin::detail::locked([guardian](standin::detail::WorldData&) {
        kill(guardian, SIGSTOP);
        siginfo_t info{};
        while (waitid(P_PID, id_t(guardian), &info, WSTOPPED | WNOWAIT) < 0 && errno == EINTR) {
        }
    });
    EXPECT_EQ(finish_listener_guardian(*child), ListenerFault::NotRestored);
    EXPECT_TRUE(candidates_still_match({entry}, {true}));
    kill(guardian, SIGKILL);
    EXPECT_TRUE(eventually([&] { return gone(guardian) && program_tap_states() == before; }));
    EXPECT_EQ(program_tap_states(), before);
}

// A late guardian that ends abnormally while a newer check's guardian holds
// the same taps off: its restore leaves those taps to the newer guardian.
TEST_F(ListenerCheck, ALateGuardiansRestoreLeavesWhatANewerGuardianHolds) {
    const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid", "listen"});
    const auto before = program_tap_states();
    const CandidateEntry entry = entry_of(owner);
    auto started = start_listener_guardian(entry, make_cancel_flag());
    ASSERT_TRUE(started.ok()) << int(started.error().code);
    auto late = std::move(*started);
    kill(late->pid(), SIGSTOP);
    // Its taps come back on without it (as if its restore ran before it stalled).
    for (const auto& [id, on] : before) world::setTapEnabled(id, on);
    EXPECT_EQ(finish_listener_guardian(*late), ListenerFault::NotRestored);

    const CandidateEntry again = entry_of(owner);
    started = start_listener_guardian(again, make_cancel_flag());
    ASSERT_TRUE(started.ok()) << int(started.error().code);
    auto newer = std::move(*started);
    const pid_t lateGuardian = late->pid();
    kill(lateGuardian, SIGKILL);
    EXPECT_TRUE(eventually([&] { return gone(lateGuardian); }));  // reaped after its restore
    EXPECT_TRUE(candidates_still_match({again}, {true}));
    EXPECT_EQ(finish_listener_guardian(*newer), std::nullopt);
    EXPECT_EQ(program_tap_states(), before);
}

// ---- the handler on the UI thread ----

class StartHandler : public testing::Test {
protected:
    StartHandler() {
        ::setenv("VORNACLE_OPENER", "/bin/true", 1);
        dropper = start("Dropper", {"active:drop:ctrl+option+k"});
        start("Owner", {}, {"ctrl+option+k"});
        before = program_tap_states();
        *captured = CapturedCombination{u"K"_s, kCtrlOption, kK};
        window.setCombinationReady(true);
        window.setCheckState(u"occupied"_s);
        list_listener_candidates(ref, entries);
        toggle_candidate_selection(ref, 0, true);
    }
    void start_check() { start_listener_check(ref, captured, entries, checkCancel, checkWorker); }
    // Runs the event loop until the worker's outcome has been shown.
    bool wait_for_outcome() {
        QElapsedTimer timer;
        timer.start();
        while (window.listenerCheckRunning() && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !window.listenerCheckRunning();
    }

    FreshWorld world;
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
    QElapsedTimer timer;
    timer.start();
    while (testing_support::tap_states(dropper).begin()->second && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    wait_until([this] { return !testing_support::tap_states(dropper).begin()->second; });
    ASSERT_FALSE(testing_support::tap_states(dropper).begin()->second);
    take_and_set_cancel(checkCancel);
    take_and_join_worker(checkWorker);
    EXPECT_EQ(program_tap_states(), before);
}

// ---- guardian children against scripted guardians ----

// Runs a guardian that follows VN_TEST_GUARDIAN_SCRIPT: steps separated by
// "|", each an output line, WAIT (until input ends), SLEEP:ms, FIFO:path (until
// a byte comes through that named pipe) or EXIT:status.
int scripted_guardian(const std::string& script) {
    std::string request;
    char byte;
    while (read(0, &byte, 1) == 1 && byte != '\n') request.push_back(byte);
    size_t begin = 0;
    while (begin <= script.size()) {
        const size_t end = std::min(script.find('|', begin), script.size());
        const std::string step = script.substr(begin, end - begin);
        begin = end + 1;
        if (step == "WAIT") {
            while (read(0, &byte, 1) > 0) {
            }
        } else if (step.rfind("SLEEP:", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.substr(6))));
        } else if (step.rfind("FIFO:", 0) == 0) {
            const int fifo = open(step.substr(5).c_str(), O_RDONLY | O_CLOEXEC);
            if (fifo < 0 || read(fifo, &byte, 1) != 1) return 98;
            close(fifo);
        } else if (step.rfind("EXIT:", 0) == 0) {
            return std::stoi(step.substr(5));
        } else {
            const std::string line = step + "\n";
            if (write(1, line.data(), line.size()) < 0) return 99;
        }
    }
    return 0;
}

TEST(GuardianChildren, StartAndReleaseOutcomesAsATable) {
    const CandidateEntry entry{u"Tool"_s, u"/A/Tool.app/Contents/MacOS/Tool"_s, json{{"pid", 1}}, 1};
    const std::string ready = R"({"kind":"ready","error":"control","pid":1,"mutated":1})";
    const std::string released = R"({"kind":"restored","ok":true,"reason":"released"})";
    const struct {
        const char* name;
        std::string script;
        std::optional<ListenerFault> start;   // nothing: ready
        std::optional<ListenerFault> finish;  // nothing: restored
    } cases[] = {
        {"restored on release", ready + "|WAIT|" + released + "|EXIT:0", {}, {}},
        {"lines ending in CR LF", ready + "\r|WAIT|" + released + "\r|EXIT:0", {}, {}},
        {"exits without a restored line", ready + "|WAIT|EXIT:0", {}, ListenerFault::NotRestored},
        {"restore failed",
         ready + R"(|WAIT|{"kind":"restored","ok":false,"reason":"released"}|EXIT:3)",
         {},
         ListenerFault::NotRestored},
        {"hold ended by itself",
         ready + R"(|{"kind":"restored","ok":true,"reason":"deadline"}|WAIT|EXIT:0)",
         {},
         ListenerFault::StateChanged},
        {"no tap switch", R"({"kind":"error","error":"unsupported"}|EXIT:69)", ListenerFault::Unsupported, {}},
        {"process changed", R"({"kind":"error","error":"changed"}|EXIT:65)", ListenerFault::StateChanged, {}},
        {"not ready, restored",
         R"({"kind":"error","error":"control","pid":1,"mutated":1}|)" +
             std::string(R"({"kind":"restored","ok":true,"reason":"control"}|EXIT:0)"),
         ListenerFault::StateChanged,
         {}},
        {"not ready, restore failed",
         R"({"kind":"error","error":"control","pid":1,"mutated":1}|)" +
             std::string(R"({"kind":"restored","ok":false,"reason":"control"}|EXIT:3)"),
         ListenerFault::NotRestored,
         {}},
        {"untouched, restore failed",
         R"({"kind":"error","error":"control","pid":1,"mutated":0}|)" +
             std::string(R"({"kind":"restored","ok":false,"reason":"control"}|EXIT:3)"),
         ListenerFault::StateChanged,
         {}},
        {"ended without a line", "EXIT:0", ListenerFault::NotRestored, {}},
        {"not JSON", "hello|WAIT|EXIT:0", ListenerFault::NotRestored, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("VN_TEST_GUARDIAN_SCRIPT", c.script.c_str(), 1);
        auto started = start_listener_guardian(entry, make_cancel_flag());
        if (c.start) {
            ASSERT_FALSE(started.ok());
            EXPECT_EQ(started.error(), *c.start);
            continue;
        }
        ASSERT_TRUE(started.ok()) << int(started.error().code);
        auto& child = **started;
        EXPECT_EQ(finish_listener_guardian(child), c.finish);
        EXPECT_EQ(finish_listener_guardian(child), std::nullopt);  // a second release succeeds at once
    }
    ::unsetenv("VN_TEST_GUARDIAN_SCRIPT");
}

TEST(GuardianChildren, AGuardianThatDoesNotExitIsLeftRunning) {
    const CandidateEntry entry{u"Tool"_s, u"/A/Tool.app/Contents/MacOS/Tool"_s, json{{"pid", 1}}, 1};
    // Sleeps well past the 4 s the release waits for its exit.
    ::setenv("VN_TEST_GUARDIAN_SCRIPT", R"({"kind":"ready"}|WAIT|SLEEP:8000|EXIT:0)", 1);
    auto started = start_listener_guardian(entry, make_cancel_flag());
    ::unsetenv("VN_TEST_GUARDIAN_SCRIPT");
    auto& child = **started;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(finish_listener_guardian(child), ListenerFault::NotRestored);
    EXPECT_GE(timer.elapsed(), 3900);
    EXPECT_EQ(kill(child.pid(), 0), 0);                          // not killed
    EXPECT_TRUE(eventually([&] { return gone(child.pid()); }));  // reaped once it ends, no zombie left
}

TEST(GuardianChildren, CancelWhileWaitingForReadyReleasesIt) {
    const CandidateEntry entry{u"Tool"_s, u"/A/Tool.app/Contents/MacOS/Tool"_s, json{{"pid", 1}}, 1};
    ::setenv("VN_TEST_GUARDIAN_SCRIPT",
             R"(WAIT|{"kind":"error","mutated":0}|{"kind":"restored","ok":true,"reason":"control"}|EXIT:0)", 1);
    // The guardian never gets ready before its input ends; the cancel ends the
    // wait and the release lets it finish cleanly.
    const CancelFlag cancel = make_cancel_flag();
    cancel->store(true);
    auto started = start_listener_guardian(entry, cancel);
    ::unsetenv("VN_TEST_GUARDIAN_SCRIPT");
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), ListenerFault::CannotStart);
}

// A cancel that comes while the check waits for the ready line wins even when
// the line arrives within the same wait: the check does not start.
TEST(GuardianChildren, ACancelBeforeTheReadyLineWins) {
    FreshWorld world;
    const std::string fifo = world.root() + "/go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const CandidateEntry entry{u"Tool"_s, u"/A/Tool.app/Contents/MacOS/Tool"_s, json{{"pid", 1}}, 1};
    ::setenv("VN_TEST_GUARDIAN_SCRIPT",
             ("FIFO:" + fifo + R"(|{"kind":"ready","error":"control","pid":1,"mutated":1}|WAIT|)" +
              R"({"kind":"restored","ok":true,"reason":"released"}|EXIT:0)")
                 .c_str(),
             1);
    const CancelFlag cancel = make_cancel_flag();
    std::thread canceller([&] {
        // Opens once the guardian waits on the pipe; its ready line follows the byte at once.
        int go = -1;
        ASSERT_TRUE(wait_until([&] { return (go = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
        cancel->store(true);
        EXPECT_EQ(write(go, "x", 1), 1);
        close(go);
    });
    auto started = start_listener_guardian(entry, cancel);
    canceller.join();
    ::unsetenv("VN_TEST_GUARDIAN_SCRIPT");
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), ListenerFault::CannotStart);
}

// ---- candidates and selection (UI thread) ----

class Candidates : public testing::Test {
protected:
    Candidates() {
        window.setCombinationReady(true);
        window.setCheckState(u"available"_s);
    }
    FreshWorld world;
    AppWindow window;
    CandidateEntries entries = make_candidate_entries();
    WindowRef ref{&window};
};

TEST_F(Candidates, ListingFillsRowsBesideTheirRecords) {
    const pid_t a = start("Alpha", {"active:pass"});
    const pid_t b = start("Beta", {"active:drop:ctrl+option+k"});
    list_listener_candidates(ref, entries);
    EXPECT_TRUE(window.appPanelOpen());
    EXPECT_EQ(window.appPanelStatus(), shown_text(Message::CandidatesOnly));
    const auto& rows = window.listenerCandidates()->rows();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(entries->size(), 2u);
    const pid_t first = std::min(a, b);
    EXPECT_EQ(rows[0].pid, first);
    EXPECT_EQ(rows[0].name, first == a ? u"Alpha"_s : u"Beta"_s);
    EXPECT_EQ(rows[0].path.toStdString(), path_of(first));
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

TEST_F(Candidates, MalformedCandidateEmptiesTheList) {
    const json good = {{"pid", 7}, {"path", "/A.app/Contents/MacOS/A"}, {"name", "A"}, {"taps", json::array()}};
    const json bad[] = {
        json(1),
        [&] {
            json e = good;
            e["pid"] = -1;
            return e;
        }(),
        [&] {
            json e = good;
            e["pid"] = 1.5;
            return e;
        }(),
        [&] {
            json e = good;
            e["pid"] = 4294967296ull;
            return e;
        }(),
        [&] {
            json e = good;
            e.erase("name");
            return e;
        }(),
        [&] {
            json e = good;
            e["path"] = 3;
            return e;
        }(),
    };
    EXPECT_EQ(parse_candidates(json::array({good}))->size(), 1u);
    for (const auto& element : bad) {
        const auto result = parse_candidates(json::array({good, element}));
        ASSERT_FALSE(result.ok()) << element.dump();
        EXPECT_EQ(result.error(), ListenerFault::CannotStart);
    }
}

// A native text is one JSON value, at most 128 levels deep, and is released either way.
TEST(NativeJson, OneValueWithinTheNestingLimit) {
    const auto nested = [](int levels, const char* inner) {
        return std::string(size_t(levels), '[') + inner + std::string(size_t(levels), ']');
    };
    const struct {
        std::string text;
        bool parses;
    } cases[] = {
        {"{\"a\":1} \t\r\n", true}, {"{\"a\":1} x", false},   {"\xff", false},           {nested(128, "1"), true},
        {nested(128, ""), true},    {nested(129, ""), false}, {nested(129, "1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        char* text = static_cast<char*>(std::calloc(c.text.size() + 1, 1));
        std::memcpy(text, c.text.c_str(), c.text.size() + 1);
        const auto parsed = parse_native_json(text);
        EXPECT_EQ(parsed.ok(), c.parses);
        if (!c.parses) {
            EXPECT_EQ(parsed.error(), ListenerFault::CannotStart);
        }
    }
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

int main(int argc, char** argv) {
    // This executable starts its own guardians, as the application does.
    if (argc > 1 && std::strcmp(argv[1], "--vornacle-filter-guardian") == 0) {
        if (const char* gate = std::getenv("VN_TEST_GUARDIAN_GATE"))
            vn::test_support::wait_until([gate] { return access(gate, F_OK) == 0; });
        if (const char* script = std::getenv("VN_TEST_GUARDIAN_SCRIPT")) return vn::scripted_guardian(script);
        return vn_filter_guardian();
    }
    if (argc > 1 && std::strcmp(argv[1], VN_KEY_GUARD_FLAG) == 0) return vn_key_guard();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
