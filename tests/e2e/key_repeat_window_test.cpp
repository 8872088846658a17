// A key held down on a real X server (xdotool) while the normal check waits
// for its target key: the held key's repeats must not give a verdict, so the
// next fresh key does. On an X server of its own, with a fast auto-repeat.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QThread>

#include "x_window.h"
#include "tests/support/temp_world.h"

// After the toolkit's headers: Xlib defines plain names as macros.
#include <X11/XKBlib.h>

namespace {

using namespace vn::xwindow;

bool setAutoRepeat(unsigned delayMs, unsigned intervalMs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool done = XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delayMs, intervalMs);
    XSync(display, False);
    XCloseDisplay(display);
    return done;
}

TEST(HeldKey, RepeatsOfAKeyHeldBeforeTheCheckGiveNoVerdict) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty() ||
        QStandardPaths::findExecutable("xwd").isEmpty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
    XServer server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    ASSERT_TRUE(setAutoRepeat(150, 15));
    vn::test_support::TempWorld world;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(world.root()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("VORNACLE_OPENER", "/bin/true");
    // ⌃K is taken ("occupied", the waiting colour), ⌃J is free ("available", the success colour).
    ASSERT_EQ(run(VORNACLE_WORLD_BIN, {"program", "start", "HotkeyDemo", "--hotkey", "ctrl+k"}, env).code, 0);

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(VORNACLE_BIN, {});
    QString id;
    ASSERT_TRUE(waitFor([&] { return !(id = findWindow("^Vornacle v")).isEmpty(); }, 60000)) << "the window never appeared";
    const int buttonX = 420, buttonY = 360;
    ASSERT_TRUE(waitFor([&] { return near(pixel(id, buttonX, buttonY), 0xC9342A); }, 30000));
    const auto click = [&](int x, int y) {
        run("xdotool", {"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"});
        run("xdotool", {"mousemove", "--window", id, "230", "20"});
    };

    click(80, 210);  // ⌃ tag
    run("xdotool", {"keydown", "k"});
    click(355, 376);  // start the check while K repeats
    // The server repeats K every 15 ms; whatever the program has not handled
    // yet it handles later, in the same order.
    QThread::msleep(800);
    run("xdotool", {"keyup", "k"});
    run("xdotool", {"key", "j"});

    EXPECT_TRUE(waitFor([&] { return windowHeight(id) == 468 && near(pixel(id, buttonX, buttonY), 0x007A7E); }, 30000))
        << "the held K gave the verdict instead of J";

    run(VORNACLE_WORLD_BIN, {"program", "stop", "HotkeyDemo"}, env);
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished(5000);
    }
}

}  // namespace
