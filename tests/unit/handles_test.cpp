// Ownership moves with the handle: a moved-from owner closes nothing, and the
// last owner closes exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/cf_ref.h"
#include "base/unique_fd.h"

namespace vn {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A moved-from owner that still closed its old number would close whatever
// file took the number next.
TEST(UniqueFd, ClosesOnlyThroughItsLastOwner) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd constructedFrom(ends[0]);
    UniqueFd assignedFrom(ends[1]);
    {
        UniqueFd taker(std::move(constructedFrom));
        UniqueFd other(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        const int otherFd = other.get();
        other = std::move(assignedFrom);  // closes the one held before
        EXPECT_FALSE(is_open(otherFd));
        EXPECT_TRUE(is_open(ends[0]));
        EXPECT_TRUE(is_open(ends[1]));
        EXPECT_FALSE(other.close());
        EXPECT_FALSE(is_open(ends[1]));
    }
    EXPECT_FALSE(is_open(ends[0]));
    // Both numbers are free again: new files take them.
    UniqueFd first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    UniqueFd second(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    constructedFrom.reset();  // NOLINT(bugprone-use-after-move): a moved-from handle closes nothing
    assignedFrom.reset();     // NOLINT(bugprone-use-after-move): as above
    EXPECT_TRUE(is_open(first.get()));
    EXPECT_TRUE(is_open(second.get()));
}

TEST(CFRef, ReleasesExactlyOnceThroughItsLastOwner) {
    const long base = standin::liveObjectCount();
    {
        CFRef<CFStringRef> first(CFStringCreateWithCString(kCFAllocatorDefault, "x", kCFStringEncodingUTF8));
        ASSERT_TRUE(first);
        CFRef<CFStringRef> second(std::move(first));
        first.reset();  // NOLINT(bugprone-use-after-move): a moved-from reference releases nothing
        EXPECT_EQ(standin::liveObjectCount(), base + 1);
        EXPECT_EQ(CFGetRetainCount(second.get()), 1);

        CFRef<CFStringRef> third(CFStringCreateWithCString(kCFAllocatorDefault, "y", kCFStringEncodingUTF8));
        third = std::move(second);  // "y" goes, "x" stays with its one reference
        EXPECT_EQ(standin::liveObjectCount(), base + 1);
        EXPECT_EQ(CFGetRetainCount(third.get()), 1);
    }
    EXPECT_EQ(standin::liveObjectCount(), base);
}

}  // namespace
}  // namespace vn
