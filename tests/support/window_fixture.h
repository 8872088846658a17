#pragma once
// The shared fixtures of the tests that drive the real program's window: on
// the suite's X server with a temporary folder as HOME and world, or on an X
// server of the test's own against a fresh world this process shares. Both
// end the program whatever the test left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <chrono>
#include <optional>

#include "tests/support/temp_dir.h"
#include "tests/support/temp_world.h"
#include "tests/support/world_programs.h"
#include "tests/support/x_window.h"

namespace vn::test_support {

// The window's picture; a null image while it cannot be read.
inline QImage windowImage(const QString& id) {
    const WindowDump dump(id);
    if (dump.width == 0) return {};
    QImage image(int(dump.width), int(dump.height), QImage::Format_RGB32);
    for (int y = 0; y < int(dump.height); ++y)
        for (int x = 0; x < int(dump.width); ++x) image.setPixel(x, y, 0xFF000000u | dump.at(x, y));
    return image;
}

// The program under test, its window and the pointer.
class AppWindowTest : public ::testing::Test {
protected:
    void TearDown() override { endApp(); }

    void endApp() {
        if (app) app->stop(std::chrono::seconds(60));
    }

    // Starts the program (from the test's main thread, which it ends with);
    // returns once its window shows the idle Normal page. Its output goes
    // straight to the test's: nothing here reads a pipe. With `ownGroup` it
    // leads a process group of its own.
    void startApp(bool ownGroup = false) {
        // Each test's output says which scene graph drew the window.
        env.insert("QT_LOGGING_RULES", "vornacle.scenegraph.info=true");
        app.emplace(Launch{.argv = {VORNACLE_BIN}, .environment = env.entries(), .ownGroup = ownGroup});
        const qint64 pid = app->pid();
        ASSERT_TRUE(wait_until([&] { return !(id = findWindow("^Vornacle v", pid)).isEmpty() || app->ended(); }) &&
                    !id.isEmpty())
            << "the window never appeared: " << noWindowReport(*app, "^Vornacle v");
        ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 420; }));
    }

    void click(int x, int y) {
        run("xdotool", {"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"});
        park();
    }
    // Away from every control, so no hover changes what is read back.
    void park() {
        run("xdotool", {"mousemove", "--window", id, QString::number(parkAt.x()), QString::number(parkAt.y())});
    }

    // The normal check takes ⌃⌥K: both tags, the start, then K once the card
    // shows that it waits for its key (its grid lines darken).
    void captureControlOptionK() {
        click(80, 210);   // ⌃ tag
        click(165, 210);  // ⌥ tag
        click(355, 376);  // start the check
        ASSERT_TRUE(wait_until([&] { return near(pixel(id, 60, 291), 0xCDD5D8); })) << "the capture did not start";
        run("xdotool", {"key", "k"});
    }

    // From a verdict: the app selection panel, its only candidate ticked once
    // listed, and the check started once its button is no longer dimmed.
    void checkListenersOfTheOnlyCandidate() {
        click(230, 428);  // Check global listeners: the panel fills the page
        ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 560; })) << "no app selection panel";
        ASSERT_TRUE(wait_until([&] { return near(pixel(id, 36, 161), 0xFFFFFF); })) << "no candidate listed";
        click(40, 170);  // tick it
        ASSERT_TRUE(wait_until([&] { return !near(pixel(id, 305, 470), 0xC4B995); })) << "the candidate was not ticked";
        click(370, 482);  // Start check
    }

    // With VN_E2E_SHOTS set to a folder, the window's picture is left there.
    void shot(const QString& name) const {
        const QString folder = qEnvironmentVariable("VN_E2E_SHOTS");
        if (!folder.isEmpty()) windowImage(id).save(folder + "/" + name + ".png");
    }

    QPoint parkAt{230, 20};
    QString id;
    Environment env;
    std::optional<ChildProcess> app;
};

