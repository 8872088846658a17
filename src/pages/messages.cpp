#include "src/pages/messages.h"

#include "ui/AppWindow.h"

namespace vn {

namespace {

// Recognised in its Chinese form only; the other forms are output only.
constexpr QStringView kUnsupportedKeyPrefix = u"无法识别目标键“";
constexpr QStringView kUnsupportedKeySuffix = u"”，请换一个键。";
constexpr QStringView kUnsupportedKeyPrefixes[3] = {kUnsupportedKeyPrefix, u"The target key “", u"対象キー「"};
constexpr QStringView kUnsupportedKeySuffixes[3] = {kUnsupportedKeySuffix, u"” is not supported. Try another key.",
                                                    u"」を認識できません。別のキーをお試しください。"};

int column(LanguageIndex language) { return language <= kLanguageJapanese ? language : 0; }

std::optional<QStringView> middle_between(QStringView text, QStringView prefix, QStringView suffix) {
    if (!text.startsWith(prefix)) return std::nullopt;
    if (text.size() - prefix.size() < suffix.size() || !text.endsWith(suffix)) return std::nullopt;
    return text.sliced(prefix.size(), text.size() - prefix.size() - suffix.size());
}

QString assemble(QStringView prefix, QStringView middle, QStringView suffix) {
    QString out;
    out.reserve(prefix.size() + middle.size() + suffix.size());
    out.append(prefix).append(middle).append(suffix);
    return out;
}

std::optional<QString> translate_by_pattern(LanguageIndex language, QStringView text, std::size_t row,
                                            bool needsMiddle = false) {
    const auto middle = match_message_pattern(text, row);
    if (!middle || (needsMiddle && middle->isEmpty())) return std::nullopt;
    const MessagePattern& p = message_patterns()[row];
    const int c = column(language);
    return assemble(p.prefix[c], *middle, p.suffix[c]);
}

}  // namespace

LanguageIndex language_index(const QString& code) {
    if (code == u"en") return kLanguageEnglish;
    if (code == u"ja") return kLanguageJapanese;
    return kLanguageChinese;
}

LanguageIndex window_language_index(const AppWindow& window) { return language_index(window.language()); }

std::optional<QStringView> match_message_pattern(QStringView text, std::size_t row) {
    const MessagePattern& p = message_patterns()[row];
    for (int c = 0; c < 3; ++c) {
        if (auto middle = middle_between(text, p.prefix[c], p.suffix[c])) return middle;
    }
    return std::nullopt;
}

QString translate_message(LanguageIndex language, const QString& text) {
    const int c = column(language);
    // A plain scan: the table is small and QStringView equality checks the
    // length before any character.
    for (const MessageRow& row : message_table()) {
        if (row.text[0] == text || row.text[1] == text || row.text[2] == text) {
            return row.text[c].toString();
        }
    }
    // The patterns in their order, the unsupported-key message tried after the
    // first two. A pattern without a prefix matches only with a value before
    // its suffix.
    constexpr std::size_t kPatternsBeforeUnsupportedKey = 2;
    for (std::size_t row = 0; row < kMessagePatternCount; ++row) {
        if (row == kPatternsBeforeUnsupportedKey) {
            if (auto middle = middle_between(text, kUnsupportedKeyPrefix, kUnsupportedKeySuffix)) {
                if (c == kLanguageChinese) return text;
                return assemble(kUnsupportedKeyPrefixes[c], *middle, kUnsupportedKeySuffixes[c]);
            }
        }
        const bool needsMiddle = message_patterns()[row].prefix[kLanguageChinese].isEmpty();
        if (auto out = translate_by_pattern(language, text, row, needsMiddle)) return *out;
    }
    return text;
}

QString translate_for_window(const AppWindow& window, const QString& text) {
    return translate_message(window_language_index(window), text);
}

}  // namespace vn
