// The platform seam's waits: a sleep to a steady-clock deadline over the Mach
// clock, and the watch on a parent's end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/child_process.h"
#include "platform/process.h"
#include "platform/timing.h"
#include "standin/world.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_world.h"
#include "tests/support/waits.h"

namespace vn {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::Launch;
using test_support::Stream;
using test_support::TempWorld;
using test_support::wait_for;

constexpr char kStartOrphan[] = "--start-orphan";
constexpr char kOrphanWatch[] = "--orphan-watch";
constexpr int kNotReparented = 3, kNotSignalled = 4;

// The Mach clock stood still while the machine slept, the steady clock did
// not: the wait must end at its steady-clock deadline, not that much later.
TEST(PlatformWaits, SleepEndsAtItsDeadlineAfterTheMachineSlept) {
    TempWorld world;
    // Asleep for all but the last second since the clocks began.
    const auto asleep = std::chrono::steady_clock::now().time_since_epoch() - 1s;
    vn::world::addSleep(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(asleep).count()));
    const auto deadline = std::chrono::steady_clock::now() + 20ms;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        platform::sleep_until(deadline);
        woke = true;
    });
    const bool ended = wait_for("the sleep to its deadline to end", [&] { return woke.load(); });
    // A sleep that waits for the Mach clock to catch up ends with the world's sleep.
    if (!ended) vn::world::reset();
    sleeper.join();
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
}

// A parent that ended before its child began to watch it: the child is
// signalled all the same.
TEST(ParentWatch, ParentGoneBeforeTheWatchBegan) {
    // Orphans come to this process, which can then reap them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ChildProcess parent(
        Launch{.argv = {"/proc/self/exe", kStartOrphan, std::to_string(getpid())}, .output = Stream::Pipe});
    const auto line = parent.read_line();
    ASSERT_TRUE(line) << "the parent named no child";
    const pid_t child = pid_t(std::stol(*line));
    EXPECT_EQ(parent.wait(), 0);
    int status = 0;
    const bool ended = wait_for("the orphan's end", [&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGUSR1);
}

// The middle process: starts the watching child as the program starts its
// children, names it and ends at once.
int start_orphan(const char* test) {
    const auto child = spawn_piped_child("/proc/self/exe", {kOrphanWatch, test});
    if (!child) return 1;
    const std::string line = std::to_string(child->pid) + "\n";
    return ::write(STDOUT_FILENO, line.data(), line.size()) == ssize_t(line.size()) ? 0 : 1;
}

// The child: waits until its parent has gone, then watches it. It lives no
// longer than the test.
int orphan_watch(const char* test) {
    const pid_t testPid = pid_t(std::atol(test));
    const char* given = std::getenv(kParentIdVariable);
    if (!given) return 1;
    const auto alive = [&] { return ::kill(testPid, 0) == 0; };
    while (::getppid() == pid_t(std::atol(given))) {
        if (!alive()) return kNotReparented;
        std::this_thread::sleep_for(1ms);
    }
    std::signal(SIGUSR1, SIG_DFL);
    platform::signal_when_parent_ends(SIGUSR1);
    for (auto end = std::chrono::steady_clock::now() + 60s; alive() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    return kNotSignalled;
}

}  // namespace
}  // namespace vn

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], vn::kStartOrphan) == 0) return vn::start_orphan(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], vn::kOrphanWatch) == 0) return vn::orphan_watch(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
