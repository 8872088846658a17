// The stand-in inside one process.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "standin/internal.h"
#include "standin/macos.h"
#include "standin/opener.h"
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

TEST_F(Standin, BundleInfoFromBinaryAndXmlPlists) {
    std::string bundle = folder_ + "/Outer.app/Contents/Helpers/Inner.app";
    std::filesystem::create_directories(bundle + "/Contents");
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.inner</string>"
           "<key>CFBundleDisplayName</key><string>Inner Tool</string>"
           "<key>CFBundleName</key><integer>7</integer></dict></plist>\n";
    NSAutoreleasePool pool;
    NSBundle* b = NSBundle::bundleWithPath(bundle);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bundleIdentifier().value_or(""), "com.example.inner");
    EXPECT_EQ(vn::standin::stringFromCF(static_cast<CFStringRef>(b->objectForInfoDictionaryKey("CFBundleDisplayName"))),
              "Inner Tool");
    EXPECT_EQ(CFGetTypeID(b->objectForInfoDictionaryKey("CFBundleName")), CFNumberGetTypeID());
    NSBundle* bare = NSBundle::bundleWithPath(folder_ + "/Outer.app");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->bundleIdentifier().has_value());
    EXPECT_EQ(NSBundle::bundleWithPath(folder_ + "/missing.app"), nullptr);
}

// An Info.plist whose top dictionary names the bundle and holds `depth`
// arrays, each inside the one before.
std::string nestedXmlPlist(const std::string& name, int depth) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleName</key><string>" +
        name + "</string><key>Nested</key>";
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s + "</dict></plist>\n";
}

// The same as a binary list: object 0 the dictionary, 1-3 its texts, 4... the arrays.
std::string nestedBinaryPlist(const std::string& name, uint32_t depth) {
    std::string out = "bplist00";
    std::vector<uint32_t> offsets;
    auto ref = [&](uint32_t r) { out += {char(r >> 16), char(r >> 8), char(r)}; };
    auto text = [&](const std::string& t) {
        offsets.push_back(uint32_t(out.size()));
        out += char(0x50 | t.size());
        out += t;
    };
    offsets.push_back(uint32_t(out.size()));
    out += char(0xD2);
    ref(1), ref(3), ref(2), ref(4);
    text("CFBundleName"), text(name), text("Nested");
    for (uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(uint32_t(out.size()));
        out += char(i + 1 < depth ? 0xA1 : 0xA0);
        if (i + 1 < depth) ref(4 + i + 1);
    }
    uint64_t table = out.size();
    for (uint32_t o : offsets) out += {char(o >> 24), char(o >> 16), char(o >> 8), char(o)};
    auto be64 = [&](uint64_t v) {
        for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
    };
    out += std::string(6, '\0');
    out += {char(4), char(3)};
    be64(offsets.size()), be64(0), be64(table);
    return out;
}

// A binary list of `objects` (each its marker and contents, references one
// byte wide), object 0 at the top.
std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    const uint64_t table = out.size();
    for (size_t o : offsets) out += {char(o >> 8), char(o)};
    out += std::string(6, '\0');
    out += {char(2), char(1)};
    for (uint64_t v : {uint64_t(objects.size()), uint64_t(0), table})
        for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
    return out;
}
std::string ascii(const std::string& s) { return char(0x50 | s.size()) + s; }

