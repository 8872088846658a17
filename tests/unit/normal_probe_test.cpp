// The receiver probe against a fresh world, in-process with its real worker
// thread and the hand-over to the UI thread.
#include <unistd.h>

#include "native/marked_events.h"
#include "src/key_names.h"
#include "src/macos/owner_probe.h"
#include "src/pages/check_status.h"
#include "src/pages/owner_probe_page.h"
#include "standin/macos.h"
#include "tests/support/key_events.h"
#include "tests/support/message_texts.h"
#include "tests/support/opener_world.h"

namespace vn {
namespace {

using test_support::shown_text;

// The innermost component ending in lowercase ".app" with a non-empty name before it gives the
// name without the suffix; otherwise the last component is used, so ".app" alone and ".APP" both
// fall back to "x". Inner dots stay, a trailing slash still finds "bundle", "" and "/" give empty,
// and the bytes are read as UTF-8 with an invalid byte becoming U+FFFD.
TEST(AppDisplayName, TakesTheInnermostBundleElseTheLastComponent) {
    struct Case {
        QByteArray path;
        QString name;
    };
    const Case cases[] = {
        {"/Applications/Tool.app/Contents/MacOS/Tool", "Tool"},
        {"/A/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/helper", "Inner"},
        {"/Applications/Tool.app", "Tool"},
        {"/usr/local/bin/daemon", "daemon"},
        {"/opt/.app/bin/x", "x"},
        {"/opt/Thing.APP/bin/x", "x"},
        {"/opt/My.Tool.app/x", "My.Tool"},
        {"/opt/bundle.app/", "bundle"},
        {"", ""},
        {"/", ""},
        {"/opt/Caf\xc3\xa9.app/x", "Café"},
        {"/opt/Bad\xff.app/x", "Bad\uFFFD"},
    };
    // The path is printed on failure to name the failing case.
    for (const Case& c : cases) EXPECT_EQ(app_display_name(c.path), c.name) << c.path.constData();
}

// Markers carry this process id in their upper 32 bits, and a thousand successive ones are all
// distinct, so a probe can tell its own posted events from those of another sender or an earlier
// probe.
TEST(EventMarker, CarriesTheProcessAndDiffersFromProbeToProbe) {
    std::set<int64_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const int64_t marker = make_event_marker();
        // Cast to unsigned before shifting so a marker with its top bit set does not shift in sign
        // bits.
        EXPECT_EQ(uint64_t(marker) >> 32, uint64_t(getpid()));
        EXPECT_TRUE(seen.insert(marker).second);
    }
}

using test_support::spin_for;

// Drives locate_owner_clicked as the window would: capture fills the shared combination cell,
// locate starts the probe with the cancel and worker cells, and settled pumps events until the
// page leaves "locating".
class ProbeTest : public test_support::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Taken at the start so TearDown can check that no object created during the test is still
        // alive.
        liveBefore = vn::standin::liveObjectCount();
    }
    void TearDown() override {
        // A probe still running is cancelled and its worker joined before anything is checked, so
        // the checks below see the world after the probe has fully ended.
        take_and_set_cancel(cancel);
        take_and_join_worker(worker);
        // Outcomes the worker handed to the UI thread are delivered here, while the window still
        // exists.
        QCoreApplication::processEvents();
        // Nothing of ours is left in the world or alive in the process.
        for (const auto& tap : vn::world::taps()) EXPECT_NE(tap.owner, getpid()) << "tap " << tap.id;
        for (const auto& r : vn::world::registrations()) EXPECT_NE(r.owner, getpid());
        EXPECT_EQ(vn::standin::liveObjectCount(), liveBefore);
        WorldTest::TearDown();
    }

    // Puts the page where a key has been captured: the combination in the shared cell and the
    // state "occupied", from which locate starts a probe.
    void capture(const QString& name, uint32_t modifiers, uint16_t code) {
        *captured = CapturedCombination{name, modifiers, code};
        window.setCheckState(QStringLiteral("occupied"));
    }
    void locate() { locate_owner_clicked(WindowRef(&window), captured, cancel, worker); }
    bool settled() {
        // Returns false on timeout, so callers ASSERT on it and stop instead of reading a page
        // still in progress.
        return spin_for("the check to leave locating",
                        [&] { return window.checkState() != QStringLiteral("locating"); });
    }
    // Tests wait for this tap before posting events, cancelling or switching it off, so the probe
    // is already observing when they act.
    std::optional<uint32_t> ourTap() {
        for (const auto& tap : vn::world::taps())
            if (tap.owner == getpid()) return tap.id;
        return std::nullopt;
    }

    AppWindow window;
    CapturedCell captured = make_captured_cell();
    CancelCell cancel = make_cancel_cell();
    WorkerCell worker = make_worker_cell();
    long liveBefore = 0;
};

