// X11 scan code -> macOS virtual key code, and the AppKit view of a Qt key event.
#include <QKeyEvent>

#include <algorithm>

#include "standin/AppKit.h"
#include "standin/keymap.h"
#include "standin/posted_key.h"

namespace vn::standin {

namespace {
// evdev code -> macOS virtual key code, for every key a Mac keyboard has (a
// PC keyboard's Insert is the Mac's Help key, Num Lock is the keypad's Clear,
// Print Screen / Scroll Lock / Pause are F13 / F14 / F15, Super is Command,
// Alt is Option).
struct Entry {
    uint16_t evdev;
    uint16_t mac;
};
constexpr Entry kTable[] = {
    {1, 53},  // Esc
    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},   {7, 22},   {8, 26},   {9, 28},   {10, 25},
    {11, 29},  // 1-9, 0
    {12, 27},  // - _
    {13, 24},  // = +
    {14, 51},  // Backspace = Delete
    {15, 48},  // Tab
    {16, 12},   {17, 13},   {18, 14},   {19, 15},   {20, 17},  {21, 16},  {22, 32},  {23, 34},  {24, 31},
    {25, 35},  // Q-P
    {26, 33},  // [
    {27, 30},  // ]
    {28, 36},  // Return
    {29, 59},  // Left Control
    {30, 0},    {31, 1},    {32, 2},    {33, 3},    {34, 5},   {35, 4},   {36, 38},  {37, 40},  {38, 37},  // A-L
    {39, 41},                                                                                              // ;
    {40, 39},                                                                                              // '
    {41, 50},                                                                                              // `
    {42, 56},                                                                                              // Left Shift
    {43, 42},                                                                                              // backslash
    {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},  {49, 45},  {50, 46},                        // Z-M
    {51, 43},                                                                                              // ,
    {52, 47},                                                                                              // .
    {53, 44},                                                                                              // /
    {54, 60},  // Right Shift
    {55, 67},  // keypad *
    {56, 58},  // Left Alt = Option
    {57, 49},  // Space
    {58, 57},  // Caps Lock
    {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},  {64, 97},  {65, 98},  {66, 100}, {67, 101},
    {68, 109},                         // F1-F10
    {69, 71},                          // Num Lock = keypad Clear
    {70, 107},                         // Scroll Lock = F14
    {71, 89},   {72, 91},   {73, 92},  // keypad 7 8 9
    {74, 78},                          // keypad -
    {75, 86},   {76, 87},   {77, 88},  // keypad 4 5 6
    {78, 69},                          // keypad +
    {79, 83},   {80, 84},   {81, 85},  // keypad 1 2 3
    {82, 82},                          // keypad 0
    {83, 65},                          // keypad .
    {85, 102},                         // Zenkaku/Hankaku = Eisu
    {86, 10},                          // ISO section key (102nd key)
    {87, 103},                         // F11
    {88, 111},                         // F12
    {89, 94},                          // JIS Ro = JIS _
    {92, 104},                         // Henkan = Kana
    {93, 104},                         // Katakana/Hiragana = Kana
    {94, 102},                         // Muhenkan = Eisu
    {95, 95},                          // JIS keypad comma
    {96, 76},                          // keypad Enter
    {97, 62},                          // Right Control
    {98, 75},                          // keypad /
    {99, 105},                         // Print Screen = F13
    {100, 61},                         // Right Alt = Right Option
    {102, 115},                        // Home
    {103, 126},                        // Up
    {104, 116},                        // Page Up
    {105, 123},                        // Left
    {106, 124},                        // Right
    {107, 119},                        // End
    {108, 125},                        // Down
    {109, 121},                        // Page Down
    {110, 114},                        // Insert = Help
    {111, 117},                        // Delete = Forward Delete
    {113, 74},                         // Mute
    {114, 73},                         // Volume Down
    {115, 72},                         // Volume Up
    {117, 81},                         // keypad =
    {119, 113},                        // Pause = F15
    {121, 95},                         // keypad comma
    {122, 104},                        // Hangeul = Kana
    {123, 102},                        // Hanja = Eisu
    {124, 93},                         // Yen
    {125, 55},                         // Left Super = Command
    {126, 54},                         // Right Super = Right Command
    {183, 105}, {184, 107}, {185, 113}, {186, 106}, {187, 64}, {188, 79}, {189, 80}, {190, 90},  // F13-F20
    {464, 63},                                                                                   // Fn
};

// The keys AppKit reports with the function-key flag: F1 to F20, the
// navigation keys and Help.
bool isFunctionKey(uint16_t c) {
    switch (c) {
    case 122:
    case 120:
    case 99:
    case 118:
    case 96:
    case 97:
    case 98:
    case 100:
    case 101:
    case 109:
    case 103:
    case 111:
    case 105:
    case 107:
    case 113:
    case 106:
    case 64:
    case 79:
    case 80:
    case 90:
    case 115:
    case 116:
    case 117:
    case 119:
    case 121:
    case 123:
    case 124:
    case 125:
    case 126:
    case 114: return true;
    default: return false;
    }
}

bool isKeypad(uint16_t c) {
    switch (c) {
    case 65:
    case 67:
    case 69:
    case 71:
    case 75:
    case 76:
    case 78:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
    case 91:
    case 92:
    case 95:
    case 123:
    case 124:
    case 125:
    case 126: return true;
    default: return false;
    }
}

// AppKit's private-use character for a key, 0 when it has none.
char16_t privateUse(uint16_t c) {
    switch (c) {
    case 126: return 0xF700;  // Up
    case 125: return 0xF701;  // Down
    case 123: return 0xF702;  // Left
    case 124: return 0xF703;  // Right
    case 117: return 0xF728;  // Forward Delete
    case 115: return 0xF729;  // Home
    case 119: return 0xF72B;  // End
    case 116: return 0xF72C;  // Page Up
    case 121: return 0xF72D;  // Page Down
    case 114: return 0xF746;  // Help
    case 71: return 0xF739;   // keypad Clear
    default: break;
    }
    static const uint16_t fkeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                     103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    for (int i = 0; i < 20; ++i)
        if (fkeys[i] == c) return char16_t(0xF704 + i);
    return 0;
}

// X11 state bits.
constexpr quint32 kXShift = 0x1, kXLock = 0x2, kXControl = 0x4, kXMod1 = 0x8, kXMod4 = 0x40;
}  // namespace

