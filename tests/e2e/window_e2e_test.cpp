// The real program's window driven with real pointer and key events on an X
// server (xdotool), against a fresh world in which a simulated program holds
// ⌃⌥K and another one swallows it. What the window shows is read back from the X server: its size and the
// colour of its main action button.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>

#include "x_window.h"

namespace {

using namespace vn::xwindow;

class WindowFlow : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty() ||
            QStandardPaths::findExecutable("xwd").isEmpty())
            GTEST_SKIP() << "needs an X server with xdotool and xwd (run the suite under xvfb-run)";
        char pattern[] = "/tmp/vn-window-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        env = QProcessEnvironment::systemEnvironment();
        env.insert("VORNACLE_WORLD", dir + "/world");
        env.insert("HOME", dir);
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The opener stub records what the program asks to open.
        opened = dir + "/opened.txt";
        const QString stub = dir + "/opener.sh";
        QFile file(stub);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + opened.toLocal8Bit() + "'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("VORNACLE_OPENER", stub);
    }

    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000)) {
                app.kill();
                app.waitForFinished(2000);
            }
        }
        if (!dir.isEmpty()) {
            for (const char* name : {"HotkeyDemo", "KeyRemapper"})
                run(VORNACLE_WORLD_BIN, {"program", "stop", name}, env);
            run(VORNACLE_WORLD_BIN, {"reset"}, env);
            QDir(dir).removeRecursively();
        }
    }

    void click(int x, int y) {
        run("xdotool", {"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"});
        // Away from every control, so no hover dims what is read back.
        run("xdotool", {"mousemove", "--window", id, "230", "20"});
    }

    QString dir, opened, id;
    QProcessEnvironment env;
    QProcess app;
};

TEST_F(WindowFlow, CaptureLocateRevealThenFindTheListenerThatSwallowsIt) {
    const Output started = run(VORNACLE_WORLD_BIN, {"program", "start", "HotkeyDemo", "--hotkey", "ctrl+option+k"}, env);
    ASSERT_EQ(started.code, 0);

    app.setProcessEnvironment(env);
    app.start(VORNACLE_BIN, {});
    ASSERT_TRUE(waitFor([&] { return !(id = findWindow("^Vornacle v")).isEmpty(); })) << "the window never appeared";
    EXPECT_EQ(windowHeight(id), 420);
    // The idle page's button in the waiting colour.
    const int buttonX = 420, buttonY = 360;
    ASSERT_TRUE(waitFor([&] { return near(pixel(id, buttonX, buttonY), 0xC9342A); }));

    click(80, 210);   // ⌃ tag
    click(165, 210);  // ⌥ tag
    click(355, 376);  // start the check
    QThread::msleep(300);
    run("xdotool", {"key", "k"});

    // "occupied": the combination is captured (the page grows for the listener
    // button) and the button stays in the waiting colour, ready to locate.
    ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 468; })) << "no verdict after K";
    EXPECT_TRUE(waitFor([&] { return near(pixel(id, buttonX, buttonY), 0xC9342A); }));

    click(355, 376);  // Locate
    ASSERT_TRUE(waitFor([&] { return near(pixel(id, buttonX, buttonY), 0x007A7E); })) << "no receiver found";

    click(94, 376);  // Open file location
    ASSERT_TRUE(waitFor([&] { return QFile::exists(opened) && QFile(opened).size() > 0; }));
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = file.readAll().trimmed().split('\n');
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], "-R");
    EXPECT_TRUE(args[1].endsWith("/programs/HotkeyDemo.app/Contents/MacOS/HotkeyDemo")) << args[1].constData();

    // A background program now swallows the combination with an active key tap.
    ASSERT_EQ(run(VORNACLE_WORLD_BIN, {"program", "start", "KeyRemapper", "--tap", "active:drop:ctrl+option+k"}, env).code, 0);
    click(230, 428);  // Check global listeners: the app selection panel fills the page
    ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 560; })) << "no app selection panel";
    QThread::msleep(300);
    click(40, 170);   // tick the only candidate
    click(370, 482);  // Start check
    ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 468; })) << "the check did not start";
    // The findings panel takes the check card's place (its fill where the card
    // casts its shadow), and the check ends in the success colour.
    ASSERT_TRUE(waitFor([&] { return near(pixel(id, 230, 330), 0xEDF1F2); })) << "no findings shown";
    // The button's colour fades over to the new state's.
    EXPECT_TRUE(waitFor([&] { return near(pixel(id, buttonX, buttonY), 0x007A7E); }));
}

}  // namespace
