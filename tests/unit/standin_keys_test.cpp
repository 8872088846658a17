// The key conversion (X11 scan code -> macOS virtual key code) and the
// application's local key monitor with AppKit-style key events.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include "standin/keymap.h"
#include "standin/macos.h"
#include "tests/support/qt_printers.h"

namespace {

using vn::standin::macKeyCodeFromScanCode;

// Tests key handling in two parts. macKeyCodeFromScanCode turns an X11 scan code into a macOS
// virtual key code. The KeyMonitor fixture installs a local NSEvent monitor whose handler records
// each event and then either swallows it or passes it on. Qt key events are sent straight to a
// RecordingWindow through QCoreApplication::sendEvent, so any key the monitor lets through shows
// up in the window's lists. The cases check codes, modifier flags, characters and repeat flags,
// that swallowed keys never reach the window, and that a press of a key already down counts as a
// repeat. They also check that an application filter can keep keys from the monitor, and that a
// monitor needs the application thread.
TEST(ScanCodes, EveryPcKeyOfTheKeyTableMapsToItsMacCode) {
    // X11 scan code = evdev code + 8.
    struct Case {
        const char* key;
        uint32_t evdev;
        uint16_t mac;
    };
    const Case cases[] = {
        {"A", 30, 0},          {"S", 31, 1},        {"K", 37, 40},         {"Z", 44, 6},         {"Q", 16, 12},
        {"1", 2, 18},          {"5", 6, 23},        {"6", 7, 22},          {"0", 11, 29},        {"F1", 59, 122},
        {"F5", 63, 96},        {"F10", 68, 109},    {"F11", 87, 103},      {"F12", 88, 111},     {"F13", 183, 105},
        {"F16", 186, 106},     {"F17", 187, 64},    {"F20", 190, 90},      {"Esc", 1, 53},       {"Return", 28, 36},
        {"Tab", 15, 48},       {"Space", 57, 49},   {"Backspace", 14, 51}, {"Delete", 111, 117}, {"Insert", 110, 114},
        {"Home", 102, 115},    {"End", 107, 119},   {"PgUp", 104, 116},    {"PgDn", 109, 121},   {"Left", 105, 123},
        {"Right", 106, 124},   {"Down", 108, 125},  {"Up", 103, 126},      {"LCtrl", 29, 59},    {"RCtrl", 97, 62},
        {"LShift", 42, 56},    {"RShift", 54, 60},  {"LAlt", 56, 58},      {"RAlt", 100, 61},    {"LSuper", 125, 55},
        {"RSuper", 126, 54},   {"Caps", 58, 57},    {";", 39, 41},         {"=", 13, 24},        {",", 51, 43},
        {"-", 12, 27},         {".", 52, 47},       {"/", 53, 44},         {"`", 41, 50},        {"[", 26, 33},
        {"\\", 43, 42},        {"]", 27, 30},       {"'", 40, 39},         {"ISO", 86, 10},      {"NumLock", 69, 71},
        {"KPEnter", 96, 76},   {"KP.", 83, 65},     {"KP*", 55, 67},       {"KP+", 78, 69},      {"KP/", 98, 75},
        {"KP-", 74, 78},       {"KP=", 117, 81},    {"KP0", 82, 82},       {"KP1", 79, 83},      {"KP7", 71, 89},
        {"KP8", 72, 91},       {"KP9", 73, 92},     {"Yen", 124, 93},      {"Ro", 89, 94},       {"KPJPComma", 95, 95},
        {"Muhenkan", 94, 102}, {"Henkan", 92, 104},
    };
    // The key's name goes into the failure message, so a mismatch says which key it was.
    for (const auto& c : cases) EXPECT_EQ(macKeyCodeFromScanCode(c.evdev + 8), c.mac) << c.key;
    EXPECT_EQ(macKeyCodeFromScanCode(0), std::nullopt);  // Qt's synthetic events
    // A code past the keys of the table maps to nothing.
    EXPECT_EQ(macKeyCodeFromScanCode(8 + 240), std::nullopt);
}

// Records the native scan code of each key event that reaches it; events the monitor swallows
// never call these handlers.
class RecordingWindow : public QWindow {
public:
    std::vector<int> pressed, released;

protected:
    void keyPressEvent(QKeyEvent* e) override { pressed.push_back(int(e->nativeScanCode())); }
    void keyReleaseEvent(QKeyEvent* e) override { released.push_back(int(e->nativeScanCode())); }
};

// A copy of what the handler saw in one NSEvent, taken inside the handler so it can be checked
// after the event is gone.
struct Observed {
    NSEventType type;
    unsigned short code;
    NSEventModifierFlags flags;
    bool repeat;
    QString chars;
};

class KeyMonitor : public ::testing::Test {
protected:
    // argc and argv are static because QGuiApplication keeps a reference to argc, which must
    // outlive it. The application is made once and reused by every test.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "standin_keys_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
    void SetUp() override {
        // Each test starts with its own newly installed monitor.
        monitor = install();
        ASSERT_NE(monitor, nullptr);
    }
    NSEventMonitorRef install() {
        // The mask limits the monitor to key-down and key-up. The handler's return decides the
        // event's fate: nullptr swallows it, and returning e passes it on to the window.
        return NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMaskKeyDown | NSEventMaskKeyUp, [this](NSEvent* e) {
            seen.push_back({e->type(), e->keyCode(), e->modifierFlags(), e->isARepeat(),
                            QString::fromStdU16String(e->charactersIgnoringModifiers())});
            return swallow ? nullptr : e;
        });
    }
    void TearDown() override {
        // The monitor is removed before its reference is released.
        NSEvent::removeMonitor(monitor);
        CFRelease(monitor);
        EXPECT_EQ(vn::standin::liveObjectCount(), 0);
    }
    // Sends a key event as the windowing layer does (X state before the key).
    bool send(QEvent::Type type, uint32_t evdev, quint32 xState, bool repeat = false, Qt::Key key = Qt::Key_unknown,
              const QString& text = {}, quint64 stamp = 1) {
        // Only Shift (0x1) and Control (0x4) become Qt modifiers here; other bits travel only in
        // the native modifiers passed as xState.
        Qt::KeyboardModifiers mods;
        if (xState & 0x1) mods |= Qt::ShiftModifier;
        if (xState & 0x4) mods |= Qt::ControlModifier;
        // Native scan code evdev + 8, native virtual key 0, native modifiers xState.
        QKeyEvent e(type, key, mods, evdev + 8, 0, xState, text, repeat);
        e.setTimestamp(stamp);
        // Returns whether the event was accepted.
        return QCoreApplication::sendEvent(&window, &e);
    }

