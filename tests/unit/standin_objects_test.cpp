// The stand-in inside one process: its objects, the world it shares, processes,
// the opener and the combinations people write.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "standin/internal.h"
#include "standin/macos.h"
#include "standin/opener.h"
#include "tests/support/captured_stderr.h"
#include "tests/support/fresh_world.h"

namespace {

using vn::test_support::FreshWorld;
namespace w = vn::world;

class Standin : public FreshWorld {};

TEST_F(Standin, ObjectsAreCountedUntilTheLastRelease) {
    long base = vn::standin::liveObjectCount();
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "kHISymbolicHotKeyCode", kCFStringEncodingUTF8);
    CFStringRef same = CFStringCreateWithCString(kCFAllocatorDefault, "kHISymbolicHotKeyCode", kCFStringEncodingUTF8);
    int64_t v = 49;
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &v);
    const void* keys[] = {key};
    const void* values[] = {n};
    CFDictionaryRef d = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks);
    const void* items[] = {d, kCFBooleanTrue};
    CFArrayRef a = CFArrayCreate(kCFAllocatorDefault, items, 2, &kCFTypeArrayCallBacks);
    EXPECT_EQ(vn::standin::liveObjectCount(), base + 5);
    CFRelease(d);
    CFRelease(n);
    CFRelease(key);
    // The array keeps what it holds; a lookup compares keys by value.
    EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(a, 0)), CFDictionaryGetTypeID());
    EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(a, 1)), CFBooleanGetTypeID());
    auto value = static_cast<CFNumberRef>(
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(a, 0)), same));
    ASSERT_NE(value, nullptr);
    int64_t out = 0;
    EXPECT_TRUE(CFNumberGetValue(value, kCFNumberSInt64Type, &out));
    EXPECT_EQ(out, 49);
    CFRelease(a);
    CFRelease(same);
    EXPECT_EQ(vn::standin::liveObjectCount(), base);
    // Invalid UTF-8 makes no string.
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3\x28", kCFStringEncodingUTF8), nullptr);
    // Numbers convert only exactly.
    double half = 1.5;
    CFNumberRef h = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &half);
    EXPECT_FALSE(CFNumberGetValue(h, kCFNumberSInt64Type, &out));
    CFRelease(h);
}

TEST_F(Standin, AutoreleasedObjectsLiveUntilThePoolEnds) {
    long base = vn::standin::liveObjectCount();
    {
        NSAutoreleasePool pool;
        NSEvent* e = NSEvent::otherEventWithType(NSEventTypeSystemDefined, NSZeroPoint, 0xA00, 0, 0, nullptr, 8,
                                                 (0x10 << 16) | 0xA00, -1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->subtype(), 8);
        EXPECT_EQ(e->data1(), 0x100A00);
        EXPECT_EQ(e->data2(), -1);
        CGEventRef cg = static_cast<CGEventRef>(const_cast<void*>(CFRetain(e->CGEvent())));
        EXPECT_EQ(CGEventGetType(cg), kCGEventSystemDefined);
        EXPECT_EQ(CGEventGetFlags(cg), 0xA00u);
        EXPECT_GT(vn::standin::liveObjectCount(), base);
        CFRelease(cg);
    }
    EXPECT_EQ(vn::standin::liveObjectCount(), base);
}

