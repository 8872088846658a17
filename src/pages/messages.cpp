#include "src/pages/messages.h"

#include "ui/contract/AppWindow.h"
#include "ui/contract/SharedValues.h"

namespace vn {

namespace {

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

std::optional<QString> translate_by_pattern(LanguageIndex language, QStringView text, MessagePattern pattern,
                                            bool needsMiddle = false) {
    const auto middle = match_message_pattern(text, pattern);
    if (!middle || (needsMiddle && middle->isEmpty())) return std::nullopt;
    const PatternRow& p = message_patterns()[std::size_t(pattern)];
    const int c = column(language);
    return assemble(p.prefix[c], *middle, p.suffix[c]);
}

}  // namespace

QStringView message_text(Message name, LanguageIndex language) {
    return message_table()[std::size_t(name)].text[column(language)];
}

MessageText shown_as_is(const QString& text) { return MessageText::as_is(text.toStdString()); }

static_assert(kLanguageChinese == 0 && kLanguageEnglish == 1 && kLanguageJapanese == 2,
              "LanguageIndex follows the window's language codes");

LanguageIndex language_index(const QString& code) { return LanguageIndex(languageRow(code)); }

LanguageIndex window_language_index(const AppWindow& window) { return language_index(window.language()); }

std::optional<QStringView> match_message_pattern(QStringView text, MessagePattern pattern) {
    const PatternRow& p = message_patterns()[std::size_t(pattern)];
    for (int c = 0; c < 3; ++c) {
        if (auto middle = middle_between(text, p.prefix[c], p.suffix[c])) return middle;
    }
    return std::nullopt;
}

QString translate_message(LanguageIndex language, const MessageText& text) {
    const int c = column(language);
    QString value = QString::fromStdString(text.value());
    switch (text.kind()) {
    case MessageText::Kind::Empty: return {};
    case MessageText::Kind::Row:
        return retranslate_shown(language, message_text(text.row(), kLanguageChinese).toString());
    case MessageText::Kind::Pattern: {
        const PatternRow& p = message_patterns()[std::size_t(text.pattern())];
        return assemble(p.prefix[c], value, p.suffix[c]);
    }
    case MessageText::Kind::UnsupportedKey: {
        const PatternRow& p = unsupported_key_pattern();
        return assemble(p.prefix[c], value, p.suffix[c]);
    }
    case MessageText::Kind::AsIs: return retranslate_shown(language, value);
    }
    return value;
}

QString retranslate_shown(LanguageIndex language, const QString& shown) {
    const int c = column(language);
    // A plain scan: the table is small and QStringView equality checks the
    // length before any character.
    for (const MessageRow& row : message_table()) {
        if (row.text[0] == shown || row.text[1] == shown || row.text[2] == shown) {
            return row.text[c].toString();
        }
    }
    // The patterns in their order, the unsupported-key message tried after the
    // first two. A pattern without a prefix matches only with a value before
    // its suffix.
    constexpr std::size_t kPatternsBeforeUnsupportedKey = 2;
    const PatternRow& unsupported = unsupported_key_pattern();
    for (std::size_t row = 0; row < kMessagePatternCount; ++row) {
        if (row == kPatternsBeforeUnsupportedKey) {
            if (auto middle = middle_between(shown, unsupported.prefix[0], unsupported.suffix[0])) {
                if (c == kLanguageChinese) return shown;
                return assemble(unsupported.prefix[c], *middle, unsupported.suffix[c]);
            }
        }
        const bool needsMiddle = message_patterns()[row].prefix[kLanguageChinese].isEmpty();
        if (auto out = translate_by_pattern(language, shown, MessagePattern(row), needsMiddle)) return *out;
    }
    return shown;
}

QString translate_for_window(const AppWindow& window, const MessageText& text) {
    return translate_message(window_language_index(window), text);
}

}  // namespace vn
