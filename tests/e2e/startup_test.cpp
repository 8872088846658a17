// Start-up of the real executable when its surroundings are wrong: no display
// gives one "Error: " line and status 1; a FIFO where the history file belongs
// does not keep the window from appearing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <string>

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
        Environment env;
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("HOME", home.path());
        env.insert("VORNACLE_WORLD", home.path() + "/world");
        ChildProcess app(
            Launch{.argv = {VORNACLE_BIN},
                   .environment = env.entries(),
                   .unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS", "QT_LOGGING_RULES"},
                   .output = Stream::Pipe,
                   .error = Stream::Pipe});
        const auto ran = app.finish();
        ASSERT_NE(ran.code, -1) << c.name << ": it did not end";
        EXPECT_EQ(ran.code, 1) << c.name;
        const std::string& err = ran.error;
        EXPECT_TRUE(err.starts_with("Error: ")) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_TRUE(err.ends_with('\n')) << c.name;
        EXPECT_EQ(ran.output, "") << c.name;
    }
}

// Installed, the program's libraries are in lib/ and bin/ holds the
// executables; the installed program loads its window library from there (it
// then stops for the missing display, as the built one does).
TEST(StartUp, TheInstalledProgramFindsItsWindowLibraryInLib) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ChildProcess install(
        Launch{.argv = {VORNACLE_CMAKE, "--install", VORNACLE_BUILD_DIR, "--prefix", prefix.path().toStdString()},
               .output = Stream::Null,
               .error = Stream::Pipe});
    const auto installed = install.finish(std::chrono::seconds(120));
    ASSERT_EQ(installed.code, 0) << installed.error;
    EXPECT_EQ(QDir(prefix.path() + "/bin").entryList({"*.so"}, QDir::Files).join(' ').toStdString(), "");
    QDir lib(prefix.path());
    ASSERT_TRUE(lib.cd(QStringLiteral(VORNACLE_INSTALL_LIBDIR "/vornacle")));
    EXPECT_TRUE(lib.exists(QStringLiteral("libvornacle_window.so"))) << lib.entryList().join(' ').toStdString();

    Environment env;
    env.insert("HOME", prefix.path());
    env.insert("VORNACLE_WORLD", prefix.path() + "/world");
    ChildProcess app(Launch{.argv = {(prefix.path() + "/bin/vornacle").toStdString()},
                            .environment = env.entries(),
                            .unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                            .output = Stream::Null,
                            .error = Stream::Pipe});
    const auto ran = app.finish();
    ASSERT_NE(ran.code, -1) << "it did not end";
    const std::string& err = ran.error;
    EXPECT_EQ(ran.code, 1) << err;
    EXPECT_TRUE(err.starts_with("Error: ")) << err;
    EXPECT_EQ(err.find("window library"), std::string::npos) << err;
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

    Environment env;
    env.insert("HOME", home.path());
    env.insert("VORNACLE_WORLD", home.path() + "/world");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Straight to the test's own output: nothing here reads a pipe while it
    // waits. Killed and reaped when the handle goes.
    ChildProcess app(Launch{.argv = {VORNACLE_BIN}, .environment = env.entries()});
    QString window;
    EXPECT_TRUE(waitFor([&] { return !(window = findWindow("^Vornacle v", app.pid())).isEmpty() || app.ended(); }) &&
                !window.isEmpty())
        << "start-up never reached the window: " << noWindowReport(app, "^Vornacle v");
}

// Under a virtual X server, which offers no direct rendering, the window
// chooses the software scene graph by itself and draws with it; a backend the
// user set wins. The choice and the scene graph of the first frame are logged.
TEST(StartUp, WithoutDirectRenderingTheSoftwareSceneGraphDrawsUnlessTheUserChoseOne) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    XServer server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* name;
        const char* variable;  // nullptr: neither backend variable set
        const char* value;
        const char* chosen;
        const char* drawn;
    };
    const Case cases[] = {
        {"left to the window", nullptr, nullptr, "software", "software"},
        {"software GL forced", "LIBGL_ALWAYS_SOFTWARE", "1", "software", "software"},
        {"the user's default backend", "QT_QUICK_BACKEND", "rhi", "user's choice", "opengl"},
        {"the user's RHI backend", "QSG_RHI_BACKEND", "opengl", "user's choice", "opengl"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.insert("HOME", home.path());
        env.insert("VORNACLE_WORLD", home.path() + "/world");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LOGGING_RULES", "vornacle.scenegraph.info=true");
        if (c.variable) env.insert(c.variable, c.value);
        ChildProcess app(Launch{.argv = {VORNACLE_BIN},
                                .environment = env.entries(),
                                .unset = {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "LIBGL_ALWAYS_SOFTWARE"},
                                .output = Stream::Null,
                                .error = Stream::Pipe});
        const auto logged = app.error_until("scene graph in use: ");
        ASSERT_TRUE(logged) << c.name << ": no first frame logged";
        app.signal(SIGTERM);  // closes the window
        const auto ran = app.finish();
        const std::string err = *logged + ran.error;
        EXPECT_EQ(ran.code, 0) << c.name << ": " << err;
        EXPECT_NE(err.find(std::string("scene graph chosen: ") + c.chosen + "\n"), std::string::npos)
            << c.name << ": " << err;
        EXPECT_NE(err.find(std::string("scene graph in use: ") + c.drawn + "\n"), std::string::npos)
            << c.name << ": " << err;
    }

    // Unheard, the choice is the same: the window never loads OpenGL.
    Environment env;
    env.insert("HOME", home.path());
    env.insert("VORNACLE_WORLD", home.path() + "/world");
    env.insert("QT_QPA_PLATFORM", "xcb");
    ChildProcess app(
        Launch{.argv = {VORNACLE_BIN},
               .environment = env.entries(),
               .unset = {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "LIBGL_ALWAYS_SOFTWARE", "QT_LOGGING_RULES"},
               .output = Stream::Null,
               .error = Stream::Null});
    QString window;
    ASSERT_TRUE(waitFor([&] { return !(window = findWindow("^Vornacle v", app.pid())).isEmpty() || app.ended(); }) &&
                !window.isEmpty())
        << noWindowReport(app, "^Vornacle v");
    // For OpenGL its GL context, and with it the driver's GLX library
    // (libGLX_mesa here), is made before the window shows.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libGLX_")) << "OpenGL loaded without a log line";
}

}  // namespace