TEST_F(Standin, SymbolicHotKeysCarryTheWorldsTable) {
    w::addShortcut({40, controlKey | optionKey | 0x20000, true, false});
    w::addShortcut({41, cmdKey, false, false});
    CFArrayRef table = nullptr;
    ASSERT_EQ(CopySymbolicHotKeys(&table), noErr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(CFGetTypeID(table), CFArrayGetTypeID());
    CFStringRef kCode = CFStringCreateWithCString(nullptr, "kHISymbolicHotKeyCode", kCFStringEncodingUTF8);
    CFStringRef kMods = CFStringCreateWithCString(nullptr, "kHISymbolicHotKeyModifiers", kCFStringEncodingUTF8);
    CFStringRef kEnabled = CFStringCreateWithCString(nullptr, "kHISymbolicHotKeyEnabled", kCFStringEncodingUTF8);
    bool spotlight = false, extraBits = false, disabled = false;
    for (CFIndex i = 0; i < CFArrayGetCount(table); ++i) {
        auto d = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(table, i));
        int64_t code = 0, mods = 0;
        ASSERT_TRUE(
            CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, kCode)), kCFNumberSInt64Type, &code));
        ASSERT_TRUE(
            CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, kMods)), kCFNumberSInt64Type, &mods));
        auto enabled = CFDictionaryGetValue(d, kEnabled);
        ASSERT_EQ(CFGetTypeID(enabled), CFBooleanGetTypeID());
        bool on = CFBooleanGetValue(static_cast<CFBooleanRef>(enabled));
        spotlight |= code == 49 && mods == cmdKey && on;
        extraBits |= code == 40 && mods == (controlKey | optionKey | 0x20000) && on;
        disabled |= code == 41 && mods == cmdKey && !on;
    }
    EXPECT_TRUE(spotlight);
    EXPECT_TRUE(extraBits);
    EXPECT_TRUE(disabled);
    CFRelease(table);

    // A malformed entry, other result shapes and a failing call.
    w::addShortcut({42, cmdKey, true, true});
    ASSERT_EQ(CopySymbolicHotKeys(&table), noErr);
    auto last = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(table, CFArrayGetCount(table) - 1));
    EXPECT_EQ(CFGetTypeID(CFDictionaryGetValue(last, kEnabled)), CFNumberGetTypeID());
    CFRelease(table);
    w::setShortcutTableShape(w::ShortcutTableShape::notArray);
    ASSERT_EQ(CopySymbolicHotKeys(&table), noErr);
    EXPECT_EQ(CFGetTypeID(table), CFDictionaryGetTypeID());
    CFRelease(table);
    w::setShortcutTableShape(w::ShortcutTableShape::missing);
    ASSERT_EQ(CopySymbolicHotKeys(&table), noErr);
    EXPECT_EQ(table, nullptr);
    w::setFault(w::Call::CopySymbolicHotKeys, -9868, 1);
    EXPECT_EQ(CopySymbolicHotKeys(&table), -9868);
    for (CFStringRef k : {kCode, kMods, kEnabled}) CFRelease(k);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

TEST_F(Standin, FaultSwitchesFailTheirCallsForTheAskedCount) {
    w::setFault(w::Call::CGEventTapCreate, -1, 2);
    auto cb = [](CGEventTapProxy, CGEventType, CGEventRef e, void*) { return e; };
    EXPECT_EQ(CGEventTapCreate(2, 1, 1, 0x4000, cb, nullptr), nullptr);
    EXPECT_EQ(CGEventTapCreate(2, 1, 1, 0x4000, cb, nullptr), nullptr);
    CFMachPortRef tap = CGEventTapCreate(2, 1, 1, 0x4000, cb, nullptr);
    ASSERT_NE(tap, nullptr);
    w::setFault(w::Call::CFMachPortCreateRunLoopSource);
    EXPECT_EQ(CFMachPortCreateRunLoopSource(nullptr, tap, 0), nullptr);
    EXPECT_EQ(CFMachPortCreateRunLoopSource(nullptr, tap, 0), nullptr);  // until cleared
    w::clearFaults();
    CFRunLoopSourceRef src = CFMachPortCreateRunLoopSource(nullptr, tap, 0);
    ASSERT_NE(src, nullptr);
    CFRelease(src);
    CFMachPortInvalidate(tap);
    EXPECT_TRUE(w::taps().empty());
    CFRelease(tap);

    struct Case {
        w::Call call;
        std::function<bool()> fails;
    };
    const Case cases[] = {
        {w::Call::CGEventSourceCreate, [] { return CGEventSourceCreate(kCGEventSourceStatePrivate) == nullptr; }},
        {w::Call::CGEventCreateKeyboardEvent, [] { return CGEventCreateKeyboardEvent(nullptr, 0, true) == nullptr; }},
        {w::Call::CFStringCreateWithCString,
         [] { return CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8) == nullptr; }},
        {w::Call::MachTimebaseInfo,
         [] {
             mach_timebase_info_data_t tb{};
             return mach_timebase_info(&tb) != KERN_SUCCESS;
         }},
        {w::Call::ProcPidpath,
         [] {
             char b[64];
             return proc_pidpath(getpid(), b, sizeof b) == 0;
         }},
    };
    for (const auto& c : cases) {
        w::setFault(c.call, -1, 1);
        EXPECT_TRUE(c.fails());
    }
    // Each fault was used up: the calls work again.
    CGEventSourceRef s = CGEventSourceCreate(kCGEventSourceStatePrivate);
    ASSERT_NE(s, nullptr);
    CFRelease(s);
    mach_timebase_info_data_t tb{};
    EXPECT_EQ(mach_timebase_info(&tb), KERN_SUCCESS);
    EXPECT_EQ(tb.numer, 1u);
    EXPECT_EQ(tb.denom, 1u);
    w::setFault(w::Call::MachTimebaseInfo, 0, 1);
    EXPECT_EQ(mach_timebase_info(&tb), KERN_SUCCESS);
    EXPECT_EQ(tb.denom, 0u);

    w::setFault(w::Call::UnregisterEventHotKey, -9868, 1);
    EventHotKeyRef ref = nullptr;
    ASSERT_EQ(RegisterEventHotKey(40, controlKey, {FourCC("VNrh"), 1}, GetApplicationEventTarget(), 1, &ref), noErr);
    EXPECT_EQ(UnregisterEventHotKey(ref), -9868);
    EXPECT_EQ(w::registrations().size(), 1u);
    EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
    EXPECT_TRUE(w::registrations().empty());
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

