// Observation of a marked combination and the sequence test's key events and
// response observer, against a fresh simulated world.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "native/records.h"
#include "native/vornacle_native.h"
#include "standin/macos.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_until.h"
#include "tests/support/world_programs.h"

namespace vn::native {
namespace {

using test_support::combo;
using test_support::tap;
using test_support::TempWorld;

constexpr uint32_t kK = 40;
constexpr uint64_t kCtrlOption = 0x40000 | 0x80000;

json take_text(char* text) {
    EXPECT_NE(text, nullptr);
    if (!text) return {};
    json value = json::parse(text);
    vn_filter_free(text);
    return value;
}

vn_bool never(void*) { return 0; }
vn_bool flag_set(void* context) { return static_cast<std::atomic<bool>*>(context)->load() ? 1 : 0; }

json observe(vn_cancel_fn cancel = never, void* context = nullptr) {
    return take_text(vn_filter_observe(kK, kCtrlOption, cancel, context));
}

pid_t start(const std::string& name, const std::vector<std::string>& taps,
            const std::vector<std::string>& hotkeys = {}) {
    return test_support::start_program(name, taps, hotkeys);
}

std::string path_of(pid_t pid) { return test_support::program_path(pid); }

using test_support::delivered;

class NativeObserve : public testing::Test {
protected:
    TempWorld world;
};

TEST_F(NativeObserve, EveryTapSeesTheKeyAndTheOwnerReceivesIt) {
    const pid_t owner = start("Owner", {}, {"ctrl+option+k"});
    const json result = observe();
    EXPECT_EQ(result, json({{"mask", 63}, {"receivers", {{{"pid", owner}, {"path", path_of(owner)}}}}}));
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);  // taps, sources and events all released
}

TEST_F(NativeObserve, ASwallowingListenerHidesTheKeyFromLaterTaps) {
    start("Owner", {}, {"ctrl+option+k"});
    start("Swallow", {"active:drop:ctrl+option+k"});
    // HID head and tail, and the session head tap, which is newer than the
    // program's and so sits before it; nothing after the drop.
    EXPECT_EQ(observe(), json({{"mask", 7}, {"receivers", json::array()}}));
    // Another combination passes.
    EXPECT_EQ(take_text(vn_filter_observe(kK, 0x100000, never, nullptr)).at("mask"), 63);
}

TEST_F(NativeObserve, RefusalsSendNothing) {
    const pid_t counter = start("Counter", {"listen,at=hid,mask=1024"});
    const struct {
        const char* error;
        std::function<void()> arrange, undo;
    } cases[] = {
        {"permission", [] { world::setTrusted(false); }, [] { world::setTrusted(true); }},
        {"secure", [] { world::setSecureInput(true); }, [] { world::setSecureInput(false); }},
        {"keys", [] { world::holdKey(56); }, [] { world::releaseKey(56); }},
        {"keys", [] { world::holdKey(127); }, [] { world::releaseKey(127); }},
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(observe(), json({{"error", c.error}}));
        c.undo();
    }
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(observe(flag_set, &cancelled), json({{"error", "cancelled"}}));
    EXPECT_EQ(delivered(counter), 0u);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

// Events delivered to this process's observing taps. Once the marked
// key-down is among them, the cancel callback's next question comes from the
// window (the one after it, from after the taps are gone).
uint64_t delivered_to_us() {
    uint64_t seen = 0;
    for (const auto& t : world::taps())
        if (t.owner == getpid()) seen = std::max(seen, t.delivered);
    return seen;
}

TEST_F(NativeObserve, ATapSwitchedOffDuringTheWindowSpoilsTheObservation) {
    start("Owner", {}, {"ctrl+option+k"});
    // The system switches one observing tap off inside the window: the cancel
    // callback is asked there, on the observing thread.
    bool switched = false;
    const auto switchOffInTheWindow = [](void* context) -> vn_bool {
        auto& done = *static_cast<bool*>(context);
        if (!done && delivered_to_us() >= 1)
            for (const auto& t : world::taps())
                if (t.owner == getpid()) {
                    done = world::switchOffTap(t.id);
                    break;
                }
        return 0;
    };
    EXPECT_EQ(observe(switchOffInTheWindow, &switched), json({{"error", "observation"}}));
    EXPECT_TRUE(switched);
}

// The cancel is asked in the window's slices, not only at its end: it says
// stop on its first question after the key-down reached the observing taps,
// and is never asked again.
TEST_F(NativeObserve, CancelDuringTheWindowEndsIt) {
    struct Asked {
        int inWindow = 0;
        int afterStop = 0;
        bool stopped = false;
    } asked;
    const auto cancel = [](void* context) -> vn_bool {
        auto& a = *static_cast<Asked*>(context);
        if (a.stopped) {
            ++a.afterStop;
            return 1;
        }
        if (delivered_to_us() >= 1) {
            ++a.inWindow;
            a.stopped = true;
        }
        return a.stopped ? 1 : 0;
    };
    EXPECT_EQ(observe(cancel, &asked), json({{"error", "cancelled"}}));
    EXPECT_EQ(asked.inWindow, 1);
    EXPECT_EQ(asked.afterStop, 0);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

TEST(NativeObserveBytes, AReceiverPathThatIsNotUtf8IsShownWithReplacements) {
    TempWorld world(
        "b\xFF"
        "d");
    const pid_t owner = start("Owner", {"active:pass"}, {"ctrl+option+k"});
    const json result = observe();
    ASSERT_EQ(result.at("receivers").size(), 1u);
    EXPECT_EQ(result.at("receivers")[0].at("pid"), owner);
    EXPECT_EQ(result.at("receivers")[0].at("path"), lossy_utf8(path_of(owner)));
    EXPECT_NE(lossy_utf8(path_of(owner))
                  .find("b\xEF\xBF\xBD"
                        "d/"),
              std::string::npos);
    // Such a program is never a candidate: its record could not be sent back unchanged.
    EXPECT_EQ(take_text(vn_filter_candidates()), json({{"candidates", json::array()}}));
}

class NativeSequence : public testing::Test {
protected:
    TempWorld world;
};

TEST_F(NativeSequence, KeyEventsAndPosting) {
    EXPECT_EQ(vn_sequence_held(128), 0);
    EXPECT_EQ(vn_sequence_held(56), 0);
    world::holdKey(56);
    EXPECT_EQ(vn_sequence_held(56), 1);
    EXPECT_NE(vn_sequence_flags() & 0x20000, 0u);
    world::releaseKey(56);

    CGEventSourceRef source = vn_sequence_source();
    ASSERT_NE(source, nullptr);
    CGEventRef shift = vn_sequence_event(source, 56, 1);
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(CGEventGetType(shift), kCGEventFlagsChanged);
    EXPECT_EQ(CGEventGetIntegerValueField(shift, kCGKeyboardEventKeycode), 56);
    CGEventRef fn = vn_sequence_event(source, 63, 1);
    EXPECT_EQ(CGEventGetType(fn), kCGEventKeyDown);

    const struct {
        uint32_t code;
        vn_bool down;
        long data1;
        uint64_t flags;
    } media[] = {{0x10000, 1, 0xA00, 0xA00}, {0x10001, 0, 0x10B00, 0x100000 | 0xB00}};
    for (const auto& m : media) {
        CGEventRef event = vn_sequence_event(source, m.code, m.down);
        ASSERT_NE(event, nullptr);
        {
            NSAutoreleasePool pool;
            NSEvent* ns = NSEvent::eventWithCGEvent(event);
            ASSERT_NE(ns, nullptr);
            EXPECT_EQ(ns->type(), NSEventTypeSystemDefined);
            EXPECT_EQ(ns->subtype(), 8);
            EXPECT_EQ(ns->data1(), m.data1);
        }
        vn_sequence_post(event, m.flags & 0x100000, 77, m.code, m.down);
        EXPECT_EQ(CGEventGetFlags(event), m.flags);
        EXPECT_EQ(CGEventGetIntegerValueField(event, kCGEventSourceUserData), 77);
        vn_sequence_release(event);
    }
    vn_sequence_post(fn, 0x40000, -5, 63, 1);
    EXPECT_EQ(CGEventGetFlags(fn), 0x40000u);  // ordinary keys keep the given flags
    EXPECT_EQ(CGEventGetIntegerValueField(fn, kCGEventSourceUserData), -5);
    EXPECT_GT(CGEventGetTimestamp(fn), 0u);

    vn_sequence_release(fn);
    vn_sequence_release(shift);
    vn_sequence_release(source);
    vn_sequence_release(nullptr);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
    EXPECT_EQ(vn_sequence_parent(int32_t(getppid())), 1);
    EXPECT_EQ(vn_sequence_parent(int32_t(getpid())), 0);
}

TEST_F(NativeSequence, PostingWithoutATimeBaseStillStampsFlagsAndMarker) {
    // In a process whose time base was never read, and cannot be.
    world::setFault(world::Call::MachTimebaseInfo);
    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStatePrivate);
    CGEventRef event = CGEventCreateKeyboardEvent(source, kK, true);
    vn_sequence_post(event, kCtrlOption, 9, kK, 1);
    EXPECT_EQ(CGEventGetFlags(event), kCtrlOption);
    EXPECT_EQ(CGEventGetIntegerValueField(event, kCGEventSourceUserData), 9);
    world::clearFaults();
    vn_sequence_release(event);
    vn_sequence_release(source);
}

// Posts one marked ctrl+option+k press and release.
void post_hotkey(CGEventSourceRef source, int64_t marker) {
    for (vn_bool down : {vn_bool(1), vn_bool(0)}) {
        CGEventRef event = vn_sequence_event(source, kK, down);
        vn_sequence_post(event, down ? kCtrlOption : 0, marker, kK, down);
        vn_sequence_release(event);
    }
}

void pump_for(SequenceObserver* observer, int ms) {
    for (int i = 0; i < ms; ++i) vn_sequence_pump(observer);
}

std::vector<ReceiverRecord> take_all(SequenceObserver* observer) {
    std::vector<ReceiverRecord> records;
    ReceiverRecord record;
    while (vn_sequence_take(observer, &record)) records.push_back(record);
    return records;
}

TEST_F(NativeSequence, ObserverRecordsOnlyMarkedHandOversWhileActive) {
    const pid_t owner = start("Owner", {}, {"ctrl+option+k"});
    CGEventSourceRef source = vn_sequence_source();
    SequenceObserver* observer = vn_sequence_observer(1234);
    ASSERT_NE(observer, nullptr);

    post_hotkey(source, 1234);  // before activation
    pump_for(observer, 50);
    EXPECT_TRUE(take_all(observer).empty());

    vn_sequence_activate(observer);
    post_hotkey(source, 999);  // another marker
    post_hotkey(source, 1234);
    pump_for(observer, 100);
    const auto records = take_all(observer);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].pid, uint32_t(owner));
    EXPECT_EQ(std::string(records[0].path), path_of(owner));
    EXPECT_LE(vn_sequence_clock() - records[0].ms, 2000u);
    EXPECT_EQ(vn_sequence_incomplete(observer), 0);

