// The simulated world shared by real processes: hot-key registration across
// processes, routing of posted events with the hot-key hand-over, the tap
// switch, the tap list and process records of simulated programs, and the
// fixed room of the world's tables.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <thread>

#include "standin/macos.h"
#include "tests/support/captured_stderr.h"
#include "tests/support/fresh_world.h"

namespace {

using vn::test_support::FreshWorld;
namespace w = vn::world;

constexpr uint32_t kCtrlOption = controlKey | optionKey;
constexpr uint16_t kK = 40;

struct Seen {
    CGEventType type = 0;
    int64_t subtype = -1;
    int64_t target = 0;
    int64_t marker = 0;
    int64_t keycode = -1;
    bool hadEvent = false;
    std::thread::id thread;
};

CGEventRef record(CGEventTapProxy, CGEventType type, CGEventRef event, void* info) {
    Seen s;
    s.type = type;
    s.thread = std::this_thread::get_id();
    s.hadEvent = event != nullptr;
    if (event) {
        s.marker = CGEventGetIntegerValueField(event, kCGEventSourceUserData);
        s.target = CGEventGetIntegerValueField(event, kCGEventTargetUnixProcessID);
        s.keycode = CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode);
        if (type == kCGEventSystemDefined) {
            NSAutoreleasePool pool;
            if (NSEvent* e = NSEvent::eventWithCGEvent(event)) s.subtype = e->subtype();
        }
    }
    static_cast<std::vector<Seen>*>(info)->push_back(s);
    return event;
}

// A listen-only tap of this process on this thread's run loop.
struct Listener {
    Listener(CGEventTapLocation at, CGEventMask mask) {
        port = CGEventTapCreate(at, kCGTailAppendEventTap, kCGEventTapOptionListenOnly, mask, record, &seen);
        if (!port) return;
        source = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 0);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    }
    ~Listener() {
        if (source) {
            CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
            CFRelease(source);
        }
        if (port) {
            CFMachPortInvalidate(port);
            CFRelease(port);
        }
    }
    CFMachPortRef port = nullptr;
    CFRunLoopSourceRef source = nullptr;
    std::vector<Seen> seen;
};

class World : public FreshWorld {
protected:
    pid_t start(const std::string& name, const std::vector<std::string>& hotkeys,
                const std::vector<std::string>& taps = {}, const std::vector<std::string>& shared = {}) {
        w::ProgramSetup setup;
        setup.name = name;
        for (auto& h : hotkeys) setup.hotkeys.push_back(*w::parseCombo(h));
        for (auto& h : shared) setup.sharedHotkeys.push_back(*w::parseCombo(h));
        for (auto& t : taps) setup.taps.push_back(*w::parseTapRule(t));
        return w::startProgram(setup);
    }
    OSStatus registerHere(uint32_t mods, OptionBits options, EventHotKeyRef* ref) {
        return RegisterEventHotKey(kK, mods, EventHotKeyID{FourCC("VNrh"), 1}, GetApplicationEventTarget(), options,
                                   ref);
    }
    bool nothingOf(pid_t pid) {
        for (auto& t : w::taps())
            if (t.owner == pid) return false;
        for (auto& r : w::registrations())
            if (r.owner == pid) return false;
        for (auto& p : w::programs())
            if (p.pid == pid) return false;
        return true;
    }
};