TEST_F(Standin, AProcessDyingInsideTheLockLeavesTheWorldUsable) {
    auto child = vn::test_support::ChildProcess::fork_running([] {
        auto& world = vn::standin::detail::world();
        new vn::standin::detail::Locked(world);  // held when the process ends
        return 0;
    });
    ASSERT_EQ(child.wait(), 0);
    w::setTrusted(false);
    EXPECT_FALSE(AXIsProcessTrusted());
    w::setTrusted(true);
    EXPECT_TRUE(AXIsProcessTrusted());
}

// Sleeping children of this test, each ended with the test.
std::vector<vn::test_support::ChildProcess> sleepers(int count) {
    std::vector<vn::test_support::ChildProcess> children;
    for (int i = 0; i < count; ++i) children.emplace_back(vn::test_support::Launch{.argv = {"sleep", "600"}});
    return children;
}

void end(vn::test_support::ChildProcess& child) {
    child.signal(SIGKILL);
    child.wait();
}

// The owners of the world's entries are watched through kept descriptors, a
// few at most: an owner is alive by its id and start time whether it is
// watched or beyond the room, one that ended (and was reaped) is dead though
// its descriptor was kept, and a process with the id of an owner but another
// start time, as one that takes the id of an owner that ended, is not it.
TEST_F(Standin, OwnersAreAliveByIdAndStartTimeWatchedOrNot) {
    using vn::standin::detail::Identity;
    auto children = sleepers(3);
    std::vector<Identity> owners;
    for (const auto& child : children)
        owners.push_back(Identity{int32_t(child.pid()), 0, vn::standin::detail::startTicks(child.pid())});
    Identity other = owners[0];
    other.start += 1;
    owners.insert(owners.begin(), other);
    vn::standin::detail::OwnerWatch watch(2);
    const std::vector<bool> allButOther{false, true, true, true};
    EXPECT_EQ(watch.alive(owners), allButOther);
    EXPECT_EQ(watch.watching(), 2u);
    EXPECT_EQ(watch.alive(owners), allButOther);  // through the kept descriptors
    end(children[0]);                             // watched
    end(children[2]);                             // beyond the room
    EXPECT_EQ(watch.alive(owners), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(watch.watching(), 1u);
    // An owner no longer asked about has no entries left: it is let go.
    EXPECT_EQ(watch.alive({}), std::vector<bool>{});
    EXPECT_EQ(watch.watching(), 0u);
}

// Short of descriptors nothing can be looked at but death can still be
// proven: a living owner, watched or not, is kept (unknown is not dead) and
// is never taken for alive by identity; one that ended is dead; and
// proc_pidinfo says why it could not read, not that the process is gone.
TEST_F(Standin, ALookThatCannotBeMadeProvesNoOwnerDead) {
    using vn::standin::detail::Identity;
    using vn::standin::detail::Liveness;
    auto children = sleepers(3);
    std::vector<Identity> owners;
    for (const auto& child : children)
        owners.push_back(Identity{int32_t(child.pid()), 0, vn::standin::detail::startTicks(child.pid())});
    vn::standin::detail::OwnerWatch watch(1);
    ASSERT_EQ(watch.alive({owners[0]}), std::vector<bool>{true});  // watched from now on
    end(children[2]);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::dup(0);  // the lowest free descriptor becomes the limit
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const std::vector<bool> alive = watch.alive(owners);
    const Liveness looked = vn::standin::detail::look(owners[1]);
    const Liveness ended = vn::standin::detail::look(owners[2]);
    proc_bsdinfo info{};
    const int read = proc_pidinfo(children[1].pid(), PROC_PIDTBSDINFO, 0, &info, int(sizeof info));
    const int readError = errno;
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(alive, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(looked, Liveness::unknown);
    EXPECT_EQ(ended, Liveness::dead);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(readError, EMFILE);
    EXPECT_EQ(vn::standin::detail::look(owners[1]), Liveness::alive);
}

// proc_pidinfo reads through descriptors kept for the processes it read last:
// more processes than it keeps read as themselves, again and again, and a
// process that ended reads as gone, not as it last was.
TEST_F(Standin, ProcessRecordsFollowTheirProcessesBeyondTheKeptFew) {
    auto children = sleepers(20);
    for (int round = 0; round < 2; ++round) {
        for (const auto& child : children) {
            proc_bsdinfo info{};
            ASSERT_EQ(proc_pidinfo(child.pid(), PROC_PIDTBSDINFO, 0, &info, int(sizeof info)), int(sizeof info));
            EXPECT_EQ(info.pbi_pid, uint32_t(child.pid()));
            EXPECT_EQ(info.pbi_ppid, uint32_t(getpid()));
            EXPECT_EQ(info.pbi_uid, getuid());
            EXPECT_STREQ(info.pbi_comm, "sleep");
        }
    }
    for (const auto& child : {children.begin(), children.end() - 1}) {
        end(*child);  // the first read longest ago, the last read just now
        proc_bsdinfo info{};
        EXPECT_EQ(proc_pidinfo(child->pid(), PROC_PIDTBSDINFO, 0, &info, int(sizeof info)), 0);
    }
}

TEST_F(Standin, TrustSecureInputAndKeyStateFollowTheWorld) {
    EXPECT_TRUE(AXIsProcessTrusted());
    EXPECT_FALSE(IsSecureEventInputEnabled());
    w::setTrusted(false);
    w::setSecureInput(true);
    EXPECT_FALSE(AXIsProcessTrusted());
    EXPECT_TRUE(IsSecureEventInputEnabled());
    EXPECT_FALSE(CGRequestPostEventAccess());  // asks, changes nothing
    EXPECT_FALSE(AXIsProcessTrusted());
    EXPECT_EQ(w::statusJson()["accessRequests"], 1);
    // Untrusted: no keyboard taps, posts go nowhere.
    auto cb = [](CGEventTapProxy, CGEventType, CGEventRef e, void*) { return e; };
    EXPECT_EQ(CGEventTapCreate(0, 0, 1, CGEventMaskBit(kCGEventKeyDown), cb, nullptr), nullptr);

    w::holdKey(56);
    w::holdKey(62);
    EXPECT_TRUE(CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, 56));
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, 57));
    EXPECT_EQ(CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState), 0x20002u | 0x42000u);
    w::releaseKey(56);
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, 56));
}

