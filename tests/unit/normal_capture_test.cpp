// The normal check: key names, the key monitor as a scripted stream of key
// events against a real AppWindow, and the verdicts against a fresh world.
#include <unistd.h>

#include "platform/macos.h"
#include "src/macos/capture.h"
#include "src/pages/capture_page.h"
#include "tests/support/message_texts.h"
#include "tests/support/opener_world.h"

namespace vn {
namespace {

using test_support::shown_text;

TEST(TargetKeyName, NamesKeysByCodeThenByCharacters) {
    struct Case {
        uint16_t code;
        QString characters;
        QString name;
    };
    const Case cases[] = {
        {122, QString(QChar(0xF704)), "F1"},
        {90, {}, "F20"},
        {64, {}, "F17"},
        {36, "\r", "Return"},
        {53, QString(QChar(0x1B)), "Esc"},
        {117, QString(QChar(0xF728)), "Forward Delete"},
        {123, QString(QChar(0xF702)), "←"},
        {126, {}, "↑"},
        {76, "\x03", "Num Enter"},
        {71, {}, "Clear"},
        {89, "7", "Num 7"},
        {91, "8", "Num 8"},
        {92, "9", "Num 9"},
        {0, "a", "A"},
        {1, "ß", "SS"},
        {18, "1", "1"},
        {24, "=", "="},
        {10, "\n", "Key 0x0A"},
        {10, {}, "Key 0x0A"},
        {114, QString(QChar(0xF746)), "Key 0x72"},
        {50, QString(QChar(0x85)), "Key 0x32"},
        {50, "a" + QString(QChar(0x7F)), "Key 0x32"},
    };
    for (const Case& c : cases) EXPECT_EQ(target_key_name(c.code, c.characters), c.name) << "code " << c.code;
}

constexpr uint64_t kFn = kCGEventFlagMaskSecondaryFn;
constexpr uint64_t kCmd = kCGEventFlagMaskCommand;

class CaptureTest : public test_support::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        monitor.window = WindowRef(&window);
        monitor.captured = captured;
    }

    void startCheck(bool control, bool option, bool shift, bool command) {
        start_normal_check(WindowRef(&window), captured, control, option, shift, command);
    }

    // Feeds one key event to the monitor; true when it reaches the window.
    bool feed(bool keyUp, uint16_t code, uint64_t flags = 0, bool repeat = false,
              const QString& characters = QStringLiteral("k")) {
        return handle_capture_key_event(monitor, {characters.toStdU16String(), flags, code, keyUp, repeat});
    }
    bool down(uint16_t code, uint64_t flags = 0, const QString& characters = QStringLiteral("k")) {
        return feed(false, code, flags, false, characters);
    }
    bool repeat(uint16_t code) { return feed(false, code, 0, true); }
    bool up(uint16_t code) { return feed(true, code); }

    // A whole key press while waiting: down then up, both taken by the check.
    void press(uint16_t code, const QString& characters = QStringLiteral("k")) {
        EXPECT_FALSE(down(code, 0, characters));
        EXPECT_FALSE(up(code));
    }

    bool ourRegistrations() {
        for (const auto& r : vn::world::registrations())
            if (r.owner == getpid()) return true;
        return false;
    }

    AppWindow window;
    CapturedCell captured = make_captured_cell();
    CaptureMonitorState monitor;
};

TEST_F(CaptureTest, StartShowsWaitingBadgeAndForgetsThePreviousCombination) {
    *captured = CapturedCombination{"K", 0x1800, 40};
    window.setCombinationReady(true);
    window.setAppPanelOpen(true);
    startCheck(true, false, false, true);
    EXPECT_EQ(window.checkState(), "waiting-key");
    EXPECT_EQ(window.combinationLabel(), "⌃ + ⌘ + …");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::PressOneTargetKey));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::Cancel));
    EXPECT_FALSE(captured->has_value());
    EXPECT_FALSE(window.combinationReady());
    EXPECT_FALSE(window.appPanelOpen());

    startCheck(false, false, false, false);
    EXPECT_EQ(window.combinationLabel(), shown_text(Message::PressAKey));
}

TEST_F(CaptureTest, HeldModifierIsSwallowedWithItsKeyUpAndGivesNoVerdict) {
    window.setCommandSelected(true);
    startCheck(false, false, false, true);
    EXPECT_FALSE(down(0, kCmd, "a"));
    EXPECT_EQ(window.checkState(), "waiting-key");
    EXPECT_FALSE(up(0));
    EXPECT_EQ(window.checkState(), "waiting-key");

    // The same key alone gives the verdict for the ticked modifiers; its key-up
    // never reaches the window.
    EXPECT_FALSE(down(0, 0, "a"));
    EXPECT_EQ(window.checkState(), "available");
    EXPECT_EQ(window.combinationLabel(), "⌘ + A");
    EXPECT_FALSE(up(0));
    // Outside the waiting state keys reach the window again, down and up.
    EXPECT_TRUE(down(0, 0, "a"));
    EXPECT_TRUE(up(0));
}