    vn_sequence_observer_stop(observer);
    vn_sequence_observer_stop(observer);
    post_hotkey(source, 1234);
    vn_sequence_pump(observer);  // after stop: nothing to pump
    EXPECT_TRUE(take_all(observer).empty());
    vn_sequence_observer_free(observer);
    vn_sequence_release(source);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

TEST_F(NativeSequence, The257thHandOverIsLostAndMarksTheRunIncomplete) {
    start("Owner", {}, {"ctrl+option+k"});
    CGEventSourceRef source = vn_sequence_source();
    SequenceObserver* observer = vn_sequence_observer(42);
    vn_sequence_activate(observer);
    for (int i = 0; i < 257; ++i) {
        post_hotkey(source, 42);
        vn_sequence_pump(observer);
    }
    pump_for(observer, 200);
    EXPECT_EQ(take_all(observer).size(), 256u);
    EXPECT_EQ(vn_sequence_incomplete(observer), 1);
    // Freed without a stop: the tap goes with it.
    vn_sequence_observer_free(observer);
    vn_sequence_release(source);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
}

// The marked key events a tap of `program` saw, each as its key and direction.
std::vector<std::pair<int64_t, std::string>> marked_keys_seen(pid_t program, int64_t marker) {
    std::vector<std::pair<int64_t, std::string>> seen;
    for (const auto& t : world::taps())
        if (t.owner == program)
            for (const auto& d : world::deliveries(t.id))
                if (d.marker == marker) seen.emplace_back(d.keyCode, world::deliveryDirection(d));
    return seen;
}

class NativeKeyPair : public testing::Test {
protected:
    TempWorld world;
};

// A poster that ends between its key-down and its key-up leaves no key down:
// the child standing by posts the key-up, marked as the poster's, also when a
// signal ends the poster's whole process group. A poster that lives posts the
// one key-up itself. The child sleeps while it stands by: no timed wake-ups.
TEST_F(NativeKeyPair, APosterEndedBetweenDownAndUpLeavesNoKeyDown) {
    const pid_t counter = start("Counter", {"listen,at=hid,mask=3072"});
    const struct {
        const char* name;
        const char* gapMs;
        std::function<void(pid_t)> end;
    } cases[] = {
        {"killed", "600000", [](pid_t poster) { kill(poster, SIGKILL); }},
        {"group terminated", "600000", [](pid_t poster) { kill(-poster, SIGTERM); }},
        {"lives", "20", [](pid_t) {}},
    };
    int64_t marker = 7000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        marker += 2;  // the poster's first pair takes the marker before

        std::string self(4096, '\0');
        self.resize(size_t(std::max<ssize_t>(0, readlink("/proc/self/exe", self.data(), self.size()))));
        test_support::ChildProcess poster({.argv = {self, "--post-key-pair", c.gapMs, "40", std::to_string(marker)},
                                           .ownGroup = true});  // a group of its own
        const std::vector<std::pair<int64_t, std::string>> downUp{{40, "down"}, {40, "up"}};
        EXPECT_TRUE(test_support::wait_until([&] { return !marked_keys_seen(counter, marker).empty(); }));
        if (std::string_view(c.gapMs) != "20") {
            const std::vector<pid_t> guards = test_support::pids_once_in_mode(world.folder(), VN_KEY_GUARD_FLAG, 1);
            ASSERT_EQ(guards.size(), 1u);
            // In its wait, past its start and its first reads.
            EXPECT_TRUE(test_support::wait_until([&] { return test_support::waiting_for_input(guards[0]); }));
            const long before = test_support::voluntary_switches(guards[0]);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_LE(test_support::voluntary_switches(guards[0]) - before, 2) << "woke while standing by";
        }
        c.end(poster.pid());
        EXPECT_GE(poster.wait(), 0);
        EXPECT_TRUE(test_support::wait_until(
            [&] { return test_support::running_in_mode(world.folder(), VN_KEY_GUARD_FLAG) == 0; }));
        EXPECT_EQ(marked_keys_seen(counter, marker), downUp);
    }
}