    RecordingWindow window;
    NSEventMonitorRef monitor = nullptr;
    // Keys are swallowed unless a test turns this off.
    bool swallow = true;
    std::vector<Observed> seen;
};

TEST_F(KeyMonitor, KeyEventsLookAsAppKitReportsThem) {
    struct Case {
        const char* name;
        uint32_t evdev;
        quint32 xState;
        Qt::Key key;
        const char* text;
        uint16_t code;
        NSEventModifierFlags flags;
        QString chars;
    };
    const Case cases[] = {
        {"a", 30, 0, Qt::Key_A, "a", 0, 0, "a"},
        {"shift a", 30, 0x1, Qt::Key_A, "A", 0, 0x20000, "A"},
        {"ctrl a", 30, 0x4, Qt::Key_A, "\x01", 0, 0x40000, "a"},
        {"caps a", 30, 0x2, Qt::Key_A, "A", 0, 0x10000, "A"},
        {"alt super k", 37, 0x48, Qt::Key_K, "k", 40, 0x180000, "k"},
        {"F5", 63, 0, Qt::Key_F5, "", 96, 0x800000, QString(QChar(0xF708))},
        {"F20", 190, 0, Qt::Key_F20, "", 90, 0x800000, QString(QChar(0xF717))},
        {"Left", 105, 0, Qt::Key_Left, "", 123, 0xA00000, QString(QChar(0xF702))},
        {"Up", 103, 0, Qt::Key_Up, "", 126, 0xA00000, QString(QChar(0xF700))},
        {"Home", 102, 0, Qt::Key_Home, "", 115, 0x800000, QString(QChar(0xF729))},
        {"Page Down", 109, 0, Qt::Key_PageDown, "", 121, 0x800000, QString(QChar(0xF72D))},
        {"Forward Delete", 111, 0, Qt::Key_Delete, "\x7f", 117, 0x800000, QString(QChar(0xF728))},
        {"Insert as Help", 110, 0, Qt::Key_Insert, "", 114, 0x800000, QString(QChar(0xF746))},
        {"keypad 5", 76, 0, Qt::Key_5, "5", 87, 0x200000, "5"},
        {"Return", 28, 0, Qt::Key_Return, "\r", 36, 0, "\r"},
        {"Esc", 1, 0, Qt::Key_Escape, "\x1b", 53, 0, QString(QChar(0x1B))},
        {"Backspace", 14, 0, Qt::Key_Backspace, "\b", 51, 0, QString(QChar(0x7F))},
        {"ISO section", 86, 0, Qt::Key_Less, "<", 10, 0, "<"},
    };
    for (const auto& c : cases) {
        seen.clear();
        // The press must report accepted; the release's result is not checked.
        EXPECT_TRUE(send(QEvent::KeyPress, c.evdev, c.xState, false, c.key, QString::fromLatin1(c.text))) << c.name;
        send(QEvent::KeyRelease, c.evdev, c.xState, false, c.key, QString::fromLatin1(c.text));
        // Each case must give exactly a key-down and a key-up.
        ASSERT_EQ(seen.size(), 2u) << c.name;
        EXPECT_EQ(seen[0].type, NSEventTypeKeyDown) << c.name;
        EXPECT_EQ(seen[0].code, c.code) << c.name;
        EXPECT_EQ(seen[0].flags, c.flags) << c.name;
        EXPECT_EQ(seen[0].chars, c.chars) << c.name;
        EXPECT_FALSE(seen[0].repeat) << c.name;
    }
    EXPECT_TRUE(window.pressed.empty());  // every one was swallowed
}