TEST_F(Standin, SecureInputHidesKeyboardEventsFromTaps) {
    std::vector<CGEventType> seen;
    auto cb = [](CGEventTapProxy, CGEventType t, CGEventRef e, void* info) {
        static_cast<std::vector<CGEventType>*>(info)->push_back(t);
        return e;
    };
    CFMachPortRef tap = CGEventTapCreate(0, 0, 1, CGEventMaskBit(kCGEventKeyDown), cb, &seen);
    CFRunLoopSourceRef src = CFMachPortCreateRunLoopSource(nullptr, tap, 0);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), src, kCFRunLoopCommonModes);
    CGEventRef down = CGEventCreateKeyboardEvent(nullptr, 0, true);
    w::setSecureInput(true);
    CGEventPost(kCGHIDEventTap, down);
    w::setSecureInput(false);
    CGEventPost(kCGHIDEventTap, down);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.5, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(seen.size(), 1u);
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), src, kCFRunLoopCommonModes);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.5, false), kCFRunLoopRunFinished);
    CFRelease(src);
    CFRelease(down);
    CFRelease(tap);  // the last reference removes the tap
    EXPECT_TRUE(w::taps().empty());
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

// A run loop whose source is added while another holds the world's lock past
// the lock's wait still hears its tap: what was queued meanwhile at its next
// run, and what comes later at once.
TEST_F(Standin, ASourceAddedWhileTheWorldStaysLockedStillHearsItsTap) {
    int seen = 0;
    auto cb = [](CGEventTapProxy, CGEventType, CGEventRef e, void* info) {
        ++*static_cast<int*>(info);
        return e;
    };
    CFMachPortRef tap = CGEventTapCreate(0, 0, 1, CGEventMaskBit(kCGEventKeyDown), cb, &seen);
    CFRunLoopSourceRef src = CFMachPortCreateRunLoopSource(nullptr, tap, 0);
    std::string log;
    {
        std::promise<void> held;
        std::promise<void> done;
        std::thread holder([&] {
            const vn::standin::detail::Locked lock(vn::standin::detail::world());
            held.set_value();
            done.get_future().wait();
        });
        held.get_future().wait();
        vn::test_support::CapturedStderr captured;
        CFRunLoopAddSource(CFRunLoopGetCurrent(), src, kCFRunLoopDefaultMode);
        log = captured.text();
        done.set_value();
        holder.join();
    }
    EXPECT_NE(log.find("stays locked"), std::string::npos) << log;  // the add did give up on the lock
    CGEventRef down = CGEventCreateKeyboardEvent(nullptr, 0, true);
    CGEventPost(kCGHIDEventTap, down);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(seen, 1);
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the loop is asleep by then, or soon
        CGEventPost(kCGHIDEventTap, down);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true), kCFRunLoopRunHandledSource);
    poster.join();
    EXPECT_EQ(seen, 2);
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), src, kCFRunLoopDefaultMode);
    CFRelease(src);
    CFRelease(down);
    CFRelease(tap);
}

