#pragma once
// Display names of keys (macOS virtual key codes; media and display keys from
// 0x10000) and of combinations.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace vn {

using KeyCode = std::uint32_t;

// The system's hotkey modifier bits; other bits carry no meaning and are ignored.
using HotkeyModifiers = std::uint32_t;
inline constexpr HotkeyModifiers kHotkeyControl = 0x1000;
inline constexpr HotkeyModifiers kHotkeyOption = 0x800;
inline constexpr HotkeyModifiers kHotkeyShift = 0x200;
inline constexpr HotkeyModifiers kHotkeyCommand = 0x100;

struct KeyNamePair {
    KeyCode code;
    QString name;
};

// A receiver's active binding: one or two keys sharing one modifier set.
struct KeyPairRecord {
    KeyCode first = 0;
    KeyCode second = 0;  // 0: no second key
    HotkeyModifiers modifiers = 0;
};

inline constexpr int kKeyNameCount = 125;

// The 125 pairs in their fixed order; a position in this list is what the
// window's key list and `selectedKeyIndex` hold.
std::vector<KeyNamePair> key_name_table();

// The position of `code` in key_name_table(), or -1 when it has no row.
int key_name_position(KeyCode code);

// The table's name of `code`, else "VK " and the code in decimal.
QString key_name_lookup(KeyCode code);

// "⌃", "⌥", "⇧", "⌘" for the set bits, then the key name, joined with " + ".
QString hotkey_label(HotkeyModifiers modifiers, const QString& keyName);

// hotkey_label of the modifiers and key_name_lookup of the code.
QString key_label(HotkeyModifiers modifiers, KeyCode code);

// key_label of the first key, and " → " and the second when there is one.
QString key_pair_label(const KeyPairRecord& pair);

// The Quartz event flags for posting the combination: the four modifier
// flags, plus the secondary-function flag for F1-F20, the arrows and the
// Home/End/Page/Forward Delete keys.
std::uint64_t hotkey_event_flags(HotkeyModifiers modifiers, KeyCode code);

}  // namespace vn
