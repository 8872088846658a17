// The guardian mode as a process, driven through its pipes against a fresh
// simulated world: its exit statuses and lines, and that every tap it touched
// is back in the state it had before, whatever ends the hold.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "native/records.h"
#include "native/vornacle_native.h"
#include "standin/SkyLight.h"
#include "tests/support/child_process.h"
#include "tests/support/guardian_clock.h"
#include "tests/support/hold_changes.h"
#include "tests/support/waits.h"
#include "tests/support/world_programs.h"

namespace vn {
namespace {

using nlohmann::json;
using test_support::ChildProcess;
using test_support::GuardianClock;
using test_support::Launch;
using test_support::program_tap_states;
using test_support::Stream;
using test_support::tap;
using test_support::TempWorld;
using test_support::wait_for;
using test_support::wait_until;
using namespace std::chrono_literals;

const char* kFlag = VN_FILTER_GUARDIAN_FLAG;
std::string g_self;  // this test executable

pid_t start(const std::string& name, const std::vector<std::string>& taps) {
    world::ProgramSetup setup;
    setup.name = name;
    for (const auto& t : taps) setup.taps.push_back(tap(t));
    return world::startProgram(setup);
}

json record_of(pid_t pid) {
    auto record = native::process_record(pid);
    if (!record) throw std::runtime_error("no record");
    return *record;
}

// The guardian's next line, read as JSON.
std::optional<json> read_json(ChildProcess& process, std::chrono::milliseconds timeout = ChildProcess::kHangGuard) {
    const auto line = process.read_line(timeout);
    if (!line) return std::nullopt;
    return json::parse(*line);
}

std::unique_ptr<ChildProcess> guardian(bool closeOutput = false) {
    return std::make_unique<ChildProcess>(Launch{
        .argv = {VORNACLE_BIN, kFlag}, .input = Stream::Pipe, .output = closeOutput ? Stream::Closed : Stream::Pipe});
}

// The active taps of `owner` in the world.
std::vector<uint32_t> active_taps(pid_t owner) {
    std::vector<uint32_t> ids;
    for (const auto& t : world::taps())
        if (t.owner == owner && t.options == 0) ids.push_back(t.id);
    return ids;
}

void expect_ready(const std::optional<json>& line, const ChildProcess& process) {
    ASSERT_TRUE(line);
    EXPECT_EQ(line->at("kind"), "ready");
    EXPECT_EQ(line->at("error"), "control");
    EXPECT_EQ(line->at("mutated"), 1);
    EXPECT_EQ(line->at("pid"), process.pid());
}

json restored(bool ok, const char* reason) { return json{{"kind", "restored"}, {"ok", ok}, {"reason", reason}}; }

// A guardian that never got ready: its error line (whether it had touched a
// tap), then its restore, then exit 0.
void expect_never_ready(ChildProcess& process, int mutated) {
    const auto ready = read_json(process);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->at("kind"), "error");
    EXPECT_EQ(ready->at("mutated"), mutated);
    EXPECT_EQ(read_json(process), restored(true, "control"));
    EXPECT_EQ(process.wait(), 0);
}

class Guardian : public testing::Test {
protected:
    TempWorld world;
};

// Requests that end the guardian before any tap is touched.
TEST_F(Guardian, RefusalsAsATable) {
    const pid_t pid = start("Tool", {"active:pass", "listen"});
    const std::string request = record_of(pid).dump();
    const auto before = program_tap_states();
    const json kNone = json::array();
    const json kChanged = json::array({{{"kind", "error"}, {"error", "changed"}}});
    const json kUnsupported = json::array({{{"kind", "error"}, {"error", "unsupported"}}});
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string input;
        bool closeInput;
        bool closeOutput;
        json output;  // the lines, parsed
        int status;
    } cases[] = {
        {"end of input", [] {}, "", true, false, kNone, 64},
        {"end of input inside the line", [] {}, "{\"pid\":", true, false, kNone, 64},
        {"overlong line", [] {}, std::string(65535, ' '), false, false, kNone, 64},
        {"not a record", [] {}, "hello\n", false, false, kChanged, 65},
        {"another process", [] {},
         [&] {
             json r = record_of(pid);
             r["microseconds"] = r["microseconds"].get<uint64_t>() + 1;
             return r.dump();
         }() +
             "\n",
         false, false, kChanged, 65},
        {"not trusted", [] { world::setTrusted(false); }, request + "\n", false, false, kChanged, 65},
        {"no tap switch", [] { world::setTapSwitch(world::TapSwitch::missingLibrary); }, request + "\n", false, false,
         kUnsupported, 69},
        {"no tap switch symbol", [] { world::setTapSwitch(world::TapSwitch::missingSymbol); }, request + "\n", false,
         false, kUnsupported, 69},
        {"closed output", [] {}, request + "\n", false, true, kNone, 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto process = guardian(c.closeOutput);
        process->write(c.input);
        if (c.closeInput) process->close_input();
        EXPECT_EQ(process->wait(), c.status);
        json lines = json::array();
        while (auto line = read_json(*process, 1s)) lines.push_back(*line);
        EXPECT_EQ(lines, c.output);
        world::setTrusted(true);
        world::setTapSwitch(world::TapSwitch::present);
        EXPECT_EQ(program_tap_states(), before);
    }
}

// No complete request in 5 s, or a termination signal while it comes: 64, silently.
TEST_F(Guardian, GivesUpOnTheRequestSilently) {
    GuardianClock clock;
    auto waiting = guardian();
    auto signalled = guardian();
    waiting->write("{\"pid\":");
    signalled->write("{\"pid\":");
    // Both are reading the request (their deadline set, their handlers in place).
    for (auto* g : {waiting.get(), signalled.get()})
        ASSERT_TRUE(wait_until([g] { return g->input_taken() && g->catches(SIGTERM); }));
    clock.advance("6");  // the 5 s pass for the first
    kill(signalled->pid(), SIGTERM);
    EXPECT_EQ(waiting->wait(), 64);
    EXPECT_EQ(signalled->wait(), 64);
    EXPECT_EQ(waiting->rest_of_output(1s), "");
    EXPECT_EQ(signalled->rest_of_output(1s), "");
}

TEST_F(Guardian, ReleasedAfterReadyRestoresEveryTap) {
    const pid_t pid = start("Tool", {"active:pass", "listen", "active:drop,at=hid", "active:pass,off"});
    const auto before = program_tap_states();
    // The longest request line the guardian takes: JSON padded with spaces.
    std::string request = record_of(pid).dump();
    request.resize(65534, ' ');
    auto process = guardian();
    process->write(request + "\n");
    expect_ready(read_json(*process), *process);
    for (uint32_t id : active_taps(pid))
        for (const auto& t : world::taps())
            if (t.id == id) {
                EXPECT_EQ(t.enabled, false) << "tap " << id << " held off";
            }
    EXPECT_EQ(native::record_matches(record_of(pid), false), true);  // sanity: the live record reads as it is
    process->close_input();
    EXPECT_EQ(read_json(*process), restored(true, "released"));
    EXPECT_EQ(process->wait(), 0);
    EXPECT_EQ(program_tap_states(), before);
}

// Input that comes with the request, in the same write, releases it before
// any tap is touched, as input that comes later does.
TEST_F(Guardian, InputRightAfterTheRequestReleasesItUntouched) {
    const pid_t pid = start("Tool", {"active:pass", "active:drop,at=hid"});
    const auto before = program_tap_states();
    auto process = guardian();
    process->write(record_of(pid).dump() + "\nx");
    expect_never_ready(*process, 0);
    EXPECT_EQ(program_tap_states(), before);
}

TEST_F(Guardian, NothingToSwitchNeverGetsReady) {
    const pid_t pid = start("Quiet", {"listen", "active:pass,off"});
    auto process = guardian();
    process->write(record_of(pid).dump() + "\n");
    expect_never_ready(*process, 0);
}

// Whatever ends the hold, every tap of every program is as it was before.
TEST_F(Guardian, FaultsAsATable) {
    GuardianClock clock;
    const auto advance_clock = [&](const char* seconds) { clock.advance(seconds); };

    // `call` fails from now on; returns once the guardian has failed a read
    // of the hold and at least one more of its restore (it alone makes the
    // call meanwhile).
    const auto fail_every = [](world::Call call, const char* name) {
        constexpr int kMany = 1000000;
        world::setFault(call, -1, kMany);
        wait_for("a failed read of the hold and one of the restore",
                 [name] { return test_support::faults_left(name) <= kMany - 2; });
    };
    using Outcome = std::pair<std::optional<json>, int>;  // the last line and the status
    struct Case {
        const char* name;
        // Acts on the holding guardian; returns its expected last line and status.
        std::function<Outcome(ChildProcess&, pid_t)> during;
        bool ownerSurvives = true;
        // The guardian leaves taps off; the application that started it restores them.
        bool applicationRestores = false;
    };
    const Case cases[] = {
        {"terminated",
         [](ChildProcess& g, pid_t) {
             kill(g.pid(), SIGTERM);
             return Outcome{restored(true, "signal"), 0};
         }},
        {"deadline passes",
         [&](ChildProcess&, pid_t) {
             advance_clock("31");
             return Outcome{restored(true, "deadline"), 0};
         }},
        {"owner switches its tap back on",
         [](ChildProcess&, pid_t owner) {
             world::setTapEnabled(active_taps(owner).at(0), true);
             return Outcome{restored(true, "changed"), 0};
         }},
        {"owner exits",
         [](ChildProcess&, pid_t) {
             world::stopProgram("Tool");
             return Outcome{restored(false, "changed"), 3};
         },
         false},
        {"one read fails at the restore",
         [](ChildProcess&, pid_t) {
             // The first failed read ends the hold, the second is the restore's.
             world::setFault(world::Call::CGGetEventTapList, -1, 2);
             return Outcome{restored(true, "changed"), 0};
         }},
        {"crash",
         [](ChildProcess& g, pid_t) {
             kill(g.pid(), SIGSEGV);
             return Outcome{std::nullopt, 128 + SIGSEGV};
         },
         true, true},
        {"killed",
         [](ChildProcess& g, pid_t) {
             kill(g.pid(), SIGKILL);
             return Outcome{std::nullopt, 128 + SIGKILL};
         },
         true, true},
        {"reads keep failing",
         [&](ChildProcess&, pid_t) {
             fail_every(world::Call::CGGetEventTapList, "CGGetEventTapList");
             advance_clock("100");  // the restore's time for another read passes
             return Outcome{restored(false, "changed"), 3};
         },
         true, true},
        // As a program on its way out reads: its record and taps still listed,
        // its executable gone. It is not restored, nor called restored.
        {"the executable no longer reads",
         [&](ChildProcess&, pid_t) {
             fail_every(world::Call::ProcPidpath, "proc_pidpath");
             advance_clock("100");
             return Outcome{restored(false, "changed"), 3};
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        advance_clock("0");
        const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid", "listen"});
        const pid_t bystander = start("Other", {"active:pass"});
        const auto before = program_tap_states();
        const std::string request = record_of(owner).dump();
        auto process = guardian();
        process->write(request + "\n");
        expect_ready(read_json(*process), *process);
        EXPECT_TRUE(test_support::all_taps(bystander, true));
        const auto [last, status] = c.during(*process, owner);
        EXPECT_EQ(read_json(*process), last);
        EXPECT_EQ(process->wait(), status);
        world::clearFaults();
        if (c.applicationRestores) {
            EXPECT_EQ(vn_filter_restore(request.c_str()), 0);
        }
        auto after = program_tap_states();
        if (!c.ownerSurvives)
            for (auto it = before.begin(); it != before.end(); ++it)
                if (!after.count(it->first)) after[it->first] = it->second;
        EXPECT_EQ(after, before);
        world::stopProgram("Tool");
        world::stopProgram("Other");
    }
}

// The program's app renamed, moved or updated in place during the hold: the
// next pass sees the program no longer as listed and ends the hold, and the
// restore gives the taps back to the same process all the same.
TEST_F(Guardian, AnAppChangedDuringTheHoldGetsItsTapsBack) {
    int n = 0;
    for (const auto& change : test_support::app_changes()) {
        SCOPED_TRACE(change.name);
        const std::string name = "Tool" + std::to_string(++n);
        const pid_t owner = start(name, {"active:pass", "active:drop,at=hid", "listen"});
        const auto before = program_tap_states();
        const json record = record_of(owner);
        auto process = guardian();
        process->write(record.dump() + "\n");
        expect_ready(read_json(*process), *process);
        change.make(record.at("path").get<std::string>());
        EXPECT_EQ(read_json(*process), restored(true, "changed"));
        EXPECT_EQ(process->wait(), 0);
        EXPECT_EQ(program_tap_states(), before);
        world::stopProgram(name);
    }
}

// The application's restore after a guardian that left taps off touches only
// the process they were taken from, known by its pid and start time,
// not by its files.
TEST_F(Guardian, TheRestoreTouchesOnlyTheProcessTheTapsWereTakenFrom) {
    const struct {
        const char* name;
        std::function<void(json&)> recorded;  // how the request differs from the live process
        bool restored;
    } cases[] = {
        {"the process as recorded", [](json&) {}, true},
        {"its app elsewhere now", [](json& r) { r["path"] = "/Elsewhere/Tool.app/Contents/MacOS/Tool"; }, true},
        {"another process on the same pid",
         [](json& r) { r["microseconds"] = (r["microseconds"].get<uint64_t>() + 1) % 1000000; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid"});
        const auto before = program_tap_states();
        json request = record_of(owner);
        c.recorded(request);
        // As a guardian that ended in its hold leaves them.
        for (const auto& [id, on] : before) world::setTapEnabled(id, false);
        const auto off = program_tap_states();
        EXPECT_EQ(vn_filter_restore(request.dump().c_str()), c.restored ? 0 : 1);
        EXPECT_EQ(program_tap_states(), c.restored ? before : off);
        world::stopProgram("Tool");
    }
}

// A tap added, removed or changed during the hold: each tap switched off goes
// back on by itself while it is still there unchanged, and the restore is not
// confirmed. Through the guardian, whose hold the change ends, and through the
// application's restore after a guardian that left the taps off, with the
// application's last look at the program after it.
TEST_F(Guardian, EachTapIsRestoredByItselfWhateverTheHoldChanged) {
    int n = 0;
    for (const auto& change : test_support::hold_changes())
        for (const bool byApplication : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (byApplication ? ", by the application" : ", by the guardian"));
            const std::string name = "Tool" + std::to_string(++n);
            const pid_t owner = start(name, change.taps);
            const auto listed = test_support::tap_ids(owner);
            const json request = record_of(owner);
            if (byApplication) {
                for (const uint32_t id : active_taps(owner)) world::setTapEnabled(id, false);
                change.make(owner, listed);
                EXPECT_EQ(vn_filter_restore(request.dump().c_str()), change.confirmed ? 0 : 1);
                test_support::expect_taps_after(change, owner, listed);
                const std::string records = json::array({request}).dump();
                EXPECT_EQ(vn_filter_verify_restored(records.c_str(), 1), change.confirmed ? 0 : 1);
            } else {
                auto process = guardian();
                process->write(request.dump() + "\n");
                expect_ready(read_json(*process), *process);
                change.make(owner, listed);
                if (change.confirmed) process->close_input();
                EXPECT_EQ(read_json(*process), restored(change.confirmed, change.confirmed ? "released" : "changed"));
                EXPECT_EQ(process->wait(), change.confirmed ? 0 : 3);
                test_support::expect_taps_after(change, owner, listed);
            }
            world::stopProgram(name);
        }
}

TEST_F(Guardian, AFailedSwitchOffIsUndoneWithoutGettingReady) {
    const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid", "active:pass,at=annotated"});
    const auto before = program_tap_states();
    ::setenv("VN_REAL_SKYLIGHT", SkyLightFrameworkPath(), 1);
    ::setenv("VORNACLE_SKYLIGHT", VN_FLAKY_SKYLIGHT, 1);
    auto process = guardian();
    ::unsetenv("VORNACLE_SKYLIGHT");
    process->write(record_of(owner).dump() + "\n");
    expect_never_ready(*process, 1);
    EXPECT_EQ(program_tap_states(), before);
}

// The application restores through the same tap-switch library again and
// again: the process keeps one copy of the world (one mapping of its file, one
// descriptor), and its SIGBUS handler lies in code that stays loaded.
TEST_F(Guardian, RestoresInTheApplicationKeepOneWorld) {
    const pid_t owner = start("Tool", {"active:pass"});
    const std::string request = record_of(owner).dump();
    const std::string file = world.folder() + "/world.bin";
    const auto world_mappings = [&] {
        std::ifstream maps("/proc/self/maps");
        int n = 0;
        for (std::string line; std::getline(maps, line);) n += line.size() >= file.size() && line.ends_with(file);
        return n;
    };
    const auto descriptors = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    ASSERT_EQ(vn_filter_restore(request.c_str()), 0);
    const int open = descriptors();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(vn_filter_restore(request.c_str()), 0);
    EXPECT_EQ(world_mappings(), 1);
    EXPECT_EQ(descriptors(), open);
    struct sigaction bus {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &bus), 0);
    Dl_info where{};
    EXPECT_NE(dladdr(reinterpret_cast<void*>(bus.sa_sigaction), &where), 0);
}

TEST_F(Guardian, TheApplicationDyingReleasesIt) {
    const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid"});
    const auto before = program_tap_states();
    // A stand-in application: starts the guardian, passes on its ready line, then
    // is killed when told.
    ChildProcess parent(
        Launch{.argv = {g_self, "--guardian-parent", VORNACLE_BIN}, .input = Stream::Pipe, .output = Stream::Pipe});
    parent.write(record_of(owner).dump() + "\n");
    const auto ready = read_json(parent);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->at("kind"), "ready");
    EXPECT_TRUE(test_support::all_taps(owner, false));
    parent.write("die\n");
    EXPECT_EQ(parent.wait(), 128 + SIGKILL);
    wait_for("every listener back", [&] { return program_tap_states() == before; });
    EXPECT_EQ(program_tap_states(), before);
}

// A killed application's threads end before its descriptors close, which on a
// busy machine can take seconds: the end of the thread that started the
// guardian ends the hold, though the guardian's input is still open.
TEST_F(Guardian, TheEndOfTheThreadThatStartedItEndsTheHold) {
    const pid_t owner = start("Tool", {"active:pass", "active:drop,at=hid"});
    const auto before = program_tap_states();
    std::unique_ptr<ChildProcess> process;
    std::thread([&] {
        process = guardian();
        process->write(record_of(owner).dump() + "\n");
        expect_ready(read_json(*process), *process);
    }).join();
    ASSERT_TRUE(process);
    EXPECT_EQ(read_json(*process), restored(true, "signal"));
    EXPECT_EQ(process->wait(), 0);
    EXPECT_EQ(program_tap_states(), before);
}

TEST_F(Guardian, TwoGuardiansForTwoPrograms) {
    const pid_t a = start("First", {"active:pass"});
    const pid_t b = start("Second", {"active:drop:ctrl+option+k", "active:pass,at=annotated"});
    const auto before = program_tap_states();
    auto first = guardian();
    auto second = guardian();
    first->write(record_of(a).dump() + "\n");
    second->write(record_of(b).dump() + "\n");
    expect_ready(read_json(*first), *first);
    expect_ready(read_json(*second), *second);
    EXPECT_TRUE(test_support::all_taps(a, false));
    EXPECT_TRUE(test_support::all_taps(b, false));
    // Releasing one never waits for the other: neither holds the other's input.
    first->close_input();
    EXPECT_EQ(read_json(*first), restored(true, "released"));
    EXPECT_EQ(first->wait(), 0);
    EXPECT_TRUE(test_support::all_taps(a, true));
    EXPECT_TRUE(test_support::all_taps(b, false));
    second->close_input();
    EXPECT_EQ(read_json(*second), restored(true, "released"));
    EXPECT_EQ(second->wait(), 0);
    EXPECT_EQ(program_tap_states(), before);
}

// The stand-in application of TheApplicationDyingReleasesIt.
int guardian_parent(const char* bin) {
    std::string request;
    std::getline(std::cin, request);
    ChildProcess child(Launch{.argv = {bin, kFlag}, .input = Stream::Pipe, .output = Stream::Pipe});
    child.write(request + "\n");
    const auto line = child.read_line();
    std::cout << line.value_or("") << std::endl;
    std::getline(std::cin, request);  // the test has looked at the held taps
    kill(getpid(), SIGKILL);
    return 1;
}

}  // namespace
}  // namespace vn

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a test program; an escape fails the test
    if (argc > 2 && std::strcmp(argv[1], "--guardian-parent") == 0) return vn::guardian_parent(argv[2]);
    vn::g_self = argv[0][0] == '/' ? argv[0] : std::string(get_current_dir_name()) + "/" + argv[0];
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
