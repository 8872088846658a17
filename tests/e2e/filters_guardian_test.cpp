// The listener check's guardian children: started and released against
// scripted guardians, and what the application restores when one ends
// abnormally or late (this executable serves as the guardian too).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "src/macos/filters.h"
#include "src/macos/filters_messages.h"
#include "standin/CoreFoundation.h"
#include "standin/internal.h"
#include "tests/support/guardian_clock.h"
#include "tests/support/listener_check.h"
#include "tests/support/waits.h"
#include "tests/support/world_programs.h"

namespace vn {

namespace {

using test_support::GuardianClock;
using test_support::listed_entries;
using test_support::program_tap_states;
using test_support::start_program;
using test_support::tap;
using test_support::TempWorld;
using test_support::wait_for;
using test_support::wait_until;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

class GuardianRestore : public testing::Test {
protected:
    TempWorld world;
};

// The process has ended and has been reaped.
bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Stops a guardian (a child of this process) while this process holds the
// world's lock: a guardian stopped inside it (it reads the world every 20 ms)
// would keep every other caller of the world out until it is killed.
void stop_outside_the_world_lock(pid_t guardian) {
    standin::detail::locked([guardian](standin::detail::WorldData&) {
        kill(guardian, SIGSTOP);
        siginfo_t info{};
        while (waitid(P_PID, id_t(guardian), &info, WSTOPPED | WNOWAIT) < 0 && errno == EINTR) {
        }
    });
}

// A mask of signals from the process's status in /proc (SigCgt, SigPnd...).
uint64_t signal_mask(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    return 0;
}

bool has_signal(uint64_t mask, int signal) { return (mask >> (signal - 1)) & 1; }

CandidateEntry entry_of(pid_t pid) {
    for (auto& entry : listed_entries())
        if (entry.pid == uint32_t(pid)) return entry;
    throw std::runtime_error("not listed");
}

// A guardian ready, holding the entry's listeners off.
std::unique_ptr<GuardianChild> holding(const CandidateEntry& entry) {
    auto started = start_listener_guardian(entry, make_cancel_flag());
    if (!started) throw std::runtime_error("no guardian got ready: fault " + std::to_string(int(started.error().code)));
    return std::move(*started);
}

// A guardian that dies by a signal it cannot catch, or gives up on reads that
// keep failing, leaves taps off: the application restores them, and says that
// the programs' state changed.
TEST_F(GuardianRestore, AGuardianThatEndsAbnormallyIsRestoredByTheApplication) {
    GuardianClock clock;
    const pid_t owner = start_program("Tool", {"active:pass", "active:drop,at=hid", "listen"});
    start_program("Other", {"active:pass"});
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
             EXPECT_TRUE(wait_until([] { return test_support::faults_left("CGGetEventTapList") <= kMany - 2; }));
             clock.advance("100");  // the guardian's time for another read passes
             siginfo_t info{};
             EXPECT_TRUE(wait_until([&] {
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

// An app renamed, moved or updated in place while its listeners are held
// off: they come back on, by the guardian's restore once it sees the change,
// or by the application's when the guardian was killed before it could see
// it; either way the check learns that the program's state changed.
TEST_F(GuardianRestore, AnAppChangedDuringTheHoldGetsItsListenersBack) {
    int n = 0;
    for (const auto& change : test_support::app_changes())
        for (const bool byApplication : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (byApplication ? ", the guardian killed" : ""));
            const std::string name = "Tool" + std::to_string(++n);
            const pid_t owner = start_program(name, {"active:pass", "active:drop,at=hid", "listen"});
            const auto before = program_tap_states();
            const CandidateEntry entry = entry_of(owner);
            const auto child = holding(entry);
            const pid_t guardian = child->pid();
            if (byApplication) stop_outside_the_world_lock(guardian);
            change.make(entry.path.toStdString());
            if (byApplication) kill(guardian, SIGKILL);
            wait_for("the guardian's end", [&] {
                siginfo_t info{};
                return waitid(P_PID, id_t(guardian), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                       info.si_pid == guardian;
            });
            EXPECT_EQ(finish_listener_guardian(*child), ListenerFault::StateChanged);
            EXPECT_EQ(program_tap_states(), before);
            world::stopProgram(name);
        }
}

// A guardian still running when the release stops waiting is reaped once it
// ends, and what it left switched off is restored then.
TEST_F(GuardianRestore, ALateGuardianIsReapedAndWhatItLeftOffIsRestored) {
    const pid_t owner = start_program("Tool", {"active:pass", "active:drop,at=hid"});
    const auto before = program_tap_states();
    const CandidateEntry entry = entry_of(owner);
    const auto child = holding(entry);
    const pid_t guardian = child->pid();
    stop_outside_the_world_lock(guardian);
    EXPECT_EQ(finish_listener_guardian(*child), ListenerFault::NotRestored);
    EXPECT_TRUE(candidates_still_match({entry}, {true}));
    kill(guardian, SIGKILL);
    EXPECT_TRUE(wait_until([&] { return gone(guardian) && program_tap_states() == before; }));
    EXPECT_EQ(program_tap_states(), before);
}

// A late guardian that ends abnormally while a newer check's guardian holds
// the same taps off: its restore leaves those taps to the newer guardian.
TEST_F(GuardianRestore, ALateGuardiansRestoreLeavesWhatANewerGuardianHolds) {
    const pid_t owner = start_program("Tool", {"active:pass", "active:drop,at=hid", "listen"});
    const auto before = program_tap_states();
    const CandidateEntry entry = entry_of(owner);
    auto started = start_listener_guardian(entry, make_cancel_flag());
    ASSERT_TRUE(started.ok()) << int(started.error().code);
    auto late = std::move(*started);
    stop_outside_the_world_lock(late->pid());
    // Its taps come back on without it (as if its restore ran before it
    // stalled): the release, though it ends without it, finds them on.
    for (const auto& [id, on] : before) world::setTapEnabled(id, on);
    EXPECT_EQ(finish_listener_guardian(*late), std::nullopt);

    const CandidateEntry again = entry_of(owner);
    started = start_listener_guardian(again, make_cancel_flag());
    ASSERT_TRUE(started.ok()) << int(started.error().code);
    auto newer = std::move(*started);
    const pid_t lateGuardian = late->pid();
    kill(lateGuardian, SIGKILL);
    EXPECT_TRUE(wait_until([&] { return gone(lateGuardian); }));  // reaped after its restore
    EXPECT_TRUE(candidates_still_match({again}, {true}));
    EXPECT_EQ(finish_listener_guardian(*newer), std::nullopt);
    EXPECT_EQ(program_tap_states(), before);
}

// A guardian signalled once it has its request, before it switched anything
// off: nothing changed, and the check learns that it was interrupted. The
// signal comes while the guardian's first look at the program waits for the
// world, which this test holds.
TEST_F(GuardianRestore, AGuardianSignalledBeforeItsSwitchOffIsToldAsInterrupted) {
    const pid_t owner = start_program("Tool", {"active:pass", "listen"});
    const auto before = program_tap_states();
    const CandidateEntry entry = entry_of(owner);
    const std::string gate = world.root() + "/gate";
    ::setenv("VN_TEST_GUARDIAN_GATE", gate.c_str(), 1);
    std::optional<Result<std::unique_ptr<GuardianChild>, ListenerError>> started;
    std::thread starter([&] { started.emplace(start_listener_guardian(entry, make_cancel_flag())); });
    std::vector<pid_t> guardians;
    wait_for("the guardian at its gate", [&] {
        guardians = test_support::pids_in_mode(world.folder(), VN_FILTER_GUARDIAN_FLAG);
        return guardians.size() == 1;
    });
    const pid_t guardian = guardians[0];
    standin::detail::locked([&](standin::detail::WorldData& w) {
        std::ofstream(gate).put('\n');  // the gate opens
        wait_for("the guardian waiting for the world with its request", [&] {
            return has_signal(signal_mask(guardian, "SigCgt"), SIGTERM) &&
                   __atomic_load_n(&w.lockWaiters, __ATOMIC_SEQ_CST) > 0;
        });
        kill(guardian, SIGTERM);
        wait_for("the signal taken", [&] {
            return !has_signal(signal_mask(guardian, "SigPnd") | signal_mask(guardian, "ShdPnd"), SIGTERM);
        });
    });
    starter.join();
    ::unsetenv("VN_TEST_GUARDIAN_GATE");
    ASSERT_TRUE(started && !started->ok());
    EXPECT_EQ(started->error(), ListenerFault::ObservationBroken);
    EXPECT_EQ(program_tap_states(), before);
}

// ---- guardian children against scripted guardians ----

// The guardian follows VN_TEST_GUARDIAN_SCRIPT (see tests/support/guardian_main.cpp).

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
        {"signalled before it switched anything off",
         R"({"kind":"error","error":"control","pid":1,"mutated":0}|)" +
             std::string(R"({"kind":"restored","ok":true,"reason":"signal"}|EXIT:0)"),
         ListenerFault::ObservationBroken,
         {}},
        {"signalled while its request came", "EXIT:64", ListenerFault::ObservationBroken, {}},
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

// A guardian that has not ended 4 s after its release is left running, and
// reaped once it ends. Its restore is not confirmed unless its program's
// listeners read as they were: a busy machine may keep a guardian that
// switched nothing off from ending in time.
TEST(GuardianChildren, AGuardianThatDoesNotExitIsLeftRunning) {
    TempWorld world;
    const pid_t owner = start_program("Tool", {"active:pass", "listen"});
    const auto before = program_tap_states();
    const CandidateEntry listed = entry_of(owner);
    const CandidateEntry unknown{u"Tool"_s, u"/A/Tool.app/Contents/MacOS/Tool"_s, json{{"pid", 1}}, 1};
    // Each sleeps well past the 4 s the release waits for its exit.
    const struct {
        const char* name;
        const CandidateEntry& entry;
        const char* script;
        std::optional<ListenerFault> finish;
    } cases[] = {
        {"its program unknown", unknown, R"({"kind":"ready"}|WAIT|SLEEP:8000|EXIT:0)", ListenerFault::NotRestored},
        {"its listeners off", listed, R"(OFF|{"kind":"ready"}|WAIT|SLEEP:8000|ON|EXIT:0)", ListenerFault::NotRestored},
        {"its listeners as they were", listed, R"({"kind":"ready"}|WAIT|SLEEP:8000|EXIT:0)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("VN_TEST_GUARDIAN_SCRIPT", c.script, 1);
        auto started = start_listener_guardian(c.entry, make_cancel_flag());
        ::unsetenv("VN_TEST_GUARDIAN_SCRIPT");
        ASSERT_TRUE(started.ok()) << int(started.error().code);
        auto& child = **started;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(finish_listener_guardian(child), c.finish);
        EXPECT_GE(timer.elapsed(), 3900);
        EXPECT_EQ(kill(child.pid(), 0), 0);                          // not killed
        EXPECT_TRUE(wait_until([&] { return gone(child.pid()); }));  // reaped once it ends, no zombie left
        EXPECT_EQ(program_tap_states(), before);
    }
}

// The guardian whose reader hold_reader_after_exit holds, and whether it has.
std::atomic<pid_t> g_heldGuardian{0};
std::atomic<int> g_readsBefore{0};

// Holds a guardian's reader 300 ms once the guardian has ended, before the
// read that takes its last line: as a busy machine starves the reader.
void hold_reader_after_exit() {
    if (g_readsBefore++ != 1) return;  // the ready line is read first, unheld
    wait_for("the guardian known", [] { return g_heldGuardian.load() > 0; });
    wait_for("the guardian's end", [] {
        siginfo_t info{};
        const int r = waitid(P_PID, id_t(g_heldGuardian.load()), &info, WEXITED | WNOHANG | WNOWAIT);
        return (r == 0 && info.si_pid != 0) || (r < 0 && errno == ECHILD);
    });
    std::this_thread::sleep_for(300ms);
}

// The guardian has ended, so its output is complete: a restored line that
// its reader passes on late still counts.
TEST(GuardianChildren, ARestoredLineReadLateAfterTheExitCounts) {
    const CandidateEntry entry{u"Tool"_s, u"/A/Tool.app/Contents/MacOS/Tool"_s, json{{"pid", 1}}, 1};
    ::setenv("VN_TEST_GUARDIAN_SCRIPT",
             R"({"kind":"ready","error":"control","pid":1,"mutated":1}|WAIT|)"
             R"({"kind":"restored","ok":true,"reason":"released"}|EXIT:0)",
             1);
    g_heldGuardian = 0;
    g_readsBefore = 0;
    set_guardian_reader_hold(hold_reader_after_exit);
    auto started = start_listener_guardian(entry, make_cancel_flag());
    ::unsetenv("VN_TEST_GUARDIAN_SCRIPT");
    ASSERT_TRUE(started.ok()) << int(started.error().code);
    g_heldGuardian = (*started)->pid();
    EXPECT_EQ(finish_listener_guardian(**started), std::nullopt);
    set_guardian_reader_hold(nullptr);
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
    TempWorld world;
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

}  // namespace
}  // namespace vn