std::optional<uint16_t> macKeyCodeFromScanCode(uint32_t x11ScanCode) {
    if (x11ScanCode < 8) return std::nullopt;
    uint32_t evdev = x11ScanCode - 8;
    for (const auto& e : kTable)
        if (e.evdev == evdev) return e.mac;
    return std::nullopt;
}

std::optional<uint16_t> macKeyCode(const QKeyEvent& event) { return macKeyCodeFromScanCode(event.nativeScanCode()); }

int64_t sourceUserData(const QKeyEvent& event) {
    const auto* posted = dynamic_cast<const PostedKeyEvent*>(&event);
    return posted ? posted->sourceUserData() : 0;
}

bool isModifierKeyCode(uint16_t macKeyCode) { return macKeyCode >= 54 && macKeyCode <= 63; }

uint64_t macModifierFlags(const QKeyEvent& event, uint16_t macKeyCode) {
    uint64_t f = 0;
    if (event.nativeScanCode() != 0) {
        quint32 s = event.nativeModifiers();
        if (s & kXLock) f |= NSEventModifierFlagCapsLock;
        if (s & kXShift) f |= NSEventModifierFlagShift;
        if (s & kXControl) f |= NSEventModifierFlagControl;
        if (s & kXMod1) f |= NSEventModifierFlagOption;
        if (s & kXMod4) f |= NSEventModifierFlagCommand;
    } else {
        Qt::KeyboardModifiers m = event.modifiers();
        if (m & Qt::ShiftModifier) f |= NSEventModifierFlagShift;
        if (m & Qt::ControlModifier) f |= NSEventModifierFlagControl;
        if (m & Qt::AltModifier) f |= NSEventModifierFlagOption;
        if (m & Qt::MetaModifier) f |= NSEventModifierFlagCommand;
    }
    if (isFunctionKey(macKeyCode)) f |= NSEventModifierFlagFunction;
    if (isKeypad(macKeyCode)) f |= NSEventModifierFlagNumericPad;
    return f;
}

QString appKitCharacters(const QKeyEvent& event, uint16_t macKeyCode) {
    if (char16_t pu = privateUse(macKeyCode)) return QString(QChar(pu));
    switch (macKeyCode) {
    case 36: return QStringLiteral("\r");
    case 48: return QStringLiteral("\t");
    case 51: return QString(QChar(0x7F));
    case 53: return QString(QChar(0x1B));
    case 76: return QString(QChar(0x03));
    case 49: return QStringLiteral(" ");
    default: break;
    }
    // The keypad gives its own character whatever Num Lock says.
    static const std::pair<uint16_t, char> keypad[] = {
        {82, '0'}, {83, '1'}, {84, '2'}, {85, '3'}, {86, '4'}, {87, '5'}, {88, '6'}, {89, '7'}, {91, '8'},
        {92, '9'}, {65, '.'}, {67, '*'}, {69, '+'}, {75, '/'}, {78, '-'}, {81, '='}, {95, ','},
    };
    for (const auto& [code, ch] : keypad)
        if (code == macKeyCode) return QString(QChar(ch));
    // Without Control, Option and Command; Shift (and Caps Lock for letters) count.
    int key = event.key();
    bool shift = event.modifiers() & Qt::ShiftModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        bool caps = event.nativeScanCode() != 0 && (event.nativeModifiers() & kXLock);
        QChar c{char16_t(key)};
        return QString(shift != caps ? c.toUpper() : c.toLower());
    }
    QString text = event.text();
    bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
    if (printable) return text;
    if (key >= 0x20 && key <= 0xFF && key != 0x7F) return QString(QChar(char16_t(key)));
    return QString();
}

}  // namespace vn::standin
