#pragma once
// macOS virtual key codes the program names, under the system's own kVK_
// names, and the classes of keys it treats alike.
#include <array>
#include <cstdint>

namespace vn::keys {

inline constexpr uint16_t kVK_F1 = 122, kVK_F2 = 120, kVK_F3 = 99, kVK_F4 = 118, kVK_F5 = 96, kVK_F6 = 97, kVK_F7 = 98,
                          kVK_F8 = 100, kVK_F9 = 101, kVK_F10 = 109, kVK_F11 = 103, kVK_F12 = 111, kVK_F13 = 105,
                          kVK_F14 = 107, kVK_F15 = 113, kVK_F16 = 106, kVK_F17 = 64, kVK_F18 = 79, kVK_F19 = 80,
                          kVK_F20 = 90;
inline constexpr uint16_t kVK_Help = 114, kVK_Home = 115, kVK_PageUp = 116, kVK_ForwardDelete = 117, kVK_End = 119,
                          kVK_PageDown = 121, kVK_LeftArrow = 123, kVK_RightArrow = 124, kVK_DownArrow = 125,
                          kVK_UpArrow = 126;
inline constexpr uint16_t kVK_RightCommand = 54, kVK_Command = 55, kVK_Shift = 56, kVK_CapsLock = 57, kVK_Option = 58,
                          kVK_Control = 59, kVK_RightShift = 60, kVK_RightOption = 61, kVK_RightControl = 62,
                          kVK_Function = 63;
inline constexpr uint16_t kVK_ANSI_KeypadDecimal = 65, kVK_ANSI_KeypadMultiply = 67, kVK_ANSI_KeypadPlus = 69,
                          kVK_ANSI_KeypadClear = 71, kVK_ANSI_KeypadDivide = 75, kVK_ANSI_KeypadEnter = 76,
                          kVK_ANSI_KeypadMinus = 78, kVK_ANSI_KeypadEquals = 81, kVK_ANSI_Keypad0 = 82,
                          kVK_ANSI_Keypad1 = 83, kVK_ANSI_Keypad2 = 84, kVK_ANSI_Keypad3 = 85, kVK_ANSI_Keypad4 = 86,
                          kVK_ANSI_Keypad5 = 87, kVK_ANSI_Keypad6 = 88, kVK_ANSI_Keypad7 = 89, kVK_ANSI_Keypad8 = 91,
                          kVK_ANSI_Keypad9 = 92, kVK_JIS_KeypadComma = 95;

// The highest key code whose state the system keeps.
inline constexpr uint16_t kLastKeyCode = 127;

// Media and display keys are no key codes of the system: the program numbers
// them from here, kMediaKeyBase + the key's auxiliary-control type (the sound,
// brightness and media keys' NX_KEYTYPE_ numbers).
inline constexpr uint32_t kMediaKeyBase = 0x10000;
constexpr uint32_t media_key(uint32_t keyType) { return kMediaKeyBase + keyType; }

// F1 to F20, in order.
inline constexpr std::array<uint16_t, 20> kFunctionKeys = {
    kVK_F1,  kVK_F2,  kVK_F3,  kVK_F4,  kVK_F5,  kVK_F6,  kVK_F7,  kVK_F8,  kVK_F9,  kVK_F10,
    kVK_F11, kVK_F12, kVK_F13, kVK_F14, kVK_F15, kVK_F16, kVK_F17, kVK_F18, kVK_F19, kVK_F20};

// 1 to 20 for F1 to F20, else 0.
constexpr int function_key_number(uint32_t code) {
    for (std::size_t i = 0; i < kFunctionKeys.size(); ++i)
        if (kFunctionKeys[i] == code) return int(i) + 1;
    return 0;
}

// Home, End, Page Up, Page Down, Forward Delete and the arrows.
constexpr bool is_navigation_key(uint32_t code) {
    switch (code) {
    case kVK_Home:
    case kVK_PageUp:
    case kVK_ForwardDelete:
    case kVK_End:
    case kVK_PageDown:
    case kVK_LeftArrow:
    case kVK_RightArrow:
    case kVK_DownArrow:
    case kVK_UpArrow: return true;
    default: return false;
    }
}

constexpr bool is_arrow_key(uint32_t code) {
    return code == kVK_LeftArrow || code == kVK_RightArrow || code == kVK_DownArrow || code == kVK_UpArrow;
}

// The modifier keys, Caps Lock and fn among them.
constexpr bool is_modifier_key(uint32_t code) { return code >= kVK_RightCommand && code <= kVK_Function; }

// The keys posted with the secondary-function flag: F1 to F20 and the
// navigation keys. Help is not one of them.
constexpr bool is_secondary_function_key(uint32_t code) {
    return function_key_number(code) != 0 || is_navigation_key(code);
}

// The keypad's keys (the arrows, which also carry the numeric-pad flag, are not among them).
constexpr bool is_keypad_key(uint32_t code) {
    switch (code) {
    case kVK_ANSI_KeypadDecimal:
    case kVK_ANSI_KeypadMultiply:
    case kVK_ANSI_KeypadPlus:
    case kVK_ANSI_KeypadClear:
    case kVK_ANSI_KeypadDivide:
    case kVK_ANSI_KeypadEnter:
    case kVK_ANSI_KeypadMinus:
    case kVK_ANSI_KeypadEquals:
    case kVK_ANSI_Keypad0:
    case kVK_ANSI_Keypad1:
    case kVK_ANSI_Keypad2:
    case kVK_ANSI_Keypad3:
    case kVK_ANSI_Keypad4:
    case kVK_ANSI_Keypad5:
    case kVK_ANSI_Keypad6:
    case kVK_ANSI_Keypad7:
    case kVK_ANSI_Keypad8:
    case kVK_ANSI_Keypad9:
    case kVK_JIS_KeypadComma: return true;
    default: return false;
    }
}

}  // namespace vn::keys
