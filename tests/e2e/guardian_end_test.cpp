// A guardian that ends on its own, killed while it holds a program's listeners
// off: the application switches them back on as the guardian ends, not when
// the check comes to release it, and the check ends as interrupted rather
// than blaming the program. This executable serves as the guardian, as the
// application does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "src/macos/filters.h"
#include "src/macos/filters_messages.h"
#include "tests/support/hold_changes.h"
#include "tests/support/listener_check.h"
#include "tests/support/wait_until.h"
#include "tests/support/world_programs.h"

namespace vn {
namespace {

using test_support::job_for;
using test_support::listed_entries;
using test_support::program_tap_states;
using test_support::TempWorld;
using test_support::wait_until;

bool every_tap_reads(const std::map<uint32_t, bool>& states, bool enabled) {
    return std::all_of(states.begin(), states.end(), [&](const auto& s) { return s.second == enabled; });
}

// Every active tap of the programs reads switched off.
bool every_active_tap_off(const std::vector<pid_t>& owners) {
    for (const auto& t : world::taps())
        if (t.options == 0 && t.enabled && std::find(owners.begin(), owners.end(), pid_t(t.owner)) != owners.end())
            return false;
    return true;
}

// The start of `pid` in clock ticks since boot (field 22 of its stat line).
unsigned long long started_at(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    return std::stoull(field);
}

// The guardian of a check started newest.
pid_t newest_of(const std::vector<pid_t>& guardians) {
    return *std::max_element(guardians.begin(), guardians.end(), [](pid_t a, pid_t b) {
        return started_at(a) < started_at(b) || (started_at(a) == started_at(b) && a < b);
    });
}

// Whether this process observes: the check's own taps are in the world.
bool observing() {
    const auto taps = world::taps();
    return std::any_of(taps.begin(), taps.end(), [](const auto& t) { return t.owner == getpid(); });
}

// What ended the check's observations early, as the check tells it.
std::vector<EarlyObservationEnd> g_earlyEnds;
std::mutex g_earlyEndsMutex;
void note_early_end(EarlyObservationEnd end) {
    const std::lock_guard<std::mutex> lock(g_earlyEndsMutex);
    g_earlyEnds.push_back(end);
}

class GuardianEnd : public testing::Test {
protected:
    TempWorld world;
};

// Killed while its handle is held and nothing releases it: the listeners are
// back on while the check still holds the handle, and the release that comes
// later finds them restored.
TEST_F(GuardianEnd, AKilledGuardiansListenersAreBackBeforeItsRelease) {
    test_support::start_program("Tool", {"active:pass", "active:drop,at=hid", "listen"});
    const auto before = program_tap_states();
    const std::vector<CandidateEntry> entries = listed_entries();
    ASSERT_EQ(entries.size(), 1u);
    auto started = start_listener_guardian(entries[0], make_cancel_flag());
    ASSERT_TRUE(started.ok()) << int(started.error().code);
    auto& child = **started;
    ASSERT_TRUE(candidates_still_match(entries, {true}));
    EXPECT_FALSE(child.lost());

    ASSERT_EQ(kill(child.pid(), SIGKILL), 0);
    EXPECT_TRUE(wait_until([&] { return program_tap_states() == before; })) << "still off before the release";
    EXPECT_TRUE(child.lost());
    EXPECT_FALSE(child.wait_status());  // the release has not run yet

    EXPECT_EQ(finish_listener_guardian(child), ListenerFault::StateChanged);
    EXPECT_EQ(program_tap_states(), before);
}

// Three programs ticked, the newest guardian ended by a signal while all
// three hold their listeners off (it is the last to be released): whether
// the signal is one it cannot catch or one after which it restores by
// itself, the check ends as an interrupted observation, with every listener on.
TEST_F(GuardianEnd, AGuardianSignalledMidCheckEndsItAsInterrupted) {
    for (const char* name : {"Alpha", "Beta", "Gamma"}) test_support::start_program(name, {"active:pass", "listen"});
    std::vector<pid_t> owners;
    for (const auto& program : world::programs()) owners.push_back(program.pid);
    const auto before = program_tap_states();
    ASSERT_TRUE(every_tap_reads(before, true));
    for (const int signal : {SIGKILL, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ListenerCheckJob job = job_for(listed_entries(), make_cancel_flag());
        ASSERT_EQ(job.entries.size(), 3u);

        ListenerCheckOutcome outcome;
        std::thread worker([&] { outcome = check_listeners(job); });
        std::vector<pid_t> guardians;
        const bool held = wait_until([&] {
            guardians = test_support::pids_in_mode(world.folder(), VN_FILTER_GUARDIAN_FLAG);
            return guardians.size() == 3 && every_active_tap_off(owners);
        });
        if (held) {
            kill(newest_of(guardians), signal);
        } else {
            job.cancel->store(true);
        }
        worker.join();
        ASSERT_TRUE(held);

        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->fault, ListenerFault::ObservationBroken) << int(failed->message);
        EXPECT_EQ(program_tap_states(), before);
        EXPECT_TRUE(wait_until([&] { return test_support::running_guardians(world.folder()) == 0; }));
    }
}

// One of two guardians ended by a signal while the check observes, having
// switched its program's listeners back on by itself: the observation ends
// then, for that reason, rather than running its time with one program's
// listeners back on; the check ends as interrupted and the other program's
// listeners come back on too.
TEST_F(GuardianEnd, AGuardianThatEndsDuringAnObservationEndsIt) {
    for (const char* name : {"Alpha", "Beta"}) test_support::start_program(name, {"active:pass", "listen"});
    std::vector<pid_t> owners;
    for (const auto& program : world::programs()) owners.push_back(program.pid);
    const auto before = program_tap_states();
    ListenerCheckJob job = job_for(listed_entries(), make_cancel_flag());
    ASSERT_EQ(job.entries.size(), 2u);
    g_earlyEnds.clear();
    set_early_observation_end_told(note_early_end);

    ListenerCheckOutcome outcome;
    std::thread worker([&] { outcome = check_listeners(job); });
    std::vector<pid_t> guardians;
    // Both held off, and the observation with every listener off under way.
    const bool held = wait_until([&] {
        guardians = test_support::pids_in_mode(world.folder(), VN_FILTER_GUARDIAN_FLAG);
        return guardians.size() == 2 && every_active_tap_off(owners) && observing();
    });
    if (held)
        kill(newest_of(guardians), SIGTERM);
    else
        job.cancel->store(true);
    worker.join();
    set_early_observation_end_told(nullptr);
    ASSERT_TRUE(held);

    EXPECT_EQ(g_earlyEnds, std::vector<EarlyObservationEnd>{EarlyObservationEnd::GuardianEnded});
    const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->fault, ListenerFault::ObservationBroken) << int(failed->message);
    EXPECT_EQ(program_tap_states(), before);
    EXPECT_TRUE(wait_until([&] { return test_support::running_guardians(world.folder()) == 0; }));
}

// A tap added, removed or changed while the check holds the program's
// listeners off: each unchanged listener is back on and the check ends with
// its restore unconfirmed; a hold that nothing changed ends in findings.
TEST_F(GuardianEnd, ATapChangedInTheHoldLeavesTheRestoreUnconfirmed) {
    int n = 0;
    for (const auto& change : test_support::hold_changes()) {
        SCOPED_TRACE(change.name);
        const std::string name = "Tool" + std::to_string(++n);
        const pid_t owner = test_support::start_program(name, change.taps);
        const auto listed = test_support::tap_ids(owner);
        ListenerCheckJob job = job_for(listed_entries(), make_cancel_flag());
        ASSERT_EQ(job.entries.size(), 1u);

        ListenerCheckOutcome outcome;
        std::thread worker([&] { outcome = check_listeners(job); });
        // The first hold lasts at least its observation.
        const bool held = wait_until([&] { return every_active_tap_off({owner}); });
        if (held)
            change.make(owner, listed);
        else
            job.cancel->store(true);
        worker.join();
        ASSERT_TRUE(held);

        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        if (change.confirmed) {
            EXPECT_EQ(failed, nullptr) << int(failed->fault);
        } else {
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(failed->fault, ListenerFault::NotRestored) << int(failed->message);
        }
        test_support::expect_taps_after(change, owner, listed);
        EXPECT_TRUE(wait_until([&] { return test_support::running_guardians(world.folder()) == 0; }));
        world::stopProgram(name);
    }
}

// A guardian killed at each point of its life during a check over one
// program. Wherever it dies, while the application can put its listeners back
// (or finds them back already), the check ends as interrupted with every
// listener on; only listeners that truly stay off are told as not restored.
// The first line of a script serves the first guardian, which holds the
// listeners off for the check's first observation and is then released; the
// second serves the one that holds them off again after the program was
// observed alone, released at the end.
TEST_F(GuardianEnd, AGuardianKilledAtEachPointOfItsLifeIsToldAsWhatHappened) {
    test_support::start_program("Tool", {"active:pass", "active:pass,at=hid", "listen"});
    const auto before = program_tap_states();
    ASSERT_TRUE(every_tap_reads(before, true));
    const std::string normal =
        R"(OFF|{"kind":"ready"}|WAIT|ON|{"kind":"restored","ok":true,"reason":"released"}|EXIT:0)";
    const std::string turns = world.root() + "/turns";
    ::setenv("VN_TEST_GUARDIAN_TURNS", turns.c_str(), 1);
    const struct {
        const char* when;
        std::string scripts;
        std::optional<ListenerFault> fault;  // nothing: the check is done
        bool tapSwitchMissing = false;
    } cases[] = {
        {"before it switched anything off", "KILL", ListenerFault::ObservationBroken},
        {"before ready, its listeners off", "OFF|KILL", ListenerFault::ObservationBroken},
        {"holding", R"(OFF|{"kind":"ready"}|KILL)", ListenerFault::ObservationBroken},
        {"between holds, the next one before it switched anything off", normal + "\nKILL",
         ListenerFault::ObservationBroken},
        {"its listeners back on, before its restored line", R"(OFF|{"kind":"ready"}|WAIT|ON|KILL)",
         ListenerFault::ObservationBroken},
        {"after its restored line",
         R"(OFF|{"kind":"ready"}|WAIT|ON|{"kind":"restored","ok":true,"reason":"released"}|KILL)",
         ListenerFault::ObservationBroken},
        {"the last one, its listeners back on, before its restored line",
         normal + "\n" + R"(OFF|{"kind":"ready"}|WAIT|ON|KILL)", ListenerFault::ObservationBroken},
        {"never: each one ends after its restored line", normal, std::nullopt},
        {"holding, where its listeners cannot be switched back on", R"(OFF|{"kind":"ready"}|KILL)",
         ListenerFault::NotRestored, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        std::filesystem::remove(turns);
        ::setenv("VN_TEST_GUARDIAN_SCRIPT", c.scripts.c_str(), 1);
        if (c.tapSwitchMissing) world::setTapSwitch(world::TapSwitch::missingLibrary);
        const ListenerCheckOutcome outcome = check_listeners(job_for(listed_entries(), make_cancel_flag()));
        world::setTapSwitch(world::TapSwitch::present);

        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        if (c.fault) {
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(failed->fault, *c.fault) << int(failed->message);
            EXPECT_EQ(failed->message, listener_error(*c.fault).message);
        } else {
            EXPECT_EQ(failed, nullptr) << int(failed->fault);
        }
        EXPECT_TRUE(wait_until([&] { return test_support::running_guardians(world.folder()) == 0; }));
        if (c.fault == ListenerFault::NotRestored) {
            EXPECT_FALSE(every_tap_reads(program_tap_states(), true)) << "told as not restored, yet every one is on";
            for (const auto& [id, enabled] : program_tap_states()) world::setTapEnabled(id, true);
        }
        EXPECT_EQ(program_tap_states(), before);
    }
    ::unsetenv("VN_TEST_GUARDIAN_SCRIPT");
    ::unsetenv("VN_TEST_GUARDIAN_TURNS");
}

}  // namespace
}  // namespace vn
