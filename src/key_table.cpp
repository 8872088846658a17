#include "src/key_table.h"

#include "base/key_classes.h"
#include "platform/macos.h"

namespace vn {

namespace {

// Positions are the key list's rows, so the order is fixed.
constexpr std::array<KeyTableRow, kKeyNameCount> kKeyNames{{
    // Modifiers.
    {59, u"Ctrl"},
    {58, u"Option"},
    {56, u"Shift"},
    {55, u"Command"},
    // Letters.
    {0, u"A"},
    {11, u"B"},
    {8, u"C"},
    {2, u"D"},
    {14, u"E"},
    {3, u"F"},
    {5, u"G"},
    {4, u"H"},
    {34, u"I"},
    {38, u"J"},
    {40, u"K"},
    {37, u"L"},
    {46, u"M"},
    {45, u"N"},
    {31, u"O"},
    {35, u"P"},
    {12, u"Q"},
    {15, u"R"},
    {1, u"S"},
    {17, u"T"},
    {32, u"U"},
    {9, u"V"},
    {13, u"W"},
    {7, u"X"},
    {16, u"Y"},
    {6, u"Z"},
    // Digits.
    {29, u"0"},
    {18, u"1"},
    {19, u"2"},
    {20, u"3"},
    {21, u"4"},
    {23, u"5"},
    {22, u"6"},
    {26, u"7"},
    {28, u"8"},
    {25, u"9"},
    // Function keys.
    {122, u"F1"},
    {120, u"F2"},
    {99, u"F3"},
    {118, u"F4"},
    {96, u"F5"},
    {97, u"F6"},
    {98, u"F7"},
    {100, u"F8"},
    {101, u"F9"},
    {109, u"F10"},
    {103, u"F11"},
    {111, u"F12"},
    {105, u"F13"},
    {107, u"F14"},
    {113, u"F15"},
    {106, u"F16"},
    {64, u"F17"},
    {79, u"F18"},
    {80, u"F19"},
    {90, u"F20"},
    // Editing and navigation.
    {36, u"Return"},
    {53, u"Esc"},
    {49, u"Space"},
    {48, u"Tab"},
    {51, u"Delete"},
    {117, u"Forward Delete"},
    {114, u"Help/Insert"},
    {115, u"Home"},
    {119, u"End"},
    {116, u"Page Up"},
    {121, u"Page Down"},
    {123, u"Left"},
    {126, u"Up"},
    {124, u"Right"},
    {125, u"Down"},
    // Right-hand modifiers and Caps Lock.
    {54, u"RCommand"},
    {60, u"RShift"},
    {61, u"ROption"},
    {62, u"RCtrl"},
    {57, u"Caps Lock"},
    // Punctuation.
    {41, u"; :"},
    {24, u"= +"},
    {43, u", <"},
    {27, u"- _"},
    {47, u". >"},
    {44, u"/ ?"},
    {50, u"` ~"},
    {33, u"[ {"},
    {42, u"\\ |"},
    {30, u"] }"},
    {39, u"' \""},
    // ISO section and keypad.
    {10, u"ISO Section"},
    {71, u"Num Clear"},
    {76, u"Num Enter"},
    {65, u"Num ."},
    {67, u"Num *"},
    {69, u"Num +"},
    {75, u"Num /"},
    {78, u"Num -"},
    {81, u"Num ="},
    {82, u"Num 0"},
    {83, u"Num 1"},
    {84, u"Num 2"},
    {85, u"Num 3"},
    {86, u"Num 4"},
    {87, u"Num 5"},
    {88, u"Num 6"},
    {89, u"Num 7"},
    {91, u"Num 8"},
    {92, u"Num 9"},
    // JIS.
    {93, u"JIS Yen"},
    {94, u"JIS _"},
    {95, u"JIS Num ,"},
    {102, u"JIS Eisu"},
    {104, u"JIS Kana"},
    // Media and display keys: 0x10000 + the auxiliary-control key type.
    {0x10000, u"Volume Up"},
    {0x10001, u"Volume Down"},
    {0x10007, u"Volume Mute"},
    {0x10010, u"Media Play/Pause"},
    {0x10011, u"Media Next"},
    {0x10012, u"Media Previous"},
    {0x10013, u"Media Fast Forward"},
    {0x10014, u"Media Rewind"},
    {0x10002, u"Brightness Up"},
    {0x10003, u"Brightness Down"},
}};

}  // namespace

const std::array<KeyTableRow, kKeyNameCount>& key_table() { return kKeyNames; }

int key_name_position(KeyCode code) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        if (kKeyNames[i].code == code) return int(i);
    }
    return -1;
}

std::uint64_t hotkey_event_flags(HotkeyModifiers modifiers, KeyCode code) {
    std::uint64_t flags = modifier_event_flags(modifiers);
    if (keys::is_secondary_function_key(code)) flags |= kCGEventFlagMaskSecondaryFn;
    return flags;
}

}  // namespace vn