TEST_F(World, ExclusiveRegistrationOfAnotherProgramIsRefusedUntilItIsGone) {
    for (bool hardKill : {false, true}) {
        SCOPED_TRACE(hardKill ? "SIGKILL" : "stop");
        pid_t holder = start("Holder", {"ctrl+option+k"}, {"listen"});
        EventHotKeyRef ref = nullptr;
        EXPECT_EQ(registerHere(kCtrlOption, kEventHotKeyExclusive, &ref), eventHotKeyExistsErr);
        EXPECT_EQ(ref, nullptr);
        if (hardKill) {
            ASSERT_EQ(kill(holder, SIGKILL), 0);
            auto listed = [&] {
                for (auto& prog : w::programs())
                    if (prog.pid == holder) return true;
                return false;
            };
            EXPECT_TRUE(vn::test_support::wait_until([&] { return !listed(); }));
        } else {
            ASSERT_TRUE(w::stopProgram("Holder"));
        }
        ASSERT_EQ(registerHere(kCtrlOption, kEventHotKeyExclusive, &ref), noErr);
        EXPECT_TRUE(nothingOf(holder));
        EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
    }
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

// The tap list drops the taps of a program that died; its other entries (a
// hot key here) are dropped by the calls that read them.
TEST_F(World, AKilledProgramsTapsLeaveTheListAndItsHotKeyTheNextRegistration) {
    const pid_t holder = start("Holder", {"ctrl+option+k"}, {"active:pass"});
    const auto listsTapOf = [](pid_t pid) {
        CGEventTapInformation list[16];
        uint32_t count = 0;
        if (CGGetEventTapList(16, list, &count) != kCGErrorSuccess) return true;
        for (uint32_t i = 0; i < count; ++i)
            if (list[i].tappingProcess == pid) return true;
        return false;
    };
    ASSERT_TRUE(listsTapOf(holder));
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    EXPECT_TRUE(vn::test_support::wait_until([&] { return !listsTapOf(holder); }));
    EventHotKeyRef ref = nullptr;
    ASSERT_EQ(registerHere(kCtrlOption, kEventHotKeyExclusive, &ref), noErr);
    EXPECT_TRUE(nothingOf(holder));
    EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
}

TEST_F(World, RegistrationRuleAcrossProcesses) {
    struct Case {
        const char* name;
        bool otherExclusive;  // how the other program holds ctrl+option+k
        bool oursFirst;       // this process already holds it (shared)
        OptionBits options;
        OSStatus expected;
    };
    const Case cases[] = {
        {"exclusive against exclusive", true, false, kEventHotKeyExclusive, eventHotKeyExistsErr},
        {"shared against exclusive", true, false, kEventHotKeyNoOptions, noErr},
        {"exclusive against shared", false, false, kEventHotKeyExclusive, noErr},
        {"shared against shared", false, false, kEventHotKeyNoOptions, noErr},
        {"twice in one process", false, true, kEventHotKeyNoOptions, eventHotKeyExistsErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherExclusive) {
            start("Other", {"ctrl+option+k"});
        } else {
            start("Other", {}, {}, {"ctrl+option+k"});
        }
        EventHotKeyRef first = nullptr, ref = nullptr;
        if (c.oursFirst) {
            ASSERT_EQ(registerHere(kCtrlOption, 0, &first), noErr);
        }
        EXPECT_EQ(registerHere(kCtrlOption, c.options, &ref), c.expected);
        if (ref) {
            EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
        }
        if (first) {
            EXPECT_EQ(UnregisterEventHotKey(first), noErr);
        }
        ASSERT_TRUE(w::stopProgram("Other"));
    }
    // A different modifier set is another combination.
    start("Other", {"ctrl+option+k"});
    EventHotKeyRef ref = nullptr;
    EXPECT_EQ(registerHere(controlKey, kEventHotKeyExclusive, &ref), noErr);
    EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
}

TEST_F(World, PostedHotKeyIsHandedToItsOwnerInsideTheListenersRunLoopSlice) {
    pid_t holder = start("Holder", {"ctrl+option+k"});
    Listener handover(kCGAnnotatedSessionEventTap, CGEventMaskBit(kCGEventSystemDefined));
    ASSERT_NE(handover.port, nullptr);
    ASSERT_EQ(tool({"post", "ctrl+option+k", "--marker", "4242"}).status, 0);  // process P
    EXPECT_TRUE(handover.seen.empty());                                        // nothing outside a run-loop slice
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.2, false);
    ASSERT_EQ(handover.seen.size(), 1u);
    const Seen& s = handover.seen[0];
    EXPECT_EQ(s.type, kCGEventSystemDefined);
    EXPECT_EQ(s.subtype, 6);
    EXPECT_EQ(s.target, holder);
    EXPECT_EQ(s.marker, 4242);
    EXPECT_EQ(s.thread, std::this_thread::get_id());

    // Another thread's run loop never delivers this tap's events.
    ASSERT_EQ(tool({"post", "ctrl+option+k", "--marker", "7"}).status, 0);
    std::thread([] {
        EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false), kCFRunLoopRunFinished);
    }).join();
    EXPECT_EQ(handover.seen.size(), 1u);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    EXPECT_EQ(handover.seen.size(), 2u);
}

