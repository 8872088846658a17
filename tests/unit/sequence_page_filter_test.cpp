// The sequence page on the UI thread: the window-event filter while picking a
// key and while a run sends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QKeyEvent>
#include <fstream>

#include "native/marked_events.h"
#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "src/pages/sequence_key_filter.h"
#include "src/pages/sequence_page.h"
#include "tests/support/message_texts.h"
#include "tests/support/plan_steps.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sequence_page_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_world.h"

namespace vn {
namespace {

using test_support::shown_text;

using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

using test_support::FakeRun;
using test_support::SequencePage;

// X11 scan codes (evdev + 8) of a few keys.
constexpr quint32 kScanA = 38, kScanEsc = 9, kScanB = 56;

QKeyEvent key(QEvent::Type type, quint32 scan, bool repeat = false) {
    return QKeyEvent(type, 0, Qt::NoModifier, scan, 0, 0, QString(), repeat);
}

// Each event at a later time than the one before, unless told to share the last one.
void stamp(QInputEvent& event, bool sameTime) {
    static quint64 time = 0;
    event.setTimestamp(sameTime ? time : ++time);
}

TEST_F(SequencePage, WindowEventFilter) {
    std::vector<int> picked;
    window_.install(&AppWindow::pickerKeyPressed, [&](int code) {
        picked.push_back(code);
        pick_step_key(window_, controller_, code);
    });
    KeyPickFilter filter(&window_);
    auto press = [&](quint32 scan, bool repeat = false, bool sameTime = false) {
        auto e = key(QEvent::KeyPress, scan, repeat);
        stamp(e, sameTime);
        return filter.filter_test_window_event(&e);
    };
    auto release = [&](quint32 scan, bool repeat = false) {
        auto e = key(QEvent::KeyRelease, scan, repeat);
        stamp(e, false);
        return filter.filter_test_window_event(&e);
    };

    // Not picking, nothing consumed: everything passes.
    EXPECT_FALSE(press(kScanA));
    EXPECT_FALSE(release(kScanA));

    // Space on Pick key opens picking as it goes down; a screen reader's
    // bridge may hand that press on once more, unmarked: it picks nothing.
    EXPECT_FALSE(press(kScanB));
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanB));
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(window_.get_picking_key());
    EXPECT_FALSE(release(kScanB));
    window_.setPickingKey(false);