// {CFBundleName: "Nested", X: arrays 8 deep, each of 8 references to the
// next}: 174 bytes that stand for 8^8 values.
std::string sharedReferencesPlist() {
    std::vector<std::string> objects = {"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), ascii("X"), ascii("Nested")};
    for (char next = 5; next <= 12; ++next) {
        objects.emplace_back(9, next);
        objects.back()[0] = '\xA8';
    }
    objects.push_back(ascii("leaf"));
    return binaryPlist(objects);
}

// {CFBundleName: "Nested", and each of `keys`: true}: 3 + 2 * keys values,
// counted alike in both forms.
std::string pairsXmlPlist(const std::vector<std::string>& keys) {
    std::string s = "<plist><dict><key>CFBundleName</key><string>Nested</string>";
    for (const auto& k : keys) s += "<key>" + k + "</key><true/>";
    return s + "</dict></plist>";
}
std::string pairsBinaryPlist(const std::vector<std::string>& keys) {
    // Objects: 0 the dictionary, 1 "CFBundleName", 2 "Nested", 3 true, 4... the keys.
    const auto pairs = uint32_t(keys.size());
    std::string out = "bplist00";
    std::vector<uint32_t> offsets;
    auto ref = [&](uint32_t r) { out += {char(r >> 16), char(r >> 8), char(r)}; };
    auto text = [&](const std::string& t) {
        offsets.push_back(uint32_t(out.size()));
        out += t.size() < 15 ? std::string(1, char(0x50 | t.size())) : std::string{'\x5F', '\x10', char(t.size())};
        out += t;
    };
    offsets.push_back(uint32_t(out.size()));
    out += {char(0xDF), char(0x11), char((pairs + 1) >> 8), char(pairs + 1)};
    ref(1);
    for (uint32_t i = 0; i < pairs; ++i) ref(4 + i);
    ref(2);
    for (uint32_t i = 0; i < pairs; ++i) ref(3);
    text("CFBundleName"), text("Nested");
    offsets.push_back(uint32_t(out.size()));
    out += char(0x09);
    for (const auto& k : keys) text(k);
    const uint64_t table = out.size();
    for (uint32_t o : offsets) out += {char(o >> 24), char(o >> 16), char(o >> 8), char(o)};
    out += std::string(6, '\0');
    out += {char(4), char(3)};
    for (uint64_t v : {uint64_t(offsets.size()), uint64_t(0), table})
        for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
    return out;
}
// "k0" ... "k<count-1>".
std::vector<std::string> numberedKeys(uint32_t count) {
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < count; ++i) keys.push_back(std::string(1, 'k').append(std::to_string(i)));
    return keys;
}
std::string pairsXmlPlist(uint32_t pairs) { return pairsXmlPlist(numberedKeys(pairs)); }
std::string pairsBinaryPlist(uint32_t pairs) { return pairsBinaryPlist(numberedKeys(pairs)); }

TEST_F(Standin, BundlesBeyondTheReadingBoundsHaveNoUsableName) {
    const struct {
        const char* what;
        std::string plist;
        bool named;
    } cases[] = {
        {"nesting a real list might have", nestedXmlPlist("Nested", 100), true},
        {"the same in binary", nestedBinaryPlist("Nested", 100), true},
        {"50,000 nested arrays", nestedXmlPlist("Too Deep", 50000), false},
        {"100,000 nested arrays in binary", nestedBinaryPlist("Too Deep", 100000), false},
        {"a file of two megabytes", nestedXmlPlist(std::string(2 << 20, 'n'), 1), false},
        {"a name of 5,000 bytes", nestedXmlPlist(std::string(5000, 'n'), 1), false},
        {"a UTF-16 key with a NUL inside",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), std::string("\x63\0a\0\0\0b", 7), ascii("Nested"),
                      ascii("x")}),
         true},
        {"8 levels of 8 shared references", sharedReferencesPlist(), false},
        // Read as CoreFoundation reads them: a key that is no text leaves
        // out its entry; a list as a key spoils the file.
        {"a number as a key",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), "\x10\x05", ascii("Nested"), ascii("x")}), true},
        {"null as a key",
         binaryPlist(
             {"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), std::string("\0", 1), ascii("Nested"), ascii("x")}),
         true},
        {"an empty array as a key",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), "\xA0", ascii("Nested"), ascii("x")}), false},
        {"an array inside itself",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), ascii("X"), ascii("Nested"), "\xA1\x04"}), false},
        {"a reference past the objects", binaryPlist({"\xD1\x01\x09", ascii("CFBundleName")}), false},
        {"an XML key with a NUL reference",
         "<plist><dict><key>CFBundleName</key><string>Nested</string><key>a&#0;</key><true/></dict></plist>", false},
        // Keys are values in both forms: the same content gets the same verdict.
        {"65,535 values in XML", pairsXmlPlist(32766), true},
        {"65,535 values in binary", pairsBinaryPlist(32766), true},
        {"65,537 values in XML", pairsXmlPlist(32767), false},
        {"65,537 values in binary", pairsBinaryPlist(32767), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bundle = folder_ + "/Bounds.app";
        std::filesystem::create_directories(bundle + "/Contents");
        std::ofstream(bundle + "/Contents/Info.plist", std::ios::binary | std::ios::trunc) << c.plist;
        NSAutoreleasePool pool;
        NSBundle* b = NSBundle::bundleWithPath(bundle);
        ASSERT_NE(b, nullptr);
        CFTypeRef name = b->objectForInfoDictionaryKey("CFBundleName");
        EXPECT_EQ(name != nullptr, c.named);
        if (c.named && name) {
            EXPECT_EQ(vn::standin::stringFromCF(static_cast<CFStringRef>(name)), "Nested");
        }
    }
}

