// The executable picks its mode from the whole first argument only.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "native/vornacle_native.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waits.h"

namespace {

using vn::test_support::ChildProcess;
using vn::test_support::Launch;
using vn::test_support::Stream;

struct Started {
    ChildProcess process;
    std::filesystem::path out;
    std::filesystem::path err;
};

Started start(const std::vector<std::string>& args, const std::filesystem::path& dir, int index) {
    const std::filesystem::path out = dir / ("out" + std::to_string(index));
    const std::filesystem::path err = dir / ("err" + std::to_string(index));
    std::vector<std::string> argv{VORNACLE_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return {ChildProcess(Launch{.argv = argv,
                                .input = Stream::Null,
                                .output = Stream::File,
                                .error = Stream::File,
                                .outputFile = out,
                                .errorFile = err}),
            out, err};
}

std::string slurp(const std::filesystem::path& p) {
    std::string text;
    if (FILE* f = fopen(p.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    return text;
}

// Where the process's main thread sleeps in the kernel (a name with "poll" in
// poll(2), "pipe_read" in a read of an empty pipe).
std::string waits_in(pid_t pid) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return where;
}

// Whether the process waits in poll(2), as an event loop with nothing to do
// does. Kernels name that wait differently (do_sys_poll,
// poll_schedule_timeout.constprop.0, ...).
bool waits_in_poll(pid_t pid) { return waits_in(pid).find("poll") != std::string::npos; }

class EntryDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vn::test_support::make_temp_folder("vn-entry");
        std::filesystem::create_directories(dir_ / "home");
        std::filesystem::create_directories(dir_ / "world");
        std::filesystem::permissions(dir_ / "world", std::filesystem::perms::owner_all);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("VORNACLE_WORLD", (dir_ / "world").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Modes are told apart by what the process does with no input: the windowed
// application keeps running, the child modes end at once.
TEST_F(EntryDispatch, OnlyTheWholeFirstArgumentChoosesAMode) {
    enum Expect { Window, HostFailure, Guardian, KeyGuard };
    struct Case {
        std::vector<std::string> args;
        Expect expect;
    };
    const std::vector<Case> cases = {
        {{}, Window},
        {{"--some-other"}, Window},
        {{"--professional-sequenc"}, Window},
        {{"--Professional-Sequence"}, Window},
        {{"--professional-sequence=1"}, Window},
        {{"--vornacle-filter-guardian-x"}, Window},
        {{"--VORNACLE-FILTER-GUARDIAN"}, Window},
        {{"x", "--vornacle-filter-guardian"}, Window},
        {{"x", "--professional-sequence", "1", "2"}, Window},
        {{"--professional-sequence"}, HostFailure},
        {{"--professional-sequence", "1", "2"}, HostFailure},  // 1 is not our parent
        {{"--professional-sequence", "--vornacle-filter-guardian"}, HostFailure},
        {{"--vornacle-filter-guardian"}, Guardian},
        {{"--vornacle-filter-guardian", "--professional-sequence", "extra"}, Guardian},
        {{VN_KEY_GUARD_FLAG}, KeyGuard},
        {{"x", VN_KEY_GUARD_FLAG}, Window},
    };

    std::vector<Started> runs;
    for (size_t i = 0; i < cases.size(); ++i) runs.push_back(start(cases[i].args, dir_, int(i)));

    // Until every child mode has ended and every window runs its event loop
    // (or has ended, which the checks below catch).
    std::vector<bool> idle(cases.size(), false);
    const bool settled_in_time = vn::test_support::wait_until([&] {
        bool settled = true;
        for (size_t i = 0; i < cases.size(); ++i) {
            const bool ended = runs[i].process.ended();
            if (!ended && cases[i].expect == Window && !idle[i]) idle[i] = waits_in_poll(runs[i].process.pid());
            if (!ended && (cases[i].expect != Window || !idle[i])) settled = false;
        }
        return settled;
    });
    // Not settled means a window never went idle, or a child mode never ended.
    EXPECT_TRUE(settled_in_time);

    for (size_t i = 0; i < cases.size(); ++i) {
        std::string label;
        for (const auto& a : cases[i].args) label += "[" + a + "]";
        SCOPED_TRACE("arguments " + label);
        ChildProcess& process = runs[i].process;
        const bool ended = process.ended();
        // The exit code: a status, or 128 + the signal that ended it.
        const int code = process.wait(std::chrono::milliseconds(0));
        switch (cases[i].expect) {
        case Window: EXPECT_FALSE(ended) << "the window should still be open"; break;
        case HostFailure:
            ASSERT_TRUE(ended);
            EXPECT_EQ(code, 1);
            EXPECT_EQ(slurp(runs[i].out), "");
            EXPECT_EQ(slurp(runs[i].err), "");
            break;
        case Guardian:
            // End of input before a request line: the guardian says nothing.
            ASSERT_TRUE(ended);
            EXPECT_EQ(code, 64);
            EXPECT_EQ(slurp(runs[i].out), "");
            break;
        case KeyGuard:
            // End of input before any key went down: nothing to release.
            ASSERT_TRUE(ended);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(slurp(runs[i].out), "");
            EXPECT_EQ(slurp(runs[i].err), "");
            break;
        }
        if (!ended) process.stop();
    }
}

// The child modes start without the toolkit: by the time each waits for its
// first input nothing of Qt is mapped (the window mode's half is a library of
// its own, loaded only for the window).
TEST_F(EntryDispatch, ChildModesLoadNoToolkit) {
    struct Case {
        std::vector<std::string> args;
        const char* waitsIn;  // part of where the mode sits until its first input
    };
    const std::vector<Case> cases = {
        {{"--vornacle-filter-guardian"}, "poll"},                                    // its request line
        {{"--professional-sequence", std::to_string(getpid()), "42"}, "pipe_read"},  // its plan
        {{VN_KEY_GUARD_FLAG}, "poll"},                                               // the key it stands by for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> argv{VORNACLE_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess process(Launch{.argv = argv, .input = Stream::Pipe, .output = Stream::Null});
        const pid_t pid = process.pid();

        // What was seen when it waited is kept: a mode that polls in slices
        // is awake now and then, and a second look could catch it so.
        std::string waitedIn;
        vn::test_support::wait_for("the mode to wait for its input", [&] {
            waitedIn = waits_in(pid);
            return waitedIn.find(c.waitsIn) != std::string::npos || process.ended();
        });
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string line, mapped;
        while (std::getline(maps, line))
            if (line.find(".so") != std::string::npos) mapped += line.substr(line.rfind(' ') + 1) + "\n";
        EXPECT_NE(waitedIn.find(c.waitsIn), std::string::npos)
            << "the mode should wait for its input, not " << waitedIn;
        EXPECT_FALSE(process.ended()) << "the mode ended before its input";
        EXPECT_NE(mapped.find("libc.so"), std::string::npos) << mapped;
        EXPECT_EQ(mapped.find("libQt6"), std::string::npos) << mapped;
        EXPECT_EQ(mapped.find("vornacle_window"), std::string::npos) << mapped;

        process.close_input();  // end of input: the mode ends by itself
        process.wait();
    }
}

// Without a display, or with one that cannot be reached, the window mode
// ends at once, saying in one line what it needs and how to get one, instead
// of the toolkit's platform failure.
TEST_F(EntryDispatch, WindowWithoutADisplaySaysWhatItNeeds) {
    struct Case {
        std::vector<std::string> environment;
        const char* why;
    };
    // No X server of this machine takes display 7777 (they count up from 0,
    // xvfb-run's from 99).
    const Case cases[] = {
        {{}, "none is set (DISPLAY or WAYLAND_DISPLAY)"},
        {{"DISPLAY=:7777"}, "the one DISPLAY names (:7777) cannot be reached"},
        {{"DISPLAY=:7777", "QT_QPA_PLATFORM=xcb"}, "the one DISPLAY names (:7777) cannot be reached"},
    };
    for (const Case& c : cases) {
        ChildProcess process(Launch{.argv = {VORNACLE_BIN},
                                    .environment = c.environment,
                                    .unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                                    .input = Stream::Null,
                                    .output = Stream::Pipe,
                                    .error = Stream::Pipe});
        const ChildProcess::Result run = process.finish();
        EXPECT_EQ(run.code, 1) << c.why;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error, std::string("Error: The window needs a display, and ") + c.why +
                                 "; on a machine without one, start it on a virtual X server: scripts/run, or "
                                 "xvfb-run -a " VORNACLE_BIN "\n");
    }
}

// Under an address-space limit the toolkit cannot live with (300 MB), the
// window is refused before it starts, in one line that names both figures,
// rather than dying or hanging on a later page.
TEST_F(EntryDispatch, WindowRefusesAnAddressSpaceTooSmall) {
    ChildProcess process(Launch{.argv = {"prlimit", "--as=300000000", VORNACLE_BIN},
                                .environment = {"DISPLAY=:0"},
                                .input = Stream::Null,
                                .output = Stream::Pipe,
                                .error = Stream::Pipe});
    const ChildProcess::Result run = process.finish();
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error,
              "Error: The window needs at least 1024 MB of address space, and it is limited to 286 MB (ulimit -v)\n");
}

}  // namespace