TEST_F(ProbeTest, OneReceiverIsNamedWithItsPath) {
    const pid_t pid = test_support::start_hotkey_program("Tool", {{40, 0x1800}});
    const std::string path = vn::world::programs().front().path;
    capture("K", 0x1800, 40);
    locate();
    // locate returns before the probe finishes, so these checks see the immediate page change.
    EXPECT_EQ(window.checkState(), "locating");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::LocatingApp));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::Cancel));
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.checkState(), "owner-found");
    EXPECT_EQ(window.statusTitle(), shown_text(MessageText::using_it("Tool")));
    // The detail is "PID <pid> · <path>"; ownerPath keeps the same path for revealing it later.
    EXPECT_EQ(window.statusDetail(), QStringLiteral("PID %1 · %2").arg(pid).arg(QString::fromStdString(path)));
    EXPECT_EQ(window.combinationLabel(), "⌃ + ⌥ + K");
    EXPECT_EQ(window.statusNote(), shown_text(Message::HotkeyReceiverMatched));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::CheckAnother));
    EXPECT_EQ(window.ownerPath(), QString::fromStdString(path));
}

// Two programs sharing one combination both receive it: the names are joined with "、" in
// process-id order, the detail has one line per receiver, and ownerPath stays empty because there
// is no single path.
TEST_F(ProbeTest, TwoReceiversAreJoinedInProcessIdOrder) {
    test_support::start_hotkey_program("Alpha", {}, {{40, 0x1800}});
    test_support::start_hotkey_program("Beta", {}, {{40, 0x1800}});
    auto programs = vn::world::programs();
    // Sorted here because the title follows process-id order.
    std::sort(programs.begin(), programs.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
    capture("K", 0x1800, 40);
    locate();
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.checkState(), "owner-found");
    EXPECT_EQ(window.statusTitle(), shown_text(MessageText::using_it(programs[0].name + "、" + programs[1].name)));
    EXPECT_EQ(window.statusDetail().split('\n').size(), 2);
    EXPECT_TRUE(window.ownerPath().isEmpty());
}

// The test process registers the same shared combination itself; the result must still name only
// Tool with a one-line detail, so the probe leaves its own process out.
TEST_F(ProbeTest, OwnRegistrationIsNotAReceiver) {
    test_support::start_hotkey_program("Tool", {}, {{40, 0x1800}});
    EventHotKeyRef own = nullptr;
    ASSERT_EQ(RegisterEventHotKey(40, 0x1800, {FourCC("test"), 1}, GetApplicationEventTarget(), 0, &own), noErr);
    capture("K", 0x1800, 40);
    locate();
    ASSERT_TRUE(settled());
    // Unregistered before the checks so TearDown, which fails on any registration owned by this
    // process, does not see it.
    UnregisterEventHotKey(own);
    EXPECT_EQ(window.statusTitle(), shown_text(MessageText::using_it("Tool")));
    EXPECT_EQ(window.statusDetail().count('\n'), 0);
}

TEST_F(ProbeTest, HotKeyHandOverWithAnotherMarkerIsIgnored) {
    // Another program's hot key is pressed during the probe with a marker that
    // is not this probe's (another sender, or an earlier probe).
    test_support::start_hotkey_program("Other", {{38, 0x1800}});
    capture("K", 0x1800, 40);
    locate();
    ASSERT_TRUE(spin_for("the probe's tap", [&] { return ourTap().has_value(); }));
    // A private source, so the posted key-down carries only the fields set below.
    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStatePrivate);
    CGEventRef down = CGEventCreateKeyboardEvent(source, 38, true);
    CGEventSetFlags(down, CGEventFlags(hotkey_event_flags(0x1800, 38)));
    // A fresh marker, distinct from the probe's as the marker test shows, so this press must not
    // count as an answer to the probe.
    CGEventSetIntegerValueField(down, kCGEventSourceUserData, make_event_marker());
    CGEventPost(kCGHIDEventTap, down);
    CFRelease(down);
    CFRelease(source);
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.checkState(), "error");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::NoReceiverObserved));
}

// With nobody holding the combination, the probe ends only after its observation, at least 900 ms
// after locate.
TEST_F(ProbeTest, NobodyReceivingEndsAfterTheObservation) {
    capture("K", 0x1800, 40);
    const auto start = std::chrono::steady_clock::now();
    locate();
    ASSERT_TRUE(settled());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(window.checkState(), "error");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::NoReceiverObserved));
    EXPECT_EQ(window.statusNote(), shown_text(Message::ShortcutEventsNoMatch));
    EXPECT_EQ(window.statusColor(), QColor("#8B6B16"));
}

