#pragma once
// Message translation. The logic writes every user message in Chinese and
// translates it only when it is written into the window. A text is recognised
// in any of the three languages, so a shown text can be re-translated when the
// language changes.
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vn {

class AppWindow;

// 0 Simplified Chinese, 1 English, 2 Japanese.
using LanguageIndex = std::uint8_t;
inline constexpr LanguageIndex kLanguageChinese = 0;
inline constexpr LanguageIndex kLanguageEnglish = 1;
inline constexpr LanguageIndex kLanguageJapanese = 2;

// One whole message in the three languages, indexed by LanguageIndex.
struct MessageRow {
    QStringView text[3];
};

// Prefix and suffix per language around one inserted value (the middle).
struct MessagePattern {
    QStringView prefix[3];
    QStringView suffix[3];
};

inline constexpr std::size_t kMessageRowCount = 190;
inline constexpr std::size_t kMessagePatternCount = 6;

// The fixed tables, in their order (the first row holding a text wins).
std::span<const MessageRow> message_table();
std::span<const MessagePattern> message_patterns();

// "en" gives 1, "ja" gives 2, every other code 0.
LanguageIndex language_index(const QString& code);

// The index of the window's current `language` (UI thread only).
LanguageIndex window_language_index(const AppWindow& window);

// The text in the wanted language, or the text unchanged when nothing matches.
QString translate_message(LanguageIndex language, const QString& text);

// translate_message with the window's current language (UI thread only).
QString translate_for_window(const AppWindow& window, const QString& text);

// The middle of `text` for pattern row `row` (0..5), trying Chinese, English
// and Japanese in that order; nothing when no language matches.
std::optional<QStringView> match_message_pattern(QStringView text, std::size_t row);

}  // namespace vn
