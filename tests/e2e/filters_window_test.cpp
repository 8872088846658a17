// Closing the real program's window during a global-listener check: the
// program waits until its guardians have switched every listener back on, then
// exits with status 0. Driven with real X pointer and key events (xdotool) on
// an X server of its own, so no other window test can take its clicks.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "tests/e2e/x_window.h"
#include "tests/unit/native_world.h"

// After the toolkit's headers: Xlib defines plain names as macros.
#include <X11/Xlib.h>

namespace {

using vn::testing_support::combo;
using vn::testing_support::FreshWorld;
using vn::testing_support::program_tap_states;
using vn::testing_support::tap;
using vn::xwindow::XServer;

QByteArray run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(15000);
    return process.readAllStandardOutput();
}

// The time is a guard against a hang only.
template <typename F>
bool wait_for(F condition, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition()) return true;
        QThread::msleep(40);
    }
    return condition();
}

int window_height(const QString& id) {
    const QByteArray info = run("xwininfo", {"-id", id});
    const int at = info.indexOf("Height:");
    return at < 0 ? -1 : info.mid(at + 7, info.indexOf('\n', at) - at - 7).trimmed().toInt();
}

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

TEST(ListenerCheckWindow, ClosingTheWindowWaitsForTheRestoreThenExitsZero) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty() ||
        QStandardPaths::findExecutable("xwininfo").isEmpty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    XServer server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    FreshWorld world;
    vn::world::ProgramSetup owner{"HotkeyDemo", {combo("ctrl+option+k")}, {}, {}, {}};
    vn::world::startProgram(owner);
    vn::world::ProgramSetup remapper{"KeyRemapper", {}, {}, {tap("active:drop:ctrl+option+k"), tap("active:pass,at=hid")}, {}};
    const pid_t remapperPid = vn::world::startProgram(remapper);
    const auto before = program_tap_states();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(world.root()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("VORNACLE_OPENER", "/bin/true");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(VORNACLE_BIN, {});
    QString id;
    ASSERT_TRUE(wait_for([&] {
        id = QString::fromLatin1(run("xdotool", {"search", "--onlyvisible", "--name", "^Vornacle v"})).trimmed();
        return !id.isEmpty() && !id.contains('\n');
    })) << "the window never appeared";
    const auto click = [&](int x, int y) {
        run("xdotool", {"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"});
        run("xdotool", {"mousemove", "--window", id, "230", "20"});
    };

    click(80, 210);   // ⌃
    click(165, 210);  // ⌥
    click(355, 376);  // start the normal check
    QThread::msleep(300);
    run("xdotool", {"key", "k"});
    ASSERT_TRUE(wait_for([&] { return window_height(id) == 468; })) << "no verdict after K";
    click(230, 428);  // Check global listeners
    ASSERT_TRUE(wait_for([&] { return window_height(id) == 560; })) << "no app selection panel";
    QThread::msleep(300);
    click(40, 170);   // tick the only candidate
    click(370, 482);  // Start check

    // Once a guardian holds the remapper's taps off, close the window.
    ASSERT_TRUE(wait_for([&] {
        for (const auto& [tapId, enabled] : vn::testing_support::tap_states(remapperPid))
            if (enabled) return false;
        return true;
    })) << "no guardian switched the listener off";
    ASSERT_TRUE(close_window(id.toULong()));
    ASSERT_TRUE(app.waitForFinished(120000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    // The program ended only after its guardians did, with every listener back on.
    EXPECT_EQ(vn::testing_support::running_guardians(world.folder()), 0);
    EXPECT_EQ(program_tap_states(), before);
}

}  // namespace