// Each setup makes the probe fail before observing, through a held key or a fault set on one call;
// every case must end in "error" with the same title and a detail naming its cause.
TEST_F(ProbeTest, FailuresBeforeTheObservation) {
    struct Case {
        std::string what;
        std::function<void()> setUp;
        QString detail;
    };
    const QString release = shown_text(Message::ReleaseKeysBeforeLocating);
    std::vector<Case> cases = {
        {"target key held", [] { vn::world::holdKey(40); }, release},
        {"tap refused", [] { vn::world::setFault(vn::world::Call::CGEventTapCreate); },
         shown_text(Message::CannotObserveShortcutEvents)},
        {"no run-loop source", [] { vn::world::setFault(vn::world::Call::CFMachPortCreateRunLoopSource); },
         shown_text(Message::CannotCreateObserver)},
        {"no event source", [] { vn::world::setFault(vn::world::Call::CGEventSourceCreate); },
         shown_text(Message::CannotCreateShortcutInput)},
        {"no key-up event", [] { vn::world::setFault(vn::world::Call::CGEventCreateKeyboardEvent, -1, 2); },
         shown_text(Message::CannotCreateShortcutInput)},
    };
    // Both sides of Command, Shift, Option and Control.
    for (uint16_t modifier : {54, 55, 56, 58, 59, 60, 61, 62})
        cases.push_back(
            {"modifier " + std::to_string(modifier) + " held", [modifier] { vn::world::holdKey(modifier); }, release});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears faults and held keys left by the previous case.
        vn::world::reset();
        c.setUp();
        capture("K", 0x1800, 40);
        // Cleared so a detail left by the previous case cannot satisfy this one.
        window.setStatusDetail(QString());
        locate();
        ASSERT_TRUE(settled());
        EXPECT_EQ(window.checkState(), "error");
        EXPECT_EQ(window.statusTitle(), shown_text(Message::LocationDidNotComplete));
        EXPECT_EQ(window.statusDetail(), c.detail);
        EXPECT_EQ(window.statusColor(), QColor("#A33B32"));
    }
}

// A probe that throws still ends the page's "locating", with a failure.
TEST_F(ProbeTest, AProbeThatThrowsEndsInAFailure) {
    // A standard exception, an allocation failure and a non-exception value; run_owner_probe must
    // turn each into the interrupted failure.
    const OwnerProbeBody throwing[] = {
        [](const OwnerProbeJob&) -> OwnerProbeOutcome { throw std::runtime_error("fault"); },
        [](const OwnerProbeJob&) -> OwnerProbeOutcome { throw std::bad_alloc(); },
        [](const OwnerProbeJob&) -> OwnerProbeOutcome { throw 42; },
    };
    for (const OwnerProbeBody probe : throwing) {
        // Set directly, because no locate runs here; the outcome must move the page from this
        // state to "error".
        window.setCheckState(QStringLiteral("locating"));
        OwnerProbeJob job{"K", 0x1800, 40, make_cancel_flag()};
        // The thread is joined first, so settled only has to deliver what the worker handed over.
        std::thread(run_owner_probe, std::move(job), WindowRef(&window), probe).join();
        ASSERT_TRUE(settled());
        EXPECT_EQ(window.checkState(), "error");
        EXPECT_EQ(window.statusDetail(), shown_text(Message::ObservationInterrupted));
        EXPECT_EQ(window.actionLabel(), shown_text(Message::RunAgain));
        EXPECT_TRUE(window.actionEnabled());
    }
}

// Key 57 being held does not block the probe, unlike the modifiers in the failure cases.
TEST_F(ProbeTest, HeldCapsLockDoesNotStopTheProbe) {
    vn::world::holdKey(57);
    test_support::start_hotkey_program("Tool", {{40, 0x1800}});
    capture("K", 0x1800, 40);
    locate();
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.checkState(), "owner-found");
}

// Without accessibility trust, locate starts no worker and creates no cancel flag; the page stays
// "occupied" with the permission texts, one access request is counted and the settings pane is
// opened through the opener.
TEST_F(ProbeTest, UntrustedShowsPermissionTextsAndOpensTheSettings) {
    vn::world::setTrusted(false);
    const int requestsBefore = vn::world::statusJson().value("accessRequests", 0);
    capture("K", 0x1800, 40);
    locate();
    EXPECT_EQ(window.checkState(), "occupied");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::AccessibilityRequired));
    EXPECT_EQ(window.statusDetail(), shown_text(Message::AllowThenLocate));
    EXPECT_EQ(window.statusNote(), shown_text(Message::NothingSentBeforePermission));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::LocateApp));
    EXPECT_EQ(window.statusColor(), QColor("#8B6B16"));
    EXPECT_FALSE(worker->joinable());
    EXPECT_EQ(*cancel, nullptr);
    EXPECT_EQ(vn::world::statusJson().value("accessRequests", 0), requestsBefore + 1);
    EXPECT_EQ(opened(), QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
}

