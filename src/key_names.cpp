#include "src/key_names.h"

namespace vn {

namespace {

QString to_qstring(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

}  // namespace

std::vector<KeyNamePair> key_name_table() {
    std::vector<KeyNamePair> out;
    out.reserve(key_table().size());
    for (const KeyTableRow& k : key_table()) out.push_back({k.code, to_qstring(k.name)});
    return out;
}

QString key_name_lookup(KeyCode code) {
    const int position = key_name_position(code);
    if (position < 0) return QStringLiteral("VK ") + QString::number(code);
    return to_qstring(key_table()[std::size_t(position)].name);
}

QString hotkey_label(HotkeyModifiers modifiers, const QString& keyName) {
    QString out;
    const auto glyph = [&](HotkeyModifiers bit, QStringView g) {
        if (modifiers & bit) out.append(g).append(u" + ");
    };
    glyph(kHotkeyControl, u"⌃");
    glyph(kHotkeyOption, u"⌥");
    glyph(kHotkeyShift, u"⇧");
    glyph(kHotkeyCommand, u"⌘");
    return out.append(keyName);
}

QString key_label(HotkeyModifiers modifiers, KeyCode code) { return hotkey_label(modifiers, key_name_lookup(code)); }

QString key_pair_label(const KeyPairRecord& pair) {
    QString out = key_label(pair.modifiers, pair.first);
    if (pair.second != 0) out.append(u" → ").append(key_label(pair.modifiers, pair.second));
    return out;
}

}  // namespace vn