TEST_F(World, ActiveTapThatDropsTheKeyStopsTheHandOver) {
    start("Holder", {"ctrl+option+k"});
    start("Dropper", {}, {"active:drop:ctrl+option+k,at=session"});
    Listener handover(kCGAnnotatedSessionEventTap, CGEventMaskBit(kCGEventSystemDefined));
    Listener hid(kCGHIDEventTap, CGEventMaskBit(kCGEventKeyDown));
    Listener session(kCGSessionEventTap, CGEventMaskBit(kCGEventKeyDown));
    ASSERT_EQ(tool({"post", "ctrl+option+k", "--marker", "99"}).status, 0);
    ASSERT_EQ(tool({"post", "ctrl+option+j", "--marker", "98"}).status, 0);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.2, false);
    EXPECT_TRUE(handover.seen.empty());
    ASSERT_EQ(hid.seen.size(), 2u);
    EXPECT_EQ(hid.seen[0].keycode, kK);
    EXPECT_EQ(hid.seen[0].marker, 99);
    // Behind the dropping tap only the other combination arrives.
    ASSERT_EQ(session.seen.size(), 1u);
    EXPECT_EQ(session.seen[0].marker, 98);
}

TEST_F(World, SystemSwitchOffReachesTheCallbackAsDisableEvent) {
    Listener l(kCGHIDEventTap, CGEventMaskBit(kCGEventKeyDown));
    ASSERT_NE(l.port, nullptr);
    auto list = w::taps();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(tool({"tap", "switch-off", std::to_string(list[0].id), "--user-input"}).status, 0);
    EXPECT_FALSE(CGEventTapIsEnabled(l.port));
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
    ASSERT_EQ(l.seen.size(), 1u);
    EXPECT_EQ(l.seen[0].type, kCGEventTapDisabledByUserInput);
    EXPECT_FALSE(l.seen[0].hadEvent);
    // A switched-off tap sees nothing more.
    ASSERT_EQ(tool({"post", "ctrl+option+k"}).status, 0);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    EXPECT_EQ(l.seen.size(), 1u);
}

TEST_F(World, TapSwitchFromOneProcessShowsAtOnceInAnother) {
    pid_t p = start("Filter", {}, {"active:pass", "listen"});
    uint32_t activeId = 0;
    for (auto& t : w::taps())
        if (t.owner == p && t.options == kCGEventTapOptionDefault) activeId = t.id;
    ASSERT_NE(activeId, 0u);

    void* h = dlopen(SkyLightFrameworkPath(), RTLD_LAZY);
    ASSERT_NE(h, nullptr) << dlerror();
    auto enable = reinterpret_cast<SLEventTapIDEnableFn>(dlsym(h, "SLEventTapIDEnable"));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable(activeId, 0), 0);
    auto status = nlohmann::json::parse(tool({"status"}).out);
    for (auto& t : status["taps"]) {
        if (t["id"] == activeId) {
            EXPECT_FALSE(t["enabled"].get<bool>());
        }
    }
    EXPECT_EQ(enable(activeId, 1), 0);
    status = nlohmann::json::parse(tool({"status"}).out);
    for (auto& t : status["taps"]) {
        if (t["id"] == activeId) {
            EXPECT_TRUE(t["enabled"].get<bool>());
        }
    }
    EXPECT_NE(enable(999999, 0), 0);
    dlclose(h);

    ASSERT_EQ(tool({"set", "tap-switch", "off"}).status, 0);
    EXPECT_EQ(dlopen(SkyLightFrameworkPath(), RTLD_LAZY), nullptr);
    ASSERT_EQ(tool({"set", "tap-switch", "no-symbol"}).status, 0);
    h = dlopen(SkyLightFrameworkPath(), RTLD_LAZY);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(dlsym(h, "SLEventTapIDEnable"), nullptr);
    dlclose(h);
}