TEST_F(KeyMonitor, SwallowedKeysNeverReachTheWindowPassedOnesDo) {
    // Pressed, repeated (X11 sends a release before each repeat), released.
    send(QEvent::KeyPress, 30, 0, false, Qt::Key_A, "a");
    // The release marked as a repeat gives no key-up to the monitor, so the four sends yield three
    // events: down, repeated down, up.
    send(QEvent::KeyRelease, 30, 0, true, Qt::Key_A, "a");
    send(QEvent::KeyPress, 30, 0, true, Qt::Key_A, "a");
    send(QEvent::KeyRelease, 30, 0, false, Qt::Key_A, "a");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].type, NSEventTypeKeyDown);
    EXPECT_TRUE(seen[1].repeat);
    EXPECT_EQ(seen[2].type, NSEventTypeKeyUp);
    EXPECT_TRUE(window.pressed.empty());
    EXPECT_TRUE(window.released.empty());

    // From here the handler passes events on, so S reaches the window.
    swallow = false;
    send(QEvent::KeyPress, 31, 0, false, Qt::Key_S, "s");
    send(QEvent::KeyRelease, 31, 0, false, Qt::Key_S, "s");
    // The window sees the scan code, 31 + 8 = 39.
    EXPECT_EQ(window.pressed, std::vector<int>{31 + 8});
    EXPECT_EQ(window.released, std::vector<int>{31 + 8});

    // Modifier keys are flags changes on macOS: no key-down for the monitor.
    seen.clear();
    swallow = true;
    send(QEvent::KeyPress, 42, 0, false, Qt::Key_Shift);
    EXPECT_TRUE(seen.empty());
    // Two presses: S from before, and Shift, which the monitor never saw and so could not swallow.
    EXPECT_EQ(window.pressed.size(), 2u);
}