// locate does nothing without a captured combination, leaving "idle", nor while already locating,
// so a second click starts no second worker.
TEST_F(ProbeTest, IgnoredWithoutCombinationOrWhileLocating) {
    locate();
    EXPECT_EQ(window.checkState(), "idle");
    capture("K", 0x1800, 40);
    window.setCheckState(QStringLiteral("locating"));
    locate();
    EXPECT_FALSE(worker->joinable());
}

// Cancel resets the page at once and clears the cell; the worker's later outcome then meets a set
// flag and is dropped.
TEST_F(ProbeTest, CancelResetsAtOnceAndDropsTheLateOutcome) {
    test_support::start_hotkey_program("Tool", {{40, 0x1800}});
    capture("K", 0x1800, 40);
    locate();
    ASSERT_TRUE(spin_for("the probe's tap", [&] { return ourTap().has_value(); }));
    cancel_running_check(WindowRef(&window), cancel);
    EXPECT_EQ(window.checkState(), "idle");
    EXPECT_EQ(*cancel, nullptr);
    // The worker's outcome, whenever it comes, finds the page reset.
    take_and_join_worker(worker);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.checkState(), "idle");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ChooseModifiers));
}

TEST_F(ProbeTest, TapSwitchedOffBySystemInterruptsTheObservation) {
    test_support::start_hotkey_program("Tool", {{40, 0x1800}});
    capture("K", 0x1800, 40);
    locate();
    std::optional<uint32_t> tap;
    ASSERT_TRUE(spin_for("the probe's tap", [&] { return (tap = ourTap()).has_value(); }));
    // Switching the probe's tap off must end in the interrupted failure rather than the
    // no-receiver result.
    vn::world::switchOffTap(*tap);
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.checkState(), "error");
    EXPECT_EQ(window.statusDetail(), shown_text(Message::ObservationInterrupted));
}

// Records the key events posted into the world through a listen-only HID tap
// served by a run loop of its own thread.
TEST_F(ProbeTest, ResultNamesAnUnreadableReceiverByItsProcessId) {
    // Two receivers, one with an empty path: it is named "PID 41" in the title and has nothing
    // after "·" in the detail, and two receivers leave ownerPath empty.
    const OwnerProbeOutcome found{OwnerProbeOutcome::Found{{{"", 41}, {"/opt/Tool.app/Contents/MacOS/Tool", 97}}}};
    window.setCombinationLabel(QStringLiteral("⌘ + A"));
    show_owner_result(found, make_cancel_flag(), WindowRef(&window));
    EXPECT_EQ(window.combinationLabel(), "⌘ + A");
    EXPECT_EQ(window.statusTitle(), shown_text(MessageText::using_it("PID 41、Tool")));
    EXPECT_EQ(window.statusDetail(), "PID 41 · \nPID 97 · /opt/Tool.app/Contents/MacOS/Tool");
    EXPECT_TRUE(window.ownerPath().isEmpty());

    // A set flag drops the outcome: the cancel has already reset the page.
    reset_check_status(window);
    // A set flag means a cancel came first, so the outcome must leave the reset page alone.
    const CancelFlag cancelled = make_cancel_flag();
    cancelled->store(true);
    show_owner_result(found, cancelled, WindowRef(&window));
    EXPECT_EQ(window.checkState(), "idle");
}

// The key-down carries the combination's flags, the key-up carries none, and both share one marker
// holding this process id.
TEST_F(ProbeTest, PostsTheKeyDownWithItsFlagsAndAPlainKeyUpBothMarked) {
    test_support::KeyEventRecorder recorder;
    capture("F5", 0x1200, 96);
    locate();
    ASSERT_TRUE(settled());
    // Both events may arrive after the page has settled, so they are waited for separately.
    test_support::wait_for("the key-down and key-up", [&] { return recorder.events().size() >= 2; });
    // Stopped before reading, so a later event cannot change the count.
    recorder.stop();
    const auto seen = recorder.events();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, kCGEventKeyDown);
    EXPECT_EQ(seen[0].flags, 0x860000u);  // control, shift, secondary fn
    EXPECT_EQ(seen[1].type, kCGEventKeyUp);
    EXPECT_EQ(seen[1].flags, 0u);
    EXPECT_EQ(seen[0].marker, seen[1].marker);
    EXPECT_EQ(uint64_t(seen[0].marker) >> 32, uint64_t(getpid()));
}

}  // namespace
}  // namespace vn