TEST_F(World, TapListAndProcessRecordsOfASimulatedProgram) {
    pid_t p = start("Tool", {}, {"active:drop:ctrl+option+k,at=hid,place=tail", "listen,target=1,mask=16384,off"});
    Listener mine(kCGAnnotatedSessionEventTap, CGEventMaskBit(kCGEventSystemDefined));
    CGEventTapInformation list[16];
    uint32_t count = 0;
    ASSERT_EQ(CGGetEventTapList(16, list, &count), kCGErrorSuccess);
    ASSERT_EQ(count, 3u);
    EXPECT_LT(list[0].eventTapID, list[1].eventTapID);
    EXPECT_EQ(list[0].tappingProcess, p);
    EXPECT_EQ(list[0].tapPoint, kCGHIDEventTap);
    EXPECT_EQ(list[0].options, kCGEventTapOptionDefault);
    EXPECT_EQ(list[0].eventsOfInterest, 0x1C00u);
    EXPECT_EQ(list[0].processBeingTapped, 0);
    EXPECT_TRUE(list[0].enabled);
    EXPECT_EQ(list[1].processBeingTapped, 1);
    EXPECT_EQ(list[1].eventsOfInterest, 0x4000u);
    EXPECT_FALSE(list[1].enabled);
    EXPECT_EQ(list[2].tappingProcess, getpid());
    EXPECT_EQ(list[2].tapPoint, kCGAnnotatedSessionEventTap);
    // The count alone, a short list, and the forced count.
    ASSERT_EQ(CGGetEventTapList(0, nullptr, &count), kCGErrorSuccess);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(CGGetEventTapList(2, list, &count), kCGErrorSuccess);
    EXPECT_EQ(count, 2u);
    w::setTapListCount(512);
    std::vector<CGEventTapInformation> big(512);
    std::memset(static_cast<void*>(big.data()), 0xff, big.size() * sizeof big[0]);
    ASSERT_EQ(CGGetEventTapList(512, big.data(), &count), kCGErrorSuccess);
    EXPECT_EQ(count, 512u);
    // The real entries first, then empty ones: nothing of the caller's buffer is left.
    EXPECT_EQ(big[2].eventTapID, list[2].eventTapID);
    for (const std::size_t i : {std::size_t(3), std::size_t(511)}) {
        EXPECT_EQ(big[i].eventTapID, 0u);
        EXPECT_EQ(big[i].tappingProcess, 0);
        EXPECT_EQ(big[i].eventsOfInterest, 0u);
    }
    w::setTapListCount(1);
    ASSERT_EQ(CGGetEventTapList(512, big.data(), &count), kCGErrorSuccess);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(big[0].eventTapID, list[0].eventTapID);
    ASSERT_EQ(CGGetEventTapList(0, nullptr, &count), kCGErrorSuccess);
    EXPECT_EQ(count, 1u);
    w::setTapListCount(512);
    w::setFault(w::Call::CGGetEventTapList, kCGErrorFailure, 1);
    EXPECT_EQ(CGGetEventTapList(512, big.data(), &count), kCGErrorFailure);

    std::string bundle = folder_ + "/programs/Tool.app";
    char path[PROC_PIDPATHINFO_MAXSIZE] = {};
    ASSERT_GT(proc_pidpath(p, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), bundle + "/Contents/MacOS/Tool");
    proc_bsdinfo info{};
    ASSERT_EQ(proc_pidinfo(p, PROC_PIDTBSDINFO, 0, &info, sizeof info), int(sizeof info));
    EXPECT_EQ(info.pbi_uid, getuid());
    EXPECT_LE(std::llabs(int64_t(info.pbi_start_tvsec) - int64_t(time(nullptr))), 5);
    EXPECT_LT(info.pbi_start_tvusec, 1000000u);
    proc_bsdinfo again{};
    ASSERT_EQ(proc_pidinfo(p, PROC_PIDTBSDINFO, 0, &again, sizeof again), int(sizeof again));
    EXPECT_EQ(again.pbi_start_tvsec, info.pbi_start_tvsec);
    EXPECT_EQ(again.pbi_start_tvusec, info.pbi_start_tvusec);
    EXPECT_EQ(proc_pidinfo(p, PROC_PIDTBSDINFO, 0, &info, sizeof info - 1), 0);

    {
        NSAutoreleasePool pool;
        NSBundle* b = NSBundle::bundleWithPath(bundle);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->bundleIdentifier().value_or(""), "org.vornacle.sim.Tool");
        CFTypeRef name = b->objectForInfoDictionaryKey("CFBundleName");
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(CFGetTypeID(name), CFStringGetTypeID());
        EXPECT_EQ(vn::standin::stringFromCF(static_cast<CFStringRef>(name)), "Tool");
        EXPECT_EQ(b->objectForInfoDictionaryKey("CFBundleDisplayName"), nullptr);
    }
    ASSERT_TRUE(w::stopProgram("Tool"));
    EXPECT_EQ(proc_pidpath(p, path, sizeof path), 0);
}