TEST_F(KeyMonitor, APressOfAKeyAlreadyDownIsARepeatWhateverTheToolkitSays) {
    // X11 with detectable auto-repeat sends presses only, and the toolkit
    // leaves most of them unmarked.
    struct Step {
        QEvent::Type type;
        uint32_t evdev;
        bool toolkitRepeat;
        bool repeat;  // as the handler sees a key-down
    };
    const Step steps[] = {
        {QEvent::KeyPress, 37, false, false}, {QEvent::KeyPress, 37, false, true},
        {QEvent::KeyPress, 37, true, true},   {QEvent::KeyPress, 30, false, false},
        {QEvent::KeyPress, 37, false, true},  {QEvent::KeyRelease, 30, false, false},
        {QEvent::KeyPress, 37, false, true},  {QEvent::KeyRelease, 37, false, false},
        {QEvent::KeyPress, 37, false, false}, {QEvent::KeyPress, 30, false, false},
    };
    // Each step gets a new, rising timestamp.
    quint64 stamp = 100;
    for (const Step& step : steps) {
        seen.clear();
        send(step.type, step.evdev, 0, step.toolkitRepeat, Qt::Key_unknown, {}, ++stamp);
        // Every step, releases included, reaches the monitor exactly once.
        ASSERT_EQ(seen.size(), 1u) << "step at " << stamp;
        if (step.type == QEvent::KeyPress) {
            EXPECT_EQ(seen[0].repeat, step.repeat) << "step at " << stamp;
        }
    }
}

// Qt's accessibility bridge as a key event meets it: an application filter
// that holds every key event back for the screen reader, and hands the keys
// the reader leaves to the window again.
class ReaderBridge : public QObject {
public:
    bool handingBack = false;
    int held = 0;
    // While handingBack is false, this holds back every key press and release and counts it; all
    // other events pass.
    bool eventFilter(QObject*, QEvent* e) override {
        if (handingBack || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)) return false;
        ++held;
        return true;
    }
};

TEST_F(KeyMonitor, AKeyTheScreenReaderConsumesNeverReachesTheHandler) {
    // The bridge installs its filter when the reader starts listening, so it
    // may stand before the monitor's among the application's filters.
    NSEvent::removeMonitor(monitor);
    // The monitor is installed again only after the bridge's filter, so both stand among the
    // application's filters in that order of installation.
    CFRelease(monitor);
    ReaderBridge bridge;
    QCoreApplication::instance()->installEventFilter(&bridge);
    monitor = install();
    ASSERT_NE(monitor, nullptr);

    // The shortcut override comes before the bridge has the key: not asked about.
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_Slash, Qt::KeypadModifier, 98 + 8, 0, 0x10, "/");
    // ignore() first, so isAccepted() afterwards shows whether anything accepted the override; it
    // must stay unaccepted.
    over.ignore();
    QCoreApplication::sendEvent(&window, &over);
    EXPECT_FALSE(over.isAccepted());
    // Keypad slash (evdev 98) with native state 0x10; the bridge holds back both the press and the
    // release.
    send(QEvent::KeyPress, 98, 0x10, false, Qt::Key_Slash, "/");
    send(QEvent::KeyRelease, 98, 0x10, false, Qt::Key_Slash, "/");
    EXPECT_EQ(bridge.held, 2);
    EXPECT_TRUE(seen.empty());

    // A key the reader leaves comes to the window again, and is the monitor's.
    bridge.handingBack = true;
    // Stamp 0, unlike the default 1.
    EXPECT_TRUE(send(QEvent::KeyPress, 37, 0, false, Qt::Key_K, "k", 0));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, 40);
    // The handler swallows the key, so the window still has nothing.
    EXPECT_TRUE(window.pressed.empty());
    // The bridge lives on the stack, so the application must drop its filter before the bridge
    // goes out of scope.
    QCoreApplication::instance()->removeEventFilter(&bridge);
}

TEST_F(KeyMonitor, MonitorNeedsTheApplicationThread) {
    NSEventMonitorRef other = nullptr;
    // The install runs on a separate thread, joined before the check; 0xC00 is passed as the mask
    // as it stands.
    std::thread([&] {
        other = NSEvent::addLocalMonitorForEventsMatchingMask(0xC00, [](NSEvent* e) { return e; });
    }).join();
    // Installing from a thread other than the application's gives no monitor.
    EXPECT_EQ(other, nullptr);
}

}  // namespace
