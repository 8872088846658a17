// The decisions that differ by system, each asked for a Mac and for Linux:
// a build runs only its own system's answers, so both are held here.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QKeyEvent>

#include <cerrno>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/key_event.h"
#include "platform/system_rules.h"

namespace vn::platform {

void PrintTo(System system, std::ostream* out) { *out << (system == System::Mac ? "Mac" : "Linux"); }

void PrintTo(WindowDisplay display, std::ostream* out) {
    switch (display) {
    case WindowDisplay::None: *out << "None"; break;
    case WindowDisplay::X: *out << "X"; break;
    case WindowDisplay::Other: *out << "Other"; break;
    }
}

namespace {

// Qt's Cocoa platform needs no variable: a start from Finder, the Dock or
// `open` sets none of them, and XQuartz's DISPLAY is not where the window
// goes. On Linux the toolkit needs an X display or another platform, and the
// start refuses before the toolkit when there is none.
TEST(PlatformRules, WindowDisplay) {
    const struct {
        System system;
        const char* what;
        DisplaySettings settings;
        WindowDisplay expected;
    } rows[] = {
        {System::Mac, "started from Finder: nothing set", {}, WindowDisplay::Other},
        {System::Mac, "XQuartz's DISPLAY", {.display = ":0"}, WindowDisplay::Other},
        {System::Mac, "a platform the user chose", {.qpaPlatform = "offscreen"}, WindowDisplay::Other},
        {System::Linux, "nothing set", {}, WindowDisplay::None},
        {System::Linux, "empty values count as unset", {.display = "", .qpaPlatform = ""}, WindowDisplay::None},
        {System::Linux, "DISPLAY", {.display = ":7777"}, WindowDisplay::X},
        {System::Linux,
         "DISPLAY with the X platform named",
         {.display = ":7777", .qpaPlatform = "xcb"},
         WindowDisplay::X},
        {System::Linux, "Wayland", {.display = ":7777", .waylandDisplay = "wayland-0"}, WindowDisplay::Other},
        {System::Linux, "another platform", {.qpaPlatform = "offscreen"}, WindowDisplay::Other},
        {System::Linux, "-platform on the command line", {.platformArgument = true}, WindowDisplay::Other},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.system) + ": " + row.what);
        EXPECT_EQ(window_display(row.system, row.settings), row.expected);
    }
}

// On a Mac a key is its virtual key code, and code 0 is a position
// (kVK_ANSI_A) whatever letter the layout puts there; only a key event a
// program made itself, not from a system event, carries no code. On Linux
// the stand-in maps the X11 scan code.
TEST(PlatformRules, KeyIdentity) {
    constexpr quint32 kCocoaScanCode = 1;  // every key's, on a Mac
    const struct {
        System system;
        const char* what;
        int key;
        quint32 scanCode;
        quint32 virtualKey;
        bool spontaneous;
        std::optional<uint16_t> scanCodeKey;
        std::optional<uint16_t> expected;
    } rows[] = {
        {System::Mac, "the A position typing Q on AZERTY", Qt::Key_Q, kCocoaScanCode, 0, true, {}, 0},
        {System::Mac, "the A position typing a Cyrillic letter", 0x0424, kCocoaScanCode, 0, true, {}, 0},
        {System::Mac, "A on a US layout", Qt::Key_A, kCocoaScanCode, 0, true, {}, 0},
        {System::Mac, "S", Qt::Key_S, kCocoaScanCode, 1, true, {}, 1},
        {System::Mac, "Command from flags changed", Qt::Key_Control, kCocoaScanCode, 55, true, {}, 55},
        {System::Mac, "an A a program made itself", Qt::Key_A, 0, 0, false, {}, std::nullopt},
        {System::Linux, "A on X11", Qt::Key_A, 38, 0x61, true, 0, 0},
        {System::Linux, "a key a Mac keyboard lacks", Qt::Key_unknown, 200, 0, true, std::nullopt, std::nullopt},
        {System::Linux, "an A a program made itself", Qt::Key_A, 0, 0, false, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.system) + ": " + row.what);
        QKeyEvent event(QEvent::KeyPress, row.key, Qt::NoModifier, row.scanCode, row.virtualKey, 0);
        if (row.spontaneous) QSpontaneKeyEvent::setSpontaneous(&event);
        EXPECT_EQ(key_code_on(row.system, event, row.scanCodeKey), row.expected);
    }
}

// The sequence test posts modifiers as flags-changed events, from which the
// toolkit makes key presses and releases: their source is read from them too.
TEST(PlatformRules, AppKitEventsThatMakeKeyEvents) {
    constexpr uint64_t kLeftMouseDown = 1, kSystemDefined = 14;
    const struct {
        const char* what;
        uint64_t type;
        bool expected;
    } rows[] = {
        {"key down", kAppKitKeyDown, true},
        {"key up", kAppKitKeyUp, true},
        {"flags changed: a modifier's press or release", kAppKitFlagsChanged, true},
        {"a mouse press", kLeftMouseDown, false},
        {"a system-defined event (media keys)", kSystemDefined, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(appkit_event_makes_key_events(row.type), row.expected);
    }
}

// xnu makes an exiting parent unfindable before it hands its children to
// another parent: the watch is refused (ESRCH) while the parent id is still
// the parent's.
TEST(PlatformRules, ParentEnded) {
    constexpr pid_t kParent = 4242, kAdopter = 1;
    const struct {
        System system;
        const char* what;
        int watchError;
        pid_t now;
        bool expected;
    } rows[] = {
        {System::Mac, "the watch began", 0, kParent, false},
        {System::Mac, "the parent was gone before the watch", 0, kAdopter, true},
        {System::Mac, "the parent's exit is under way", ESRCH, kParent, true},
        {System::Mac, "no queue to watch with", EMFILE, kParent, false},
        {System::Linux, "the watch began", 0, kParent, false},
        {System::Linux, "the parent was gone before the watch", 0, kAdopter, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.system) + ": " + row.what);
        EXPECT_EQ(parent_ended(row.watchError, kParent, row.now), row.expected);
    }
}

}  // namespace
}  // namespace vn::platform
