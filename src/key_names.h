#pragma once
// Display names of keys and of combinations.
#include <QString>
#include <QStringView>

#include <vector>

#include "src/key_table.h"

namespace vn {

struct KeyNamePair {
    KeyCode code;
    QString name;
};

// The 125 pairs in their fixed order; a position in this list is what the
// window's key list and `selectedKeyIndex` hold.
std::vector<KeyNamePair> key_name_table();

// The table's name of `code`, else "VK " and the code in decimal.
QString key_name_lookup(KeyCode code);

// "⌃", "⌥", "⇧", "⌘" for the set bits, then the key name, joined with " + ".
QString hotkey_label(HotkeyModifiers modifiers, const QString& keyName);

// hotkey_label of the modifiers and key_name_lookup of the code.
QString key_label(HotkeyModifiers modifiers, KeyCode code);

// key_label of the first key, and " → " and the second when there is one.
QString key_pair_label(const KeyPairRecord& pair);

}  // namespace vn
