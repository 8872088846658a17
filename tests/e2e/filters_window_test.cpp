// Closing the real program's window during a global-listener check: the
// program waits until its guardians have switched every listener back on, then
// exits with status 0. Driven with real X pointer and key events (xdotool) on
// an X server of its own, so no other window test can take its clicks.
#include <gtest/gtest.h>

#include "tests/e2e/window_fixture.h"
#include "tests/unit/native_world.h"

// After the toolkit's headers: Xlib defines plain names as macros.
#include <X11/Xlib.h>

namespace {

using namespace vn::xwindow;
using vn::testing_support::combo;
using vn::testing_support::program_tap_states;
using vn::testing_support::tap;

// Asks the window to close, as a window manager's close button does.
bool close_window(unsigned long id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, id, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

class ListenerCheckWindow : public OwnServerWindowTest {};

TEST_F(ListenerCheckWindow, ClosingTheWindowWaitsForTheRestoreThenExitsZero) {
    vn::world::ProgramSetup owner{"HotkeyDemo", {combo("ctrl+option+k")}, {}, {}, {}};
    vn::world::startProgram(owner);
    vn::world::ProgramSetup remapper{
        "KeyRemapper", {}, {}, {tap("active:drop:ctrl+option+k"), tap("active:pass,at=hid")}, {}};
    const pid_t remapperPid = vn::world::startProgram(remapper);
    const auto before = program_tap_states();
    ASSERT_NO_FATAL_FAILURE(startApp());

    ASSERT_NO_FATAL_FAILURE(captureControlOptionK());
    ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 468; })) << "no verdict after K";
    ASSERT_NO_FATAL_FAILURE(checkListenersOfTheOnlyCandidate());

    // Once a guardian holds the remapper's taps off, close the window.
    ASSERT_TRUE(waitFor([&] { return vn::testing_support::all_taps(remapperPid, false); }))
        << "no guardian switched the listener off";
    ASSERT_TRUE(close_window(id.toULong()));
    const int code = app->wait(std::chrono::seconds(120));
    ASSERT_NE(code, -1) << "the program did not end";
    EXPECT_EQ(code, 0);
    // The program ended only after its guardians did, with every listener back on.
    EXPECT_EQ(vn::testing_support::running_guardians(world->folder()), 0);
    EXPECT_EQ(program_tap_states(), before);
}

}  // namespace