TEST_F(CaptureTest, FunctionFlagAcceptsOnlyFunctionKeys) {
    startCheck(false, false, false, false);
    EXPECT_FALSE(down(123, kFn, QString(QChar(0xF702))));  // Left Arrow
    EXPECT_EQ(window.checkState(), "waiting-key");
    EXPECT_FALSE(up(123));
    EXPECT_FALSE(down(96, kFn, QString(QChar(0xF708))));  // F5
    EXPECT_EQ(window.checkState(), "available");
    EXPECT_EQ(window.combinationLabel(), "F5");
    EXPECT_EQ(*captured, (CapturedCombination{"F5", 0, 96}));
    EXPECT_FALSE(up(96));
}

TEST_F(CaptureTest, KeyHeldBeforeTheCheckGivesAVerdictOnlyWhenPressedAgain) {
    EXPECT_TRUE(down(40));  // idle: reaches the window
    startCheck(false, false, false, false);
    EXPECT_FALSE(repeat(40));
    EXPECT_FALSE(repeat(40));
    EXPECT_EQ(window.checkState(), "waiting-key");
    EXPECT_FALSE(up(40));
    EXPECT_FALSE(down(40));
    EXPECT_EQ(window.checkState(), "available");
    EXPECT_FALSE(repeat(40));
    EXPECT_FALSE(up(40));
    EXPECT_TRUE(up(40));  // a second key-up is not the check's
}

// Space on the focused start button opens the wait as it goes down; a
// screen reader's bridge may hand that press on once more, unmarked.
TEST_F(CaptureTest, ThePressThatOpenedTheWaitIsNotItsKeyWhenDeliveredAgain) {
    window.setControlSelected(true);
    window.setOptionSelected(true);
    EXPECT_TRUE(down(49, 0, " "));  // to the button, which starts the check
    startCheck(true, true, false, false);
    EXPECT_FALSE(down(49, 0, " "));
    EXPECT_EQ(window.checkState(), "waiting-key") << "the verdict was " << window.combinationLabel().toStdString();
    EXPECT_FALSE(up(49));
    EXPECT_TRUE(up(49)) << "the key-up of a press the check took once is the check's only once";

    // Once released, the same key is a fresh press and the key of the wait.
    press(49, " ");
    EXPECT_EQ(window.combinationLabel(), "⌃ + ⌥ + Space");

    // Released while another application had the keyboard: the key-up never
    // came, and the next press of the key is fresh.
    EXPECT_TRUE(down(40));
    forget_keys_down(monitor);
    startCheck(true, true, false, false);
    press(40);
    EXPECT_EQ(window.combinationLabel(), "⌃ + ⌥ + K");
}

TEST_F(CaptureTest, KeysOutsideTheWaitingStatePass) {
    EXPECT_TRUE(down(40));
    EXPECT_TRUE(repeat(40));
    EXPECT_TRUE(up(40));
    EXPECT_EQ(window.checkState(), "idle");
}

TEST_F(CaptureTest, EnabledSystemShortcutIsReservedWithoutRegistering) {
    // A registration attempt would fail loudly; the reserved verdict proves none was made.
    vn::world::setFault(vn::world::Call::RegisterEventHotKey, -9868);
    window.setCommandSelected(true);
    startCheck(false, false, false, true);
    press(49, " ");  // ⌘Space, enabled in a fresh world
    EXPECT_EQ(window.checkState(), "reserved");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ShortcutInSystemSettings));
    EXPECT_EQ(window.statusNote(), shown_text(Message::SystemShortcutNotRegistered));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::LocateApp));
    EXPECT_EQ(window.statusColor(), QColor("#8B6B16"));
    EXPECT_EQ(window.combinationLabel(), "⌘ + Space");
    EXPECT_TRUE(window.combinationReady());

    // Disabled in the settings, the same shortcut no longer counts.
    vn::world::addShortcut({49, 0x100, false, false});
    vn::world::clearFaults();
    startCheck(false, false, false, true);
    press(49, " ");
    EXPECT_EQ(window.checkState(), "available");
    EXPECT_FALSE(ourRegistrations());
}