TEST_F(World, SixtyFourProgramsWithFourTapsEachFitAndAFullWorldSaysSo) {
    auto help = tool({"--help"});
    EXPECT_NE(help.out.find("64 simulated programs"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("288 taps"), std::string::npos) << help.out;

    for (int i = 0; i < 64; ++i)
        start("Many" + std::to_string(i), {}, {"listen", "listen,at=hid", "active:pass", "listen,place=tail"});
    EXPECT_EQ(w::programs().size(), 64u);
    EXPECT_EQ(w::taps().size(), 256u);
    auto refused = [&](const std::vector<std::string>& args, const char* why) {
        auto r = tool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
        // A program that did not start leaves no bundle behind.
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/programs/" + args[2] + ".app"));
    };
    refused({"program", "start", "Extra"}, "no room for another program");

    // The rest of the tap table goes to this process; the refusal is logged as what it is.
    std::vector<CFMachPortRef> mine;
    vn::test_support::CapturedStderr captured;
    while (CFMachPortRef t = CGEventTapCreate(
               kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly, CGEventMaskBit(kCGEventKeyDown),
               [](CGEventTapProxy, CGEventType, CGEventRef e, void*) { return e; }, nullptr)) {
        mine.push_back(t);
        if (mine.size() > 1000) break;
    }
    std::string log = captured.text();
    EXPECT_EQ(mine.size(), 288u - 256u);
    EXPECT_NE(log.find("no room for another tap"), std::string::npos) << log;
    w::stopProgram("Many0");
    refused({"program", "start", "Tapper", "--tap", "listen", "--tap", "listen", "--tap", "listen", "--tap", "listen",
             "--tap", "listen"},
            "no room for another tap");
    for (auto t : mine) CFRelease(t);
}

// The hot-key registrations and the system shortcuts are tables of fixed room
// too, and say so in the same words as the programs and the taps.
TEST_F(World, FullHotKeyAndShortcutTablesSaySoInPlainWords) {
    std::vector<EventHotKeyRef> mine;
    for (uint16_t key = 0; key < 128 && mine.size() < 256; ++key) {
        EventHotKeyRef ref = nullptr;
        if (RegisterEventHotKey(key, cmdKey, EventHotKeyID{FourCC("VNfl"), 1}, GetApplicationEventTarget(), 0, &ref) ==
            noErr)
            mine.push_back(ref);
        if (RegisterEventHotKey(key, shiftKey, EventHotKeyID{FourCC("VNfl"), 2}, GetApplicationEventTarget(), 0,
                                &ref) == noErr)
            mine.push_back(ref);
    }
    ASSERT_EQ(mine.size(), 256u);
    auto r = tool({"program", "start", "Late", "--hotkey", "ctrl+option+shift+g"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the world has no room for another hot-key registration (it holds at most 256)"),
              std::string::npos)
        << r.err;
    for (auto ref : mine) UnregisterEventHotKey(ref);

    for (uint16_t key = 0; w::shortcuts().size() < 128; ++key) w::addShortcut({key, controlKey | optionKey | cmdKey});
    r = tool({"shortcut", "add", "ctrl+option+shift+g"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the world has no room for another system shortcut (it holds at most 128)"), std::string::npos)
        << r.err;
}

}  // namespace
