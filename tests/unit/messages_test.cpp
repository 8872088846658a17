#include "src/pages/messages.h"

#include <gtest/gtest.h>

#include <QHash>
#include <set>

#include "tests/support/qt_printers.h"
#include "ui/contract/AppWindow.h"

namespace vn {
namespace {

using namespace Qt::Literals::StringLiterals;

QString text(Message name, LanguageIndex language) { return message_text(name, language).toString(); }

QString with_middle(MessagePattern pattern, LanguageIndex language, const QString& middle) {
    const PatternRow& row = message_patterns()[std::size_t(pattern)];
    return row.prefix[language].toString() + middle + row.suffix[language].toString();
}

QString unsupported_key(LanguageIndex language, const QString& key) {
    const PatternRow& row = unsupported_key_pattern();
    return row.prefix[language].toString() + key + row.suffix[language].toString();
}

struct Case {
    LanguageIndex language;
    QString text;
    QString expected;
};

// The inputs that trip a naive implementation: any column recognised, the
// shared accessibility rows, empty middles, pattern order, the built-in
// pattern from Chinese only, near misses.
// NOLINTNEXTLINE(readability-function-size): one table of cases
TEST(RetranslateShown, TableOfTrickyCases) {
    const QString same;  // marker: expect the input back
    constexpr auto kTryAgain = Message::AllowAccessibilityTryAgain;
    constexpr auto kRetry = Message::AllowAccessibilityRetry;
    constexpr auto kUsingIt = MessagePattern::UsingIt;
    constexpr auto kMacos = MessagePattern::MacosSystemError;
    constexpr auto kWindows = MessagePattern::WindowsReturnedError;
    const PatternRow& windows_ja = message_patterns()[std::size_t(kWindows)];
    ASSERT_TRUE(windows_ja.prefix[2].endsWith(windows_ja.suffix[2].front())) << "the overlap row needs a shared space";
    const QString cancel[3] = {text(Message::Cancel, 0), text(Message::Cancel, 1), text(Message::Cancel, 2)};
    const Case cases[] = {
        {1, cancel[0], cancel[1]},
        {2, cancel[0], cancel[2]},
        {0, cancel[1], cancel[0]},
        {1, cancel[2], cancel[1]},
        {2, cancel[1], cancel[2]},
        // The two accessibility rows share Chinese and Japanese: the earlier row wins.
        {1, text(kTryAgain, 0), text(kTryAgain, 1)},
        {1, text(kTryAgain, 2), text(kTryAgain, 1)},
        {0, text(kRetry, 1), text(kTryAgain, 0)},
        {2, text(kRetry, 1), text(kTryAgain, 2)},
        // Patterns, including empty middles.
        {1, with_middle(kMacos, 0, u"-25"_s), with_middle(kMacos, 1, u"-25"_s)},
        {2, with_middle(kMacos, 1, u"-25"_s), with_middle(kMacos, 2, u"-25"_s)},
        {1, with_middle(kMacos, 0, {}), with_middle(kMacos, 1, {})},
        {1, with_middle(kUsingIt, 0, u"Finder、Dock"_s), with_middle(kUsingIt, 1, u"Finder、Dock"_s)},
        {0, with_middle(kUsingIt, 1, u"Finder"_s), with_middle(kUsingIt, 0, u"Finder"_s)},
        {1, with_middle(kUsingIt, 0, {}), same},
        {2, with_middle(kUsingIt, 1, {}), same},
        {1, with_middle(MessagePattern::ResponseObserverFailed, 0, with_middle(kUsingIt, 0, u"Finder"_s)),
         with_middle(MessagePattern::ResponseObserverFailed, 1, with_middle(kUsingIt, 0, u"Finder"_s))},
        {2, with_middle(MessagePattern::RuntimeProbeError, 0, u"-1"_s),
         with_middle(MessagePattern::RuntimeProbeError, 2, u"-1"_s)},
        {0, with_middle(MessagePattern::RuntimeProbeError, 1, {}),
         with_middle(MessagePattern::RuntimeProbeError, 0, {})},
        {1, with_middle(MessagePattern::WindowsReturnedError, 0, u"5"_s),
         with_middle(MessagePattern::WindowsReturnedError, 1, u"5"_s)},
        {1, with_middle(MessagePattern::WindowsReturnedError, 0, u"5"_s).chopped(1), same},
        {2, with_middle(MessagePattern::WindowsSystemError, 0, u"5"_s),
         with_middle(MessagePattern::WindowsSystemError, 2, u"5"_s)},
        // The middle is never translated, even when it is a table text.
        {1, with_middle(kMacos, 0, cancel[0]), with_middle(kMacos, 1, cancel[0])},
        // The built-in unsupported-key pattern is recognised in Chinese only.
        {1, unsupported_key(0, u"F13"_s), unsupported_key(1, u"F13"_s)},
        {2, unsupported_key(0, u"F13"_s), unsupported_key(2, u"F13"_s)},
        {0, unsupported_key(0, u"F13"_s), same},
        {0, unsupported_key(1, u"F13"_s), same},
        {1, unsupported_key(2, u"F13"_s), same},
        {2, unsupported_key(0, {}), unsupported_key(2, {})},
        // Prefix and suffix must not overlap: the Japanese system error's prefix
        // ends with the space its suffix starts with, and a text holding that
        // space once is neither an empty middle nor a negative one.
        {1, with_middle(kWindows, 2, {}).remove(windows_ja.prefix[2].size(), 1), same},
        // Unknown and near-miss texts come back unchanged; so does an index past Japanese.
        {1, u""_s, same},
        {2, u""_s, same},
        {1, cancel[1] + u" "_s, same},
        {0, cancel[1].toLower(), same},
        {2, u"完全に未知のテキスト"_s, same},
        {7, cancel[1], cancel[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << int(c.language) << " text \"" << c.text.toStdString() << '"');
        const QString& expected = c.expected.isNull() ? c.text : c.expected;
        EXPECT_EQ(retranslate_shown(c.language, c.text).toStdString(), expected.toStdString());
    }
}

TEST(TranslateMessage, LanguageIndexFromCode) {
    EXPECT_EQ(language_index(u"en"_s), 1);
    EXPECT_EQ(language_index(u"ja"_s), 2);
    for (const QString& code : {u"zh"_s, QString(), u"EN"_s, u"jp"_s, u"en "_s, u"ja-JP"_s}) {
        EXPECT_EQ(language_index(code), 0) << code.toStdString();
    }
    AppWindow window;
    EXPECT_EQ(window_language_index(window), 0);
    window.setLanguage(u"ja"_s);
    EXPECT_EQ(window_language_index(window), 2);
    EXPECT_EQ(translate_for_window(window, Message::StartCheck), text(Message::StartCheck, kLanguageJapanese));
}

// A named message reads as its Chinese text would: rows that share a text
// show alike, and a built message carries its value into every language.
TEST(TranslateMessage, NamesAndBuiltMessages) {
    EXPECT_EQ(translate_message(1, Message::AllowAccessibilityRetry), text(Message::AllowAccessibilityTryAgain, 1));
    EXPECT_EQ(translate_message(1, MessageText()), QString());
    EXPECT_EQ(translate_message(2, MessageText::macos_system_error(-50)),
              with_middle(MessagePattern::MacosSystemError, 2, u"-50"_s));
    EXPECT_EQ(translate_message(1, MessageText::runtime_probe_error(-9878)),
              with_middle(MessagePattern::RuntimeProbeError, 1, u"-9878"_s));
    EXPECT_EQ(translate_message(0, MessageText::using_it("Tool")), with_middle(MessagePattern::UsingIt, 0, u"Tool"_s));
    EXPECT_EQ(translate_message(1, MessageText::unsupported_key("Num 5")), unsupported_key(1, u"Num 5"_s));
    EXPECT_EQ(translate_message(1, shown_as_is(u"⌃ + K"_s)), u"⌃ + K"_s);
    EXPECT_EQ(translate_message(1, shown_as_is(text(Message::Cancel, 0))), text(Message::Cancel, 1));
}

TEST(MessageTable, EveryTextIsUniqueButTheSharedAccessibilityRows) {
    const auto table = message_table();
    ASSERT_EQ(table.size(), kMessageCount);
    const auto tryAgain = std::size_t(Message::AllowAccessibilityTryAgain);
    const auto retry = std::size_t(Message::AllowAccessibilityRetry);
    QHash<QString, std::size_t> owner;
    for (std::size_t r = 0; r < table.size(); ++r) {
        EXPECT_EQ(std::size_t(table[r].name), r);
        for (int c = 0; c < 3; ++c) {
            const QString text = table[r].text[c].toString();
            EXPECT_FALSE(text.isEmpty()) << "row " << r << " column " << c;
            const auto it = owner.constFind(text);
            if (it == owner.cend()) {
                owner.insert(text, r);
                continue;
            }
            if (it.value() == r) continue;  // a row may repeat its own text
            const bool allowed = it.value() == tryAgain && r == retry && c != 1;
            EXPECT_TRUE(allowed) << "row " << r << " repeats row " << it.value() << ": " << text.toStdString();
        }
    }
    EXPECT_NE(table[tryAgain].text[1], table[retry].text[1]);
}

// Every table text, in any of its languages, reaches its row's text in every
// language (the later accessibility row's shared texts reach the earlier one).
TEST(MessageTable, RoundTripThroughAllLanguages) {
    const auto table = message_table();
    const auto retry = std::size_t(Message::AllowAccessibilityRetry);
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (LanguageIndex from = 0; from < 3; ++from) {
            const std::size_t expectedRow =
                (r == retry && from != 1) ? std::size_t(Message::AllowAccessibilityTryAgain) : r;
            for (LanguageIndex to = 0; to < 3; ++to) {
                EXPECT_EQ(retranslate_shown(to, table[r].text[from].toString()), table[expectedRow].text[to])
                    << "row " << r << " from " << int(from) << " to " << int(to);
            }
        }
    }
}

// NOLINTNEXTLINE(readability-function-size): one loop level for each of pattern, value, source and target language
TEST(MessagePatterns, RoundTripThroughAllLanguages) {
    ASSERT_EQ(message_patterns().size(), kMessagePatternCount);
    for (std::size_t p = 0; p < kMessagePatternCount; ++p) {
        const auto pattern = MessagePattern(p);
        for (const QString& middle : {u"Finder"_s, u"-25"_s}) {
            for (LanguageIndex from = 0; from < 3; ++from) {
                const QString shown = with_middle(pattern, from, middle);
                const auto matched = match_message_pattern(shown, pattern);
                ASSERT_TRUE(matched.has_value()) << "pattern " << p << " from " << int(from);
                EXPECT_EQ(*matched, middle);
                for (LanguageIndex to = 0; to < 3; ++to) {
                    EXPECT_EQ(retranslate_shown(to, shown), with_middle(pattern, to, middle))
                        << "pattern " << p << " from " << int(from) << " to " << int(to);
                }
            }
        }
    }
}

TEST(MessagePatterns, FirstMatchingLanguageDecidesTheMiddle) {
    // The programs' pattern has empty prefixes: the Chinese suffix is tried
    // first, and an empty middle gives a match.
    const QString suffix = message_patterns()[std::size_t(MessagePattern::UsingIt)].suffix[0].toString();
    const auto empty = match_message_pattern(suffix, MessagePattern::UsingIt);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(match_message_pattern(suffix.chopped(1), MessagePattern::UsingIt).has_value());
    const QString prefixOnly =
        message_patterns()[std::size_t(MessagePattern::WindowsReturnedError)].prefix[kLanguageEnglish].toString();
    EXPECT_FALSE(match_message_pattern(prefixOnly, MessagePattern::WindowsReturnedError).has_value());
}

}  // namespace
}  // namespace vn