// A value of an Info.plist as text: "s:" a string, "i:" an integer, "-" none.
std::string infoValue(const std::string& plist, const char* key) {
    CFDictionaryRef info = vn::standin::detail::infoDictionaryFromBytes(plist);
    if (!info) return "unusable";
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef v = CFDictionaryGetValue(info, k);
    std::string out = "-";
    int64_t i = 0;
    if (v && CFGetTypeID(v) == CFStringGetTypeID())
        out = "s:" + vn::standin::stringFromCF(static_cast<CFStringRef>(v));
    else if (v && CFGetTypeID(v) == CFNumberGetTypeID() &&
             CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &i))
        out = "i:" + std::to_string(i);
    CFRelease(k);
    CFRelease(info);
    return out;
}

// UTF-16 of ASCII text, little- or big-endian.
std::string utf16(const std::string& ascii, bool little) {
    std::string out;
    for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

TEST_F(Standin, XmlInfoPlistsAreReadAsTheFormatAllows) {
    const std::string body =
        "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>Nested</string></dict></plist>";
    const std::string declared16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body;
    auto named = [](const std::string& name) {
        return "<plist><dict><key>CFBundleName</key><string>" + name + "</string></dict></plist>";
    };
    auto valued = [](const std::string& element) { return "<plist><dict><key>N</key>" + element + "</dict></plist>"; };
    const struct {
        const char* what;
        std::string plist;
        const char* key;
        std::string read;
    } cases[] = {
        {"UTF-16 with a little-endian byte-order mark", "\xFF\xFE" + utf16(declared16, true), "CFBundleName",
         "s:Nested"},
        {"UTF-16 with a big-endian byte-order mark", "\xFE\xFF" + utf16(declared16, false), "CFBundleName", "s:Nested"},
        {"UTF-16 without a mark, by its first characters", utf16(declared16, true), "CFBundleName", "s:Nested"},
        {"UTF-16 beyond the first plane",
         "\xFF\xFE" + utf16(declared16.substr(0, declared16.find("Nested")), true) +
             std::string("\x3D\xD8\x00\xDE", 4) + utf16(declared16.substr(declared16.find("Nested") + 6), true),
         "CFBundleName", "s:\xF0\x9F\x98\x80"},
        {"UTF-16 with a lone surrogate", "\xFF\xFE" + utf16("<plist>", true) + std::string("\x00\xDC", 2),
         "CFBundleName", "unusable"},
        {"ISO-8859-1 as declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + named("Caf\xE9 \xC5ngstr\xF6m"),
         "CFBundleName", "s:Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m"},
        {"UTF-8 as declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + named("Caf\xC3\xA9"), "CFBundleName",
         "s:Caf\xC3\xA9"},
        {"a character reference with leading zeros", named("&#x000000005A;ed &#0000065;"), "CFBundleName", "s:Zed A"},
        {"a character reference beyond Unicode", named("&#x110000;"), "CFBundleName", "unusable"},
        {"a character reference of no digits", named("&#x;"), "CFBundleName", "unusable"},
        {"an unknown entity", named("&nbsp;"), "CFBundleName", "unusable"},
        {"line ends as one LF each, a CR by reference kept", named("a\r\nb\rc\n\r\nd&#13;"), "CFBundleName",
         "s:a\nb\nc\n\nd\r"},
        {"an integer in hexadecimal", valued("<integer>0x1F</integer>"), "N", "i:31"},
        {"an integer with a plus sign", valued("<integer> +5 </integer>"), "N", "i:5"},
        {"a negative integer", valued("<integer>-5</integer>"), "N", "i:-5"},
        {"an integer with two signs", valued("<integer>+-5</integer>"), "N", "-"},
        {"a hexadecimal integer beyond 64 bits", valued("<integer>0x10000000000000000</integer>"), "N", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(infoValue(c.plist, c.key), c.read);
    }
}

// A file of many references or many document types is read in one pass:
// sixteen times the bytes take about sixteen times as long, not 256 times.
// The processor time of this thread is measured, which a busy machine does
// not stretch.
TEST_F(Standin, XmlInfoPlistsAreReadInOnePass) {
    const std::string named = "<plist><dict><key>CFBundleName</key><string>Nested</string>";
    auto crafted = [&](bool inText, size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += inText ? "a&amp;" : "<!DOCTYPE a>";
        return inText ? named + "<key>x</key><string>" + s + "</string></dict></plist>" : s + named + "</dict></plist>";
    };
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    auto fastest = [&](const std::string& plist) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const double start = cpuSeconds();
            CFDictionaryRef info = vn::standin::detail::infoDictionaryFromBytes(plist);
            best = std::min(best, cpuSeconds() - start);
            if (info) CFRelease(info);
        }
        return best;
    };
    for (bool inText : {true, false}) {
        SCOPED_TRACE(inText ? "references in a text" : "document types");
        const double small = fastest(crafted(inText, 64 << 10)), whole = fastest(crafted(inText, 1 << 20));
        EXPECT_LT(whole, 64 * small + 0.002) << small << " s for a sixteenth, " << whole << " s for the whole";
    }
}

