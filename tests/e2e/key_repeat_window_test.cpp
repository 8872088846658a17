// A key held down on a real X server (xdotool) while the normal check waits
// for its target key: the held key's repeats must not give a verdict, so the
// next fresh key does. On an X server of its own, with a fast auto-repeat.
#include <gtest/gtest.h>

#include <QThread>

#include "tests/support/window_fixture.h"

// After the toolkit's headers: Xlib defines plain names as macros.
#include <X11/XKBlib.h>

namespace {

using namespace vn::test_support;

bool setAutoRepeat(unsigned delayMs, unsigned intervalMs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool done = XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delayMs, intervalMs);
    XSync(display, False);
    XCloseDisplay(display);
    return done;
}

class HeldKey : public OwnServerWindowTest {};

TEST_F(HeldKey, RepeatsOfAKeyHeldBeforeTheCheckGiveNoVerdict) {
    ASSERT_TRUE(setAutoRepeat(150, 15));
    // ⌃K is taken ("occupied", the waiting colour), ⌃J is free ("available", the success colour).
    ASSERT_EQ(run(VORNACLE_WORLD_BIN, {"program", "start", "HotkeyDemo", "--hotkey", "ctrl+k"}, env).code, 0);
    ASSERT_NO_FATAL_FAILURE(startApp());
    const int buttonX = 420, buttonY = 360;
    ASSERT_TRUE(wait_until([&] { return near(pixel(id, buttonX, buttonY), 0xC9342A); }));

    click(80, 210);  // ⌃ tag
    run("xdotool", {"keydown", "k"});
    click(355, 376);  // start the check while K repeats
    // The server repeats K every 15 ms on its own clock, behind the click in
    // the event stream; whatever the program has not handled yet it handles
    // later, in the same order. The time only lets the server make repeats.
    QThread::msleep(800);
    run("xdotool", {"keyup", "k"});
    run("xdotool", {"key", "j"});

    EXPECT_TRUE(wait_until([&] { return windowHeight(id) == 468 && near(pixel(id, buttonX, buttonY), 0x007A7E); }))
        << "the held K gave the verdict instead of J";
}

}  // namespace
