#pragma once
// The table of named keys (macOS virtual key codes; media and display keys
// from keys::kMediaKeyBase) and the combinations' modifier bits, without the toolkit:
// the child modes use it. key_names.h adds the display texts.
#include <array>
#include <cstdint>
#include <string_view>

#include "base/hotkey_modifiers.h"

namespace vn {

using KeyCode = std::uint32_t;

// A receiver's active binding: one or two keys sharing one modifier set.
struct KeyPairRecord {
    KeyCode first = 0;
    KeyCode second = 0;  // 0: no second key
    HotkeyModifiers modifiers = 0;
};

inline constexpr int kKeyNameCount = 125;

struct KeyTableRow {
    KeyCode code;
    std::u16string_view name;
};

// The 125 rows in their fixed order; a position in this table is what the
// window's key list and `selectedKeyIndex` hold.
const std::array<KeyTableRow, kKeyNameCount>& key_table();

// The position of `code` in key_table(), or -1 when it has no row.
int key_name_position(KeyCode code);

// The Quartz event flags for posting the combination: the four modifier
// flags, plus the secondary-function flag for F1-F20, the arrows and the
// Home/End/Page/Forward Delete keys.
std::uint64_t hotkey_event_flags(HotkeyModifiers modifiers, KeyCode code);

}  // namespace vn
