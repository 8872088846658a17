// How a child's end is read from what waitid tells of it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include "base/child_process.h"

namespace vn {
namespace {

TEST(ChildEnd, KindComesFromTheCodeAlone) {
    const struct {
        int code, status;
        bool signalled;
        int number;  // the exit status, or the signal when it was told
        bool dumped;
    } cases[] = {
        {CLD_KILLED, 0, true, SIGKILL, false},  // the signal went untold
        {CLD_KILLED, SIGKILL, true, SIGKILL, false},
        {CLD_DUMPED, SIGSEGV, true, SIGSEGV, true},
        {CLD_EXITED, 0, false, 0, false},
        {CLD_EXITED, 3, false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", status " << c.status);
        const int status = wait_status_of(c.code, c.status);
        EXPECT_EQ(WIFSIGNALED(status), c.signalled);
        EXPECT_EQ(WIFEXITED(status), !c.signalled);
        EXPECT_EQ(c.signalled ? WTERMSIG(status) : WEXITSTATUS(status), c.number);
        if (c.signalled) {
            EXPECT_EQ(bool(WCOREDUMP(status)), c.dumped);
        }
    }
}

}  // namespace
}  // namespace vn
