// Start-up of the real executable when its surroundings are wrong: no display
// gives one "Error: " line and status 1; a FIFO where the history file belongs
// does not keep the window from appearing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../support/ends_with_test.h"
#include "x_window.h"

namespace {

using namespace vn::xwindow;

TEST(StartUp, WithoutADisplayStandardErrorHoldsOneErrorLine) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* name;
        const char* platform;  // nullptr: not set
    };
    const Case cases[] = {{"no platform chosen", nullptr}, {"xcb chosen", "xcb"}};
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS", "QT_LOGGING_RULES"})
            env.remove(name);
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("HOME", home.path());
        env.insert("VORNACLE_WORLD", home.path() + "/world");
        QProcess app;
        app.setProcessEnvironment(env);
        vn::test_support::ends_with_test(app);
        app.start(VORNACLE_BIN, {});
        ASSERT_TRUE(app.waitForFinished(60000)) << c.name;
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(app.exitCode(), 1) << c.name;
        const QByteArray err = app.readAllStandardError();
        EXPECT_TRUE(err.startsWith("Error: ")) << c.name << ": " << err.constData();
        EXPECT_EQ(err.count('\n'), 1) << c.name << ": " << err.constData();
        EXPECT_TRUE(err.endsWith('\n')) << c.name;
        EXPECT_EQ(app.readAllStandardOutput(), QByteArray()) << c.name;
    }
}

// Installed, the program's libraries are in lib/ and bin/ holds the
// executables; the installed program loads its window library from there (it
// then stops for the missing display, as the built one does).
TEST(StartUp, TheInstalledProgramFindsItsWindowLibraryInLib) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.start(VORNACLE_CMAKE, {"--install", VORNACLE_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    EXPECT_EQ(QDir(prefix.path() + "/bin").entryList({"*.so"}, QDir::Files).join(' ').toStdString(), "");
    QDir lib(prefix.path());
    ASSERT_TRUE(lib.cd(QStringLiteral(VORNACLE_INSTALL_LIBDIR "/vornacle")));
    EXPECT_TRUE(lib.exists(QStringLiteral("libvornacle_window.so"))) << lib.entryList().join(' ').toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", prefix.path());
    env.insert("VORNACLE_WORLD", prefix.path() + "/world");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(prefix.path() + "/bin/vornacle", {});
    ASSERT_TRUE(app.waitForFinished(60000));
    const QByteArray err = app.readAllStandardError();
    EXPECT_EQ(app.exitCode(), 1) << err.constData();
    EXPECT_TRUE(err.startsWith("Error: ")) << err.constData();
    EXPECT_FALSE(err.contains("window library")) << err.constData();
}

TEST(StartUp, AFifoAtTheHistoryPathStillShowsTheWindow) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    XServer server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.path() + "/Library/Application Support/Vornacle";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/sequence-history.bin").constData(), 0600), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("VORNACLE_WORLD", home.path() + "/world");
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess app;
    app.setProcessEnvironment(env);
    // Straight to the test's own output: nothing here reads a pipe while it waits.
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    vn::test_support::ends_with_test(app);
    app.start(VORNACLE_BIN, {});
    const qint64 pid = app.processId();
    QString window;
    EXPECT_TRUE(waitFor([&] { return !(window = findWindow("^Vornacle v", pid)).isEmpty() || ended(app); }) &&
                !window.isEmpty())
        << "start-up never reached the window: " << noWindowReport(app, "^Vornacle v");
    app.kill();
    app.waitForFinished(10000);
}

}  // namespace
