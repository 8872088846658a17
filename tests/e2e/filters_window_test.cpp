// Closing the real program's window during a global-listener check: the
// program waits until its guardians have switched every listener back on, then
// exits with status 0. Driven with real X pointer and key events (xdotool) on
// an X server of its own, so no other window test can take its clicks.
#include <gtest/gtest.h>

#include "tests/support/window_fixture.h"

// After the toolkit's headers: Xlib defines plain names as macros.
#include <X11/Xlib.h>

namespace {

using namespace vn::test_support;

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

class ListenerCheckWindow : public GuardedCheckWindowTest {};

TEST_F(ListenerCheckWindow, ClosingTheWindowWaitsForTheRestoreThenExitsZero) {
    ASSERT_NO_FATAL_FAILURE(holdTheRemapperOff(false));
    // Once a guardian holds the remapper's taps off, close the window.
    ASSERT_TRUE(close_window(id.toULong()));
    ASSERT_NO_FATAL_FAILURE(expectEndedWithEveryListenerBack());
}

}  // namespace
