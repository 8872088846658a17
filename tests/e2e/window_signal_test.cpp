// A signal that ends a session or a terminal's program (SIGTERM, SIGHUP, and
// Ctrl+C's SIGINT to the whole process group) ends the real program as closing
// its window does: a running listener check is cancelled, every listener is
// switched back on, and the program exits with status 0. Driven with real X
// pointer events (xdotool) on an X server of its own.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/window_fixture.h"
#include "tests/unit/native_world.h"

namespace {

using namespace vn::xwindow;
using vn::testing_support::combo;
using vn::testing_support::program_tap_states;
using vn::testing_support::tap;

class WindowSignal : public OwnServerWindowTest {};

TEST_F(WindowSignal, EndsAListenerCheckAsClosingTheWindowDoes) {
    const struct {
        const char* name;
        int signal;
        bool wholeGroup;
    } cases[] = {
        {"SIGTERM to the window", SIGTERM, false},
        {"SIGHUP to the window", SIGHUP, false},
        {"SIGINT to its process group", SIGINT, true},
    };
    vn::world::ProgramSetup owner{"HotkeyDemo", {combo("ctrl+option+k")}, {}, {}, {}};
    vn::world::startProgram(owner);
    vn::world::ProgramSetup remapper{
        "KeyRemapper", {}, {}, {tap("active:drop:ctrl+option+k"), tap("active:pass,at=hid")}, {}};
    const pid_t remapperPid = vn::world::startProgram(remapper);
    const auto before = program_tap_states();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startApp(true));
        ASSERT_NO_FATAL_FAILURE(captureControlOptionK());
        ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 468; })) << "no verdict after K";
        ASSERT_NO_FATAL_FAILURE(checkListenersOfTheOnlyCandidate());
        ASSERT_TRUE(waitFor([&] { return vn::testing_support::all_taps(remapperPid, false); }))
            << "no guardian switched the listener off";

        const pid_t pid = app->pid();
        ASSERT_EQ(kill(c.wholeGroup ? -pid : pid, c.signal), 0);
        const int code = app->wait(std::chrono::seconds(120));
        ASSERT_NE(code, -1) << "the program did not end";
        EXPECT_EQ(code, 0);
        EXPECT_EQ(vn::testing_support::running_guardians(world->folder()), 0);
        EXPECT_EQ(program_tap_states(), before);
    }
}

}  // namespace
