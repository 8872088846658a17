// A world file that any process of the user can damage: counts beyond their
// tables, lock words that name nobody, a holder that stopped, a file cut
// short under its mappings. Nothing crashes and nothing waits without a bound.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include "standin/internal.h"
#include "standin/macos.h"
#include "tests/support/fresh_world.h"
#include "tests/support/waits.h"

namespace {

using vn::test_support::ChildProcess;
using vn::test_support::FreshWorld;
namespace w = vn::world;
namespace d = vn::standin::detail;

CGEventRef passOn(CGEventTapProxy, CGEventType, CGEventRef e, void*) { return e; }

class DamagedWorld : public FreshWorld {
protected:
    std::string file() const { return folder_ + "/world.bin"; }
    void poke(size_t offset, uint64_t value, size_t width) {
        int fd = open(file().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, &value, width, off_t(offset)), ssize_t(width));
        close(fd);
    }
};

TEST_F(DamagedWorld, BadCountsAndAbandonedLocksAreRepairedByTheNextUser) {
    auto ended = ChildProcess::fork_running([] { return 0; });
    ASSERT_EQ(ended.wait(), 0);
    const pid_t gone = ended.pid();
    const size_t holder = offsetof(d::WorldData, lockHolder);
    const struct {
        const char* what;
        size_t offset;
        uint64_t value;
        size_t width;
    } cases[] = {
        {"shortcut count beyond its table", offsetof(d::WorldData, shortcutCount), 0xFFFFFFFFu, 4},
        {"forced tap-list count beyond reason", offsetof(d::WorldData, tapListCount), uint64_t(1) << 40, 8},
        {"lock holder of a process that is gone", holder, uint64_t(gone), 4},
        {"lock holder naming no process at all", holder, 0x3FFFFFF0u, 4},
        {"lock waiters and no holder", offsetof(d::WorldData, lockWaiters), 0x80000000u, 4},
        {"lock wake word at its end", offsetof(d::WorldData, lockWake), 0xFFFFFFFFu, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        poke(c.offset, c.value, c.width);
        EXPECT_EQ(tool({"shortcut", "add", "cmd+space"}).status, 0);
        auto status = tool({"status"});
        EXPECT_EQ(status.status, 0) << status.err;
        uint32_t count = 0;
        EXPECT_EQ(CGGetEventTapList(0, nullptr, &count), kCGErrorSuccess);
        EXPECT_LE(w::shortcuts().size(), 128u);
        w::setTrusted(false);
        EXPECT_FALSE(AXIsProcessTrusted());
        w::reset();
    }
}

// Any process of the user can write any byte of the file, the header and the
// lock included: whatever it writes there, the tool, this process and `reset`
// go on (a damaged header gets a fresh world).
TEST_F(DamagedWorld, NoByteOfTheHeaderOrTheLockStopsTheWorld) {
    auto byteAt = [&](size_t offset) {
        unsigned char b = 0;
        int fd = open(file().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(pread(fd, &b, 1, off_t(offset)), 1);
        close(fd);
        return b;
    };
    for (size_t offset = 0; offset < offsetof(d::WorldData, trusted); ++offset) {
        SCOPED_TRACE(offset);
        // 0x40 is what once made the lock assert inside the C library.
        const unsigned char was = byteAt(offset);
        poke(offset, was == 0x40 ? 0xBF : 0x40, 1);
        auto r = tool({"status"});
        ASSERT_EQ(r.status, 0) << r.err;
        w::setTrusted(false);
        EXPECT_FALSE(AXIsProcessTrusted());
        ASSERT_EQ(tool({"reset"}).status, 0);
        EXPECT_TRUE(AXIsProcessTrusted());
    }
    // A simulated program starts in a world whose lock was written over, and
    // `reset` stops it.
    poke(32, 0x40, 1);
    auto r = tool({"program", "start", "Holder", "--hotkey", "ctrl+option+k"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w::programs().size(), 1u);
    poke(32, 0x40, 1);
    r = tool({"reset"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(w::programs().empty());
}

// A world file of another layout can have the very same size: its version
// alone tells, and such a world is replaced by a fresh one. Whoever replaces
// it says once which file went and why: the programs it held are gone.
TEST_F(DamagedWorld, AWorldOfAnotherLayoutIsReplacedByAFreshOneAndSaysSo) {
    const struct {
        const char* what;
        size_t offset;
        uint64_t value;
        size_t width;
        off_t size;  // the file's size, when it changes
        const char* reason;
    } cases[] = {
        {"an older layout", offsetof(d::WorldData, version), d::kVersion - 1, 4, 0, "layout version"},
        {"a newer layout", offsetof(d::WorldData, version), d::kVersion + 1, 4, 0, "layout version"},
        {"another file's beginning", offsetof(d::WorldData, magic), 0x2A2A2A2A2A2A2A2A, 8, 0, "does not begin as"},
        {"a header of another size", offsetof(d::WorldData, size), 64, 4, 0, "header gives a size"},
        {"a file grown", 0, 0, 0, off_t(sizeof(d::WorldData)) + 4096, "its size is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w::setTrusted(false);
        if (c.width) poke(c.offset, c.value, c.width);
        if (c.size) {
            ASSERT_EQ(truncate(file().c_str(), c.size), 0);
        }
        auto r = tool({"status"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\"trusted\": true"), std::string::npos) << r.out;
        const std::string said = "replaced the world file " + file() + " with a fresh world: ";
        const size_t at = r.err.find(said);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason, at), std::string::npos) << r.err;
        // The fresh world is taken as it is: nothing more is said.
        r = tool({"status"});
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(DamagedWorld, AStoppedLockHolderMakesCallsFailWithAWayOut) {
    auto holder = ChildProcess::fork_running([] {
        new d::Locked(d::world());  // held while stopped
        raise(SIGSTOP);
        return 0;
    });
    // Its stop, left to be reported (only its end is the launcher's to reap).
    siginfo_t stopped{};
    ASSERT_EQ(waitid(P_PID, id_t(holder.pid()), &stopped, WSTOPPED | WEXITED | WNOWAIT), 0);
    ASSERT_EQ(stopped.si_code, CLD_STOPPED);

    auto r = tool({"status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vornacle-world reset"), std::string::npos) << r.err;
    // A platform call fails as it can fail on macOS.
    EXPECT_EQ(CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                               CGEventMaskBit(kCGEventKeyDown), passOn, nullptr),
              nullptr);
    EXPECT_THROW(w::setTrusted(false), w::WorldError);

    // The way out named in the message works, and this process follows.
    r = tool({"reset"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tool({"status"}).status, 0);
    w::setTrusted(false);
    EXPECT_FALSE(AXIsProcessTrusted());
    holder.signal(SIGKILL);
    holder.wait();
}

TEST_F(DamagedWorld, AFileCutShortUnderItsMappingsIsLeftForAFreshWorld) {
    CFMachPortRef tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                                         CGEventMaskBit(kCGEventKeyDown), passOn, nullptr);
    ASSERT_NE(tap, nullptr);
    w::setTrusted(false);
    d::WorldData& mapped = d::world();
    ASSERT_EQ(truncate(file().c_str(), 0), 0);
    // A reader holding on to the mapping sees nothing instead of faulting.
    EXPECT_EQ(__atomic_load_n(&mapped.magic, __ATOMIC_ACQUIRE), 0u);
    // Every other call goes on in a fresh world.
    EXPECT_TRUE(AXIsProcessTrusted());
    EXPECT_FALSE(CGEventTapIsEnabled(tap));
    CFRelease(tap);
    w::setTrusted(false);
    EXPECT_FALSE(AXIsProcessTrusted());
    auto r = tool({"status"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"trusted\": false"), std::string::npos) << r.out;
    // Cut again, within its first page, under a call that only reads.
    ASSERT_EQ(truncate(file().c_str(), 64), 0);
    EXPECT_TRUE(AXIsProcessTrusted());
    EXPECT_TRUE(w::taps().empty());
}

// A scan of the keys asks about the world file once for many keys: a key held
// in a world this process left is never read, and one held in a file removed
// from outside only for a moment.
TEST_F(DamagedWorld, KeyStatesLeaveAWorldFileThatIsGone) {
    const auto held = [] { return CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, 56); };
    w::holdKey(56);
    ASSERT_TRUE(held());
    d::discardWorldFile();
    EXPECT_FALSE(held());
    w::holdKey(56);
    ASSERT_TRUE(held());
    ASSERT_EQ(unlink(file().c_str()), 0);
    EXPECT_TRUE(vn::test_support::wait_for("the removed world's held key to be gone", [&] { return !held(); }));
    EXPECT_TRUE(std::filesystem::exists(file()));
}

}  // namespace