// On the suite's X server (xvfb-run); the world is the test's own unless
// `world` is set before SetUp.
class WindowTest : public AppWindowTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (run the suite under xvfb-run)";
        if (const QString missing = missingTool({"xdotool", "xwd", "xwininfo"}); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        dir = QString::fromStdString(vn::test_support::make_temp_folder("vn-window-e2e"));
        // The simulated programs a test starts through the world tool end with
        // this process, also when it is killed.
        vn::world::endProgramsWithThisProcess();
        env.insert("VORNACLE_WORLD", world.isEmpty() ? dir + "/world" : world);
        env.insert("HOME", dir);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VORNACLE_OPENER", "/bin/true");
        if (recordsOpener) recordOpener();
    }

    void TearDown() override {
        endApp();
        if (!dir.isEmpty()) {
            run(VORNACLE_WORLD_BIN, {"reset"}, env);  // also stops every simulated program
            QDir(dir).removeRecursively();
        }
    }

    // With recordsOpener set before SetUp, the program's opener is a stub that
    // appends one record per call: "call N" with the argument count, then
    // each argument on a line.
    void recordOpener() {
        opened = dir + "/opened.txt";
        const QString stub = dir + "/opener.sh";
        QFile file(stub);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n{ printf 'call %s\\n' \"$#\"; printf '%s\\n' \"$@\"; } >> '") +
                   opened.toLocal8Bit() + "'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("VORNACLE_OPENER", stub);
    }
    QList<QByteArray> openerRecords() const {
        QFile file(opened);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().split('\n');
    }

    QString world;
    bool recordsOpener = false;
    QString dir, opened;
};

// On an X server of the test's own, so no other window test can take its
// clicks or keys, against a fresh world that this process maps too.
class OwnServerWindowTest : public AppWindowTest {
protected:
    void SetUp() override {
        if (const QString missing = missingTool({"Xvfb", "xdotool", "xwd", "xwininfo"}); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        server.emplace();
        ASSERT_TRUE(server->ready()) << "Xvfb did not start";
        world.emplace();
        env.insert("VORNACLE_WORLD", QString::fromStdString(world->folder()));
        env.insert("HOME", QString::fromStdString(world->root()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VORNACLE_OPENER", "/bin/true");
    }

    // Declared before the world, so the world goes first.
    std::optional<XServer> server;
    std::optional<vn::test_support::TempWorld> world;
};

// A window whose listener check holds a remapper's listeners off through a
// guardian, for tests of how the program ends meanwhile: whatever ends it,
// it must end only with every listener back on.
class GuardedCheckWindowTest : public OwnServerWindowTest {
protected:
    void SetUp() override {
        OwnServerWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        using vn::test_support::combo;
        using vn::test_support::tap;
        vn::world::startProgram({"HotkeyDemo", {combo("ctrl+option+k")}, {}, {}, {}, {}});
        remapperPid = vn::world::startProgram(
            {"KeyRemapper", {}, {}, {tap("active:drop:ctrl+option+k"), tap("active:pass,at=hid")}, {}, {}});
        before = vn::test_support::program_tap_states();
    }

    // Starts the program and checks ⌃⌥K until a guardian holds the remapper off.
    void holdTheRemapperOff(bool ownGroup) {
        ASSERT_NO_FATAL_FAILURE(startApp(ownGroup));
        ASSERT_NO_FATAL_FAILURE(captureControlOptionK());
        ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 468; })) << "no verdict after K";
        ASSERT_NO_FATAL_FAILURE(checkListenersOfTheOnlyCandidate());
        ASSERT_TRUE(wait_until([&] { return vn::test_support::all_taps(remapperPid, false); }))
            << "no guardian switched the listener off";
    }

    // The program ended with status `code`, with every listener back as it
    // was: with 0 only after its guardians ended; killed, its guardians see
    // it end and restore by themselves.
    void expectEndedWithEveryListenerBack(int code = 0) {
        const int ended = app->wait(std::chrono::seconds(120));
        ASSERT_NE(ended, -1) << "the program did not end";
        EXPECT_EQ(ended, code);
        if (code != 0) {
            EXPECT_TRUE(wait_until([&] {
                return vn::test_support::running_guardians(world->folder()) == 0 &&
                       vn::test_support::program_tap_states() == before;
            }));
        }
        EXPECT_EQ(vn::test_support::running_guardians(world->folder()), 0);
        EXPECT_EQ(vn::test_support::program_tap_states(), before);
    }

    pid_t remapperPid = -1;
    std::map<uint32_t, bool> before;
};

}  // namespace vn::test_support