TEST_F(Standin, OpenerRunsTheSettingWithArgvAndDoesNotWait) {
    std::string stub = folder_ + "/stub.sh";
    std::string record = folder_ + "/opened";
    std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << ".tmp\nmv "
                        << record << ".tmp " << record << "\n";
    chmod(stub.c_str(), 0700);
    setenv("VORNACLE_OPENER", stub.c_str(), 1);
    EXPECT_EQ(vn::standin::openWithSystem({"-R", "/tmp/a b; rm -rf x"}), "");
    EXPECT_TRUE(vn::test_support::wait_until([&] { return access(record.c_str(), F_OK) == 0; }));
    EXPECT_EQ(vn::test_support::slurp(record), "-R\n/tmp/a b; rm -rf x\n");
    setenv("VORNACLE_OPENER", (folder_ + "/no-such-opener").c_str(), 1);
    EXPECT_NE(vn::standin::openWithSystem({"https://example.invalid"}), "");
    unsetenv("VORNACLE_OPENER");
    // The settings address opens nothing here.
    EXPECT_EQ(
        vn::standin::openWithSystem({"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}),
        "");
}

TEST_F(Standin, CombinationsAndTapRulesParseAsPeopleWriteThem) {
    struct Case {
        const char* text;
        std::optional<w::Combo> combo;
    };
    const Case cases[] = {
        {"ctrl+option+k", w::Combo{40, 0x1800}},
        {"CMD+Space", w::Combo{49, 0x100}},
        {"shift+cmd+3", w::Combo{20, 0x300}},
        {"f5", w::Combo{96, 0}},
        {"ctrl+up", w::Combo{126, 0x1000}},
        {"alt+keycode:10", w::Combo{10, 0x800}},
        {"ctrl+", std::nullopt},
        {"ctrl+ctrl+k", std::nullopt},
        {"hyper+k", std::nullopt},
        {"ctrl+shift", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(w::parseCombo(c.text), c.combo) << c.text;
    std::string why;
    auto t = w::parseTapRule("active:strip:ctrl+option+k,at=annotated,place=tail,mask=17408", &why);
    ASSERT_TRUE(t) << why;
    EXPECT_FALSE(t->listenOnly);
    EXPECT_EQ(t->action, w::TapRule::Action::strip);
    EXPECT_EQ(t->location, 2u);
    EXPECT_EQ(t->placement, 1u);
    EXPECT_EQ(t->mask, 0x4400u);
    EXPECT_FALSE(w::parseTapRule("active", &why));
    EXPECT_FALSE(w::parseTapRule("listen,loud", &why));
    EXPECT_NE(why.find("loud"), std::string::npos);
}

}  // namespace