    // A key held before picking began does not pick when it repeats.
    EXPECT_FALSE(press(kScanB));
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanB, true));
    EXPECT_TRUE(picked.empty());
    EXPECT_FALSE(release(kScanB)) << "its press was never taken";

    // A fresh A picks code 0; its repeats and release are stopped.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA));
    EXPECT_EQ(picked, std::vector<int>{0});
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(press(kScanA, true));
    EXPECT_TRUE(release(kScanA));
    EXPECT_FALSE(press(kScanA)) << "with picking over, A reaches the toolkit again";
    EXPECT_FALSE(release(kScanA));

    // Held while picking under X11, whose repeats come as release/press pairs
    // marked as repeats: every repeat and the real release stay hidden.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA));
    EXPECT_EQ(picked.back(), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(release(kScanA, true)) << "repeat " << i;
        EXPECT_TRUE(press(kScanA, true)) << "repeat " << i;
    }
    EXPECT_TRUE(release(kScanA));
    EXPECT_FALSE(press(kScanA));
    EXPECT_FALSE(release(kScanA));

    // A press at the very time of the taken key's release is a fresh press
    // unless marked as a repeat: a screen reader's bridge re-sends every key
    // event with one and the same time.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA));
    EXPECT_TRUE(release(kScanA));
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA, false, true));
    EXPECT_EQ(picked.size(), 4u) << "the second A picked nothing";
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(release(kScanA));
    EXPECT_FALSE(press(kScanA));
    EXPECT_FALSE(release(kScanA));

    // Already down when picking began, repeating the X11 way: its repeats never
    // pick, and the next fresh key does.
    EXPECT_FALSE(press(kScanB));
    EXPECT_FALSE(release(kScanB, true));
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanB, true));
    EXPECT_FALSE(release(kScanB, true));
    EXPECT_TRUE(press(kScanB, true));
    EXPECT_EQ(picked.back(), 0) << "B's repeats picked nothing";
    EXPECT_TRUE(window_.get_picking_key());
    EXPECT_FALSE(release(kScanB));
    EXPECT_TRUE(press(kScanA));
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(release(kScanA));

    // Esc is picked like any key; a key without a macOS code is not listed.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(0));
    EXPECT_TRUE(window_.keyNotListed());
    EXPECT_TRUE(window_.get_picking_key());
    EXPECT_TRUE(press(kScanEsc));
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(picked.back(), 53);

    // Losing focus ends picking and forgets both key sets.
    window_.setPickingKey(true);
    EXPECT_TRUE(press(kScanA, true));  // a repeat: consumed, not picked
    QFocusEvent out(QEvent::FocusOut);
    EXPECT_FALSE(filter.filter_test_window_event(&out));
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_FALSE(release(kScanA));

    // Any event re-checks the guard.
    const std::function<void(AppWindow&)> breakers[] = {
        [](AppWindow& w) { w.setSequenceTab(1); }, [](AppWindow& w) { w.setGuideOpen(true); },
        [](AppWindow& w) { w.setStepActionIndex(int(StepAction::Wait)); },
        [](AppWindow& w) { w.setProfessionalMode(false); }, [](AppWindow& w) { w.setCheckState("sequence-testing"); }};
    for (const auto& breaker : breakers) {
        AppWindow w;
        w.setProfessionalMode(true);
        w.setPickingKey(true);
        breaker(w);
        KeyPickFilter f(&w);
        QEvent move(QEvent::MouseMove);
        EXPECT_FALSE(f.filter_test_window_event(&move));
        EXPECT_FALSE(w.get_picking_key());
    }
}

// Key events as Qt's Cocoa platform makes them: one scan code for every key,
// the key told by the virtual key code the platform seam reads.
TEST_F(SequencePage, KeysToldApartByTheirVirtualKeyCode) {
    constexpr quint32 kOneScanCode = 1;
    constexpr uint16_t kCodeA = 0, kCodeS = 1, kCodeD = 2;
    std::vector<int> picked;
    window_.install(&AppWindow::pickerKeyPressed, [&](int code) { picked.push_back(code); });
    KeyPickFilter filter(&window_);
    const auto feed = [&](QEvent::Type type, uint16_t code, int64_t mark = 0) {
        const QKeyEvent e(type, 0, Qt::NoModifier, kOneScanCode, code, 0);
        return filter.filter_key(e, {mark, code});
    };
    const int64_t posted = make_event_marker();
    const struct {
        const char* what;
        QEvent::Type type;
        uint16_t code;
        int64_t mark;
        bool picking;  // set before the event
        bool stopped;
        std::vector<int> picked;
    } steps[] = {
        {"S held before picking", QEvent::KeyPress, kCodeS, 0, false, false, {}},
        {"a fresh A picks while S is held", QEvent::KeyPress, kCodeA, 0, true, true, {kCodeA}},
        {"S's release was never taken", QEvent::KeyRelease, kCodeS, 0, false, false, {kCodeA}},
        {"a key posted by this program", QEvent::KeyPress, kCodeD, posted, true, true, {kCodeA}},
        {"its release", QEvent::KeyRelease, kCodeD, posted, false, true, {kCodeA}},
        {"D typed picks: the posted D never counted as held",
         QEvent::KeyPress,
         kCodeD,
         0,
         true,
         true,
         {kCodeA, kCodeD}},
        {"A's release is taken", QEvent::KeyRelease, kCodeA, 0, false, true, {kCodeA, kCodeD}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.picking) window_.setPickingKey(true);
        EXPECT_EQ(feed(step.type, step.code, step.mark), step.stopped);
        EXPECT_EQ(picked, step.picked);
    }
}

