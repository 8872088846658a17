#pragma once
// Message translation. The logic names every user message (src/message_names.h)
// and it is written into the window in the window's language. A shown text is
// recognised in any of the three languages, so it can be re-translated when
// the language changes: the table stays keyed by its Chinese text.
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "src/message_names.h"

namespace vn {

class AppWindow;

// 0 Simplified Chinese, 1 English, 2 Japanese.
using LanguageIndex = std::uint8_t;
inline constexpr LanguageIndex kLanguageChinese = 0;
inline constexpr LanguageIndex kLanguageEnglish = 1;
inline constexpr LanguageIndex kLanguageJapanese = 2;

// One whole message in the three languages, indexed by LanguageIndex.
struct MessageRow {
    Message name;
    QStringView text[3];
};

// Prefix and suffix per language around one inserted value (the middle).
struct PatternRow {
    QStringView prefix[3];
    QStringView suffix[3];
};

// The fixed tables, in their order (the first row holding a text wins).
std::span<const MessageRow> message_table();
std::span<const PatternRow> message_patterns();
const PatternRow& unsupported_key_pattern();

// The row's own text in one language (an index past Japanese reads Chinese).
QStringView message_text(Message name, LanguageIndex language);

// A value shown as it is (a key's label, a name), re-translated only should it
// be a table text.
MessageText shown_as_is(const QString& text);

// "en" gives 1, "ja" gives 2, every other code 0.
LanguageIndex language_index(const QString& code);

// The index of the window's current `language` (UI thread only).
LanguageIndex window_language_index(const AppWindow& window);

// The text in the wanted language. A row reads as its Chinese text would, so
// rows that share a text show alike.
QString translate_message(LanguageIndex language, const MessageText& text);

// translate_message with the window's current language (UI thread only).
QString translate_for_window(const AppWindow& window, const MessageText& text);

// A text the window shows, in any language, in the wanted one; the text
// unchanged when nothing matches.
QString retranslate_shown(LanguageIndex language, const QString& shown);

// The middle of `text` for a pattern, trying Chinese, English and Japanese in
// that order; nothing when no language matches.
std::optional<QStringView> match_message_pattern(QStringView text, MessagePattern pattern);

}  // namespace vn
