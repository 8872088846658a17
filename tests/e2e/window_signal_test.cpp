// A signal that ends a session or a terminal's program (SIGTERM, SIGHUP, and
// Ctrl+C's SIGINT to the whole process group) ends the real program as closing
// its window does: a running listener check is cancelled, every listener is
// switched back on, and the program exits with status 0. A kill of the whole
// group (a terminal's job kill, a supervisor's stop) takes the program at
// once, and its guardians, in groups of their own, switch every listener back
// on. Driven with real X pointer events (xdotool) on an X server of its own.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/window_fixture.h"

namespace {

using namespace vn::test_support;

class WindowSignal : public GuardedCheckWindowTest {};

TEST_F(WindowSignal, EndsAListenerCheckAsClosingTheWindowDoes) {
    const struct {
        const char* name;
        int signal;
        bool wholeGroup;
        int code;
    } cases[] = {
        {"SIGTERM to the window", SIGTERM, false, 0},
        {"SIGHUP to the window", SIGHUP, false, 0},
        {"SIGINT to its process group", SIGINT, true, 0},
        {"SIGKILL to its process group", SIGKILL, true, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(holdTheRemapperOff(true));
        const pid_t pid = app->pid();
        ASSERT_EQ(kill(c.wholeGroup ? -pid : pid, c.signal), 0);
        ASSERT_NO_FATAL_FAILURE(expectEndedWithEveryListenerBack(c.code));
    }
}

}  // namespace