// AppKit sends no release of a key let go while Command is down: on a Mac,
// Command's own release ends what was held under it, so neither a key that
// went down with a Command shortcut nor one picked under Command stays held.
// Linux's Super keys deliver every release, and the rule stays as it was.
TEST_F(SequencePage, CommandsReleaseEndsTheKeysHeldUnderIt) {
    constexpr uint16_t kCodeC = 8, kCommand = 55;
    const struct {
        const char* what;
        QEvent::Type type;
        uint16_t code;
        bool picking;  // set before the event
        bool stoppedOnMac;
        bool stoppedOnLinux;
    } steps[] = {
        {"Command goes down", QEvent::KeyPress, kCommand, false, false, false},
        {"C with it, its release never heard", QEvent::KeyPress, kCodeC, false, false, false},
        {"Command goes up", QEvent::KeyRelease, kCommand, false, false, false},
        {"C picks: a fresh press", QEvent::KeyPress, kCodeC, true, true, true},
        {"C let go", QEvent::KeyRelease, kCodeC, false, true, false},
        {"Command goes down again", QEvent::KeyPress, kCommand, false, false, false},
        {"C picked under it, its release never heard", QEvent::KeyPress, kCodeC, true, true, true},
        {"Command goes up again", QEvent::KeyRelease, kCommand, false, false, false},
        {"C reaches the toolkit: nothing is left taken", QEvent::KeyPress, kCodeC, false, false, true},
    };
    const struct {
        platform::System system;
        std::vector<int> picked;
    } rows[] = {
        {platform::System::Mac, {kCodeC, kCodeC}},
        {platform::System::Linux, {kCodeC}},  // the first C was still held: a repeat
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.system == platform::System::Mac ? "Mac" : "Linux");
        AppWindow window;
        std::vector<int> picked;
        window.install(&AppWindow::pickerKeyPressed, [&](int code) { picked.push_back(code); });
        KeyPickFilter filter(&window, nullptr, row.system);
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            window.setPickingKey(step.picking);
            const QKeyEvent e(step.type, 0, Qt::NoModifier, 1, step.code, 0);
            EXPECT_EQ(filter.filter_key(e, {0, step.code}),
                      row.system == platform::System::Mac ? step.stoppedOnMac : step.stoppedOnLinux);
        }
        EXPECT_EQ(picked, row.picked);
    }
}

// While VoiceOver runs, its modifiers are its own: a press of one is never
// the picked key; anything else picks as before. The platform's own answer
// (here the stand-in's setting, unset) leaves picking as it always was.
TEST_F(SequencePage, PickKeyLeavesVoiceOverItsModifiers) {
    constexpr quint32 kScanControl = 37;  // X11's Control_L
    constexpr uint16_t kCodeControl = 59, kCodeOption = 58, kCodeA = 0;
    const struct {
        const char* what;
        bool platformRead;  // through the window filter, VoiceOver as the platform tells
        bool voiceOver;
        uint16_t code;
        bool picked;
    } rows[] = {
        {"Ctrl while VoiceOver runs", false, true, kCodeControl, false},
        {"Option while VoiceOver runs", false, true, kCodeOption, false},
        {"A while VoiceOver runs", false, true, kCodeA, true},
        {"Ctrl without VoiceOver", false, false, kCodeControl, true},
        {"Ctrl on this platform", true, false, kCodeControl, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<int> picked;
        window_.install(&AppWindow::pickerKeyPressed, [&](int code) { picked.push_back(code); });
        KeyPickFilter filter(&window_);
        window_.setPickingKey(true);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, kScanControl, row.code, 0);
        const bool stopped = row.platformRead ? filter.filter_test_window_event(&press)
                                              : filter.filter_key(press, {0, row.code, row.voiceOver});
        EXPECT_EQ(picked, row.picked ? std::vector<int>{row.code} : std::vector<int>{});
        EXPECT_EQ(stopped, row.picked);
    }
}

}  // namespace
}  // namespace vn
