// The key monitor of the normal check as the real program installs it.
#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <cstdlib>
#include <string>

#include "standin/world.h"
#include "tests/support/child_process.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(KeyMonitorStartUp, FailingInstallEndsTheStartWithAnErrorLine) {
    const std::string folder = vn::test_support::make_temp_folder("vn-normal-e2e");
    const std::string world = folder + "/world";
    vn::world::useLocation(world);
    vn::world::setFault(vn::world::Call::NSEventAddLocalMonitor);

    using vn::test_support::Stream;
    vn::test_support::ChildProcess program(vn::test_support::Launch{
        .argv = {VORNACLE_BIN},
        .environment = {"VORNACLE_WORLD=" + world, "QT_QPA_PLATFORM=offscreen", "HOME=" + folder},
        .output = Stream::Null,
        .error = Stream::Pipe});
    const auto ran = program.finish(std::chrono::seconds(120));
    ASSERT_NE(ran.code, -1) << "it did not end";
    EXPECT_EQ(ran.code, 1);
    // The toolkit may warn about its environment first; the failure is the last line.
    const std::string& err = ran.error;
    EXPECT_TRUE(err.starts_with("Error: Could not install local key capture\n") ||
                err.ends_with("\nError: Could not install local key capture\n"))
        << err;

    vn::world::reset();
    QDir(QString::fromStdString(folder)).removeRecursively();
}

}  // namespace