// Numbers here are signed 64-bit: a value beyond them is left out in either
// form. A key given twice keeps its last value in either form.
TEST_F(Standin, IntegersAndRepeatedKeysAreReadAsEachFormDefines) {
    auto xml = [](const std::string& value) { return "<plist><dict><key>N</key>" + value + "</dict></plist>"; };
    auto binary = [](const std::string& value) { return binaryPlist({"\xD1\x01\x02", ascii("N"), value}); };
    // A binary integer of 2^`log2` bytes, big-endian.
    auto integer = [](unsigned log2, std::initializer_list<uint64_t> words) {
        std::string out(1, char(0x10 | log2));
        for (uint64_t v : words)
            for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
        return out;
    };
    const uint64_t all = ~uint64_t(0), top = uint64_t(1) << 63;
    const struct {
        const char* what;
        std::string plist;
        std::string read;
    } cases[] = {
        {"2^64-1 in XML", xml("<integer>18446744073709551615</integer>"), "-"},
        {"2^64-1 in XML hexadecimal", xml("<integer>0xFFFFFFFFFFFFFFFF</integer>"), "-"},
        {"2^63 in XML", xml("<integer>9223372036854775808</integer>"), "-"},
        {"the largest in XML", xml("<integer>9223372036854775807</integer>"), "i:9223372036854775807"},
        {"the smallest in XML", xml("<integer>-9223372036854775808</integer>"), "i:-9223372036854775808"},
        {"2^64-1 in binary", binary(integer(4, {0, all})), "-"},
        {"2^63 in binary", binary(integer(4, {0, top})), "-"},
        // Of sixteen bytes CoreFoundation reads the last eight, unsigned.
        {"the largest in sixteen bytes", binary(integer(4, {0, top - 1})), "i:9223372036854775807"},
        {"-1 in sixteen bytes, read as 2^64-1", binary(integer(4, {all, all})), "-"},
        {"the first eight of sixteen bytes ignored", binary(integer(4, {1, 5})), "i:5"},
        {"-1 in eight bytes, as written", binary(integer(3, {all})), "i:-1"},
        {"255 in one byte", binary("\x10\xFF"), "i:255"},
        {"a byte between the offset table and the trailer",
         [&] {
             std::string b = binary("\x10\x01");
             return b.insert(b.size() - 32, 1, '\0');
         }(),
         "unusable"},
        {"a key given twice in XML", xml("<integer>1</integer><key>N</key><integer>2</integer>"), "i:2"},
        {"a key given twice in binary keeps its first value",
         binaryPlist({"\xD2\x01\x01\x02\x03", ascii("N"), "\x10\x01", "\x10\x02"}), "i:1"},
        {"even a first value left out",
         binaryPlist({"\xD2\x01\x01\x02\x03", ascii("N"), std::string("\x33\0\0\0\0\0\0\0\0", 9), "\x10\x02"}), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(infoValue(c.plist, "N"), c.read);
    }
}

// Whatever the shape of its keys, a dictionary costs comparisons of keys in
// proportion to them (times their logarithm, for the order kept): eight
// times the keys cost each key at most half as much again, not eight times.
// Comparisons are counted, not timed, so a busy machine changes nothing.
TEST_F(Standin, DictionariesAreReadInWorkThatGrowsWithTheirKeys) {
    const struct {
        const char* what;
        std::vector<std::string> (*keys)(uint32_t);
    } shapes[] = {
        {"distinct keys", numberedKeys},
        {"distinct keys, falling",
         [](uint32_t n) {
             auto k = numberedKeys(n);
             std::reverse(k.begin(), k.end());
             return k;
         }},
        {"distinct keys with a long common beginning",
         [](uint32_t n) {
             auto k = numberedKeys(n);
             for (auto& key : k) key = std::string(40, 'p') + key;
             return k;
         }},
        {"one key again and again", [](uint32_t n) { return std::vector<std::string>(n, "k"); }},
    };
    for (bool binary : {false, true}) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(binary ? "binary, " : "XML, ") + shape.what);
            auto perKey = [&](uint32_t n) {
                const auto keys = shape.keys(n);
                const std::string plist = binary ? pairsBinaryPlist(keys) : pairsXmlPlist(keys);
                const uint64_t before = vn::standin::keyComparisonCount();
                EXPECT_EQ(infoValue(plist, "CFBundleName"), "s:Nested");
                return double(vn::standin::keyComparisonCount() - before) / n;
            };
            const double few = perKey(2048), many = perKey(16384);
            EXPECT_LE(many, 1.5 * few) << few << " comparisons a key of 2,048, " << many << " of 16,384";
        }
    }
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
