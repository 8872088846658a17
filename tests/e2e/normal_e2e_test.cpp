// The key monitor of the normal check as the real program installs it.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

#include "standin/world.h"
#include "tests/support/ends_with_test.h"
#include "tests/support/qt_printers.h"

namespace {

TEST(KeyMonitorStartUp, FailingInstallEndsTheStartWithAnErrorLine) {
    char pattern[] = "/tmp/vn-normal-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string world = std::string(pattern) + "/world";
    vn::world::useLocation(world);
    vn::world::setFault(vn::world::Call::NSEventAddLocalMonitor);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VORNACLE_WORLD", QString::fromStdString(world));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString(pattern));
    program.setProcessEnvironment(env);
    vn::test_support::ends_with_test(program);
    program.start(VORNACLE_BIN, {});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    // The toolkit may warn about its environment first; the failure is the last line.
    const QByteArray err = program.readAllStandardError();
    EXPECT_TRUE(err.startsWith("Error: Could not install local key capture\n") ||
                err.endsWith("\nError: Could not install local key capture\n"))
        << err.constData();

    vn::world::reset();
    QDir(pattern).removeRecursively();
}

}  // namespace