TEST_F(CaptureTest, CombinationHeldExclusivelyElsewhereIsOccupied) {
    test_support::start_hotkey_program("Holder", {{40, 0x1800}});
    window.setControlSelected(true);
    window.setOptionSelected(true);
    startCheck(true, true, false, false);
    press(40);
    EXPECT_EQ(window.checkState(), "occupied");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::RegistrationConflictFound));
    EXPECT_EQ(window.statusNote(), shown_text(MessageText::runtime_probe_error(-9878)));
    EXPECT_EQ(window.combinationLabel(), "⌃ + ⌥ + K");
    EXPECT_EQ(*captured, (CapturedCombination{"K", 0x1800, 40}));
    EXPECT_TRUE(window.combinationReady());
}

TEST_F(CaptureTest, FreeCombinationIsAvailableAndReleased) {
    window.setControlSelected(true);
    window.setOptionSelected(true);
    startCheck(true, true, false, false);
    press(40);
    EXPECT_EQ(window.checkState(), "available");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::TemporaryRegistrationSucceeded));
    EXPECT_EQ(window.statusNote(), shown_text(Message::RegistrationCheckNote));
    EXPECT_EQ(window.statusColor(), QColor("#007A7E"));
    EXPECT_EQ(*captured, (CapturedCombination{"K", 0x1800, 40}));
    EXPECT_TRUE(window.combinationReady());
    EXPECT_FALSE(ourRegistrations());
}

TEST_F(CaptureTest, FailuresEndInErrorWithTheirStatus) {
    const QString unreadable = shown_text(Message::CannotReadSystemShortcuts);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        QString detail;
        QString note;
    };
    const Case cases[] = {
        {"malformed entry before a matching one",
         [] {
             vn::world::addShortcut({40, 0x1800, true, true});
             vn::world::addShortcut({40, 0x1000, true, false});
         },
         unreadable, shown_text(MessageText::macos_system_error(-50))},
        {"table not an array", [] { vn::world::setShortcutTableShape(vn::world::ShortcutTableShape::notArray); },
         unreadable, shown_text(MessageText::macos_system_error(-50))},
        {"table missing", [] { vn::world::setShortcutTableShape(vn::world::ShortcutTableShape::missing); }, unreadable,
         shown_text(MessageText::macos_system_error(-50))},
        {"table read fails", [] { vn::world::setFault(vn::world::Call::CopySymbolicHotKeys, -9868); }, unreadable,
         shown_text(MessageText::macos_system_error(-9868))},
        {"dictionary key cannot be made", [] { vn::world::setFault(vn::world::Call::CFStringCreateWithCString, 0, 1); },
         unreadable, shown_text(MessageText::macos_system_error(-50))},
        {"registration refused", [] { vn::world::setFault(vn::world::Call::RegisterEventHotKey, -9868); },
         shown_text(Message::RegistrationRejected), shown_text(MessageText::macos_system_error(-9868))},
        {"release fails once", [] { vn::world::setFault(vn::world::Call::UnregisterEventHotKey, -9879, 1); },
         shown_text(Message::CannotReleaseTestHotkey), shown_text(MessageText::macos_system_error(-9879))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vn::world::reset();
        c.setUp();
        *captured = CapturedCombination{"X", 0, 7};
        startCheck(true, false, false, false);
        window.setControlSelected(true);
        press(40);
        EXPECT_EQ(window.checkState(), "error");
        EXPECT_EQ(window.statusTitle(), shown_text(Message::CheckDidNotComplete));
        EXPECT_EQ(window.statusDetail(), c.detail);
        EXPECT_EQ(window.statusNote(), c.note);
        EXPECT_EQ(window.actionLabel(), shown_text(Message::RunAgain));
        EXPECT_EQ(window.statusColor(), QColor("#A33B32"));
        EXPECT_FALSE(captured->has_value());
        EXPECT_FALSE(window.combinationReady());
        // A failing release is retried, so nothing of ours stays registered.
        vn::world::clearFaults();
        EXPECT_FALSE(ourRegistrations());
    }
}

TEST_F(CaptureTest, LookupReleasesWhatItTook) {
    const long before = vn::standin::liveObjectCount();
    vn::world::addShortcut({40, 0x1800, true, true});
    EXPECT_EQ(check_combination(40, 0x1800).kind, CaptureOutcome::Kind::Failed);
    vn::world::reset();
    EXPECT_EQ(check_combination(49, 0x100).kind, CaptureOutcome::Kind::Reserved);
    EXPECT_EQ(check_combination(40, 0x1800).kind, CaptureOutcome::Kind::Available);
    EXPECT_EQ(vn::standin::liveObjectCount(), before);
}

}  // namespace
}  // namespace vn