// One child stands by for every pair a thread posts: it is started with the
// thread's first pair, before any later pair's timed part, and ends with the
// thread.
TEST_F(NativeKeyPair, OneChildStandsByForEveryPairOfAThread) {
    const pid_t counter = start("Counter", {"listen,at=hid,mask=3072"});
    const auto post = [](int64_t marker) {
        CGEventSourceRef source = vn_sequence_source();
        CGEventRef down = vn_sequence_event(source, 40, 1);
        CGEventRef up = vn_sequence_event(source, 40, 0);
        CGEventSetIntegerValueField(down, kCGEventSourceUserData, marker);
        CGEventSetIntegerValueField(up, kCGEventSourceUserData, marker);
        const int32_t posted = vn_post_key_pair(down, up, 0);
        vn_sequence_release(down);
        vn_sequence_release(up);
        vn_sequence_release(source);
        return posted;
    };
    std::vector<pid_t> standingBy;
    std::thread poster([&] {
        for (int64_t marker = 8001; marker <= 8003; ++marker) {
            ASSERT_EQ(post(marker), 0);
            // Between pairs the child that stood by for the last one still does.
            const auto guards = test_support::pids_once_in_mode(world.folder(), VN_KEY_GUARD_FLAG, 1);
            ASSERT_EQ(guards.size(), 1u);
            standingBy.push_back(guards[0]);
        }
    });
    poster.join();
    ASSERT_EQ(standingBy.size(), 3u);
    EXPECT_EQ(standingBy[1], standingBy[0]);
    EXPECT_EQ(standingBy[2], standingBy[0]);
    EXPECT_TRUE(test_support::wait_until(
        [&] { return test_support::running_in_mode(world.folder(), VN_KEY_GUARD_FLAG) == 0; }));
    const std::vector<std::pair<int64_t, std::string>> downUp{{40, "down"}, {40, "up"}};
    for (int64_t marker = 8001; marker <= 8003; ++marker) EXPECT_EQ(marked_keys_seen(counter, marker), downUp);
}

}  // namespace
}  // namespace vn::native
