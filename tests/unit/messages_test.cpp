#include "src/pages/messages.h"

#include <gtest/gtest.h>

#include <QHash>

#include "tests/support/qt_printers.h"
#include "ui/AppWindow.h"

namespace vn {
namespace {

using namespace Qt::Literals::StringLiterals;

struct Case {
    LanguageIndex language;
    QString text;
    QString expected;
};

// The inputs that trip a naive implementation: any column recognised, the
// shared accessibility rows, empty middles, pattern order, the built-in
// pattern from Chinese only, near misses.
TEST(TranslateMessage, TableOfTrickyCases) {
    const QString same;  // marker: expect the input back
    const Case cases[] = {
        {1, u"取消"_s, u"Cancel"_s},
        {2, u"取消"_s, u"キャンセル"_s},
        {0, u"Cancel"_s, u"取消"_s},
        {1, u"キャンセル"_s, u"Cancel"_s},
        {2, u"Cancel"_s, u"キャンセル"_s},
        // Rows 86 and 116 share Chinese and Japanese: the earlier row wins.
        {1, u"请在系统设置中允许辅助功能后重试。"_s, u"Allow Accessibility in System Settings, then try again."_s},
        {1, u"システム設定でアクセシビリティを許可して再試行してください。"_s,
         u"Allow Accessibility in System Settings, then try again."_s},
        {0, u"Allow Accessibility in System Settings, then retry."_s, u"请在系统设置中允许辅助功能后重试。"_s},
        {2, u"Allow Accessibility in System Settings, then retry."_s,
         u"システム設定でアクセシビリティを許可して再試行してください。"_s},
        // Patterns, including empty middles.
        {1, u"macOS 系统错误 · -25"_s, u"macOS system error · -25"_s},
        {2, u"macOS system error · -25"_s, u"macOS システムエラー · -25"_s},
        {1, u"macOS 系统错误 · "_s, u"macOS system error · "_s},
        {1, u"Finder、Dock占用了它"_s, u"Finder、Dock is using it"_s},
        {0, u"Finder is using it"_s, u"Finder占用了它"_s},
        {1, u"占用了它"_s, same},
        {2, u" is using it"_s, same},
        {1, u"专业消息监听启动失败：Finder占用了它"_s, u"Response observer failed to start: Finder占用了它"_s},
        {2, u"运行时探测 · 错误 -1 · owner 未知"_s, u"実行時プローブ · エラー -1 · 所有者不明"_s},
        {0, u"Runtime probe · Error  · Unknown owner"_s, u"运行时探测 · 错误  · owner 未知"_s},
        {1, u"Windows 返回了系统错误 5，请再试一次。"_s, u"Windows returned system error 5. Please try again."_s},
        {1, u"Windows 返回了系统错误 5，请再试一次"_s, same},
        {2, u"Windows 系统错误 · 5"_s, u"Windows システムエラー · 5"_s},
        // The middle is never translated, even when it is a table text.
        {1, u"macOS 系统错误 · 取消"_s, u"macOS system error · 取消"_s},
        // The built-in unsupported-key pattern is recognised in Chinese only.
        {1, u"无法识别目标键“F13”，请换一个键。"_s, u"The target key “F13” is not supported. Try another key."_s},
        {2, u"无法识别目标键“F13”，请换一个键。"_s, u"対象キー「F13」を認識できません。別のキーをお試しください。"_s},
        {0, u"无法识别目标键“F13”，请换一个键。"_s, same},
        {0, u"The target key “F13” is not supported. Try another key."_s, same},
        {1, u"対象キー「F13」を認識できません。別のキーをお試しください。"_s, same},
        {2, u"无法识别目标键“”，请换一个键。"_s, u"対象キー「」を認識できません。別のキーをお試しください。"_s},
        // Prefix and suffix must not overlap.
        {1, u"无法识别目标键“，请换一个键。"_s, same},
        // Unknown and near-miss texts come back unchanged; so does an index past Japanese.
        {1, u""_s, same},
        {2, u""_s, same},
        {1, u"Cancel "_s, same},
        {0, u"cancel"_s, same},
        {2, u"完全に未知のテキスト"_s, same},
        {7, u"Cancel"_s, u"取消"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << int(c.language) << " text \"" << c.text.toStdString() << '"');
        const QString& expected = c.expected.isNull() ? c.text : c.expected;
        EXPECT_EQ(translate_message(c.language, c.text).toStdString(), expected.toStdString());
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
    EXPECT_EQ(translate_for_window(window, u"开始检测"_s).toStdString(), "検出を開始");
}

TEST(MessageTable, EveryTextIsUniqueButTheSharedAccessibilityRows) {
    const auto table = message_table();
    // The table's rows, the one telling that this app released what a dead tester left down and
    // the one telling a cancelled key pick included.
    ASSERT_EQ(table.size(), 190u);
    QHash<QString, int> owner;
    for (int r = 0; r < int(table.size()); ++r) {
        for (int c = 0; c < 3; ++c) {
            const QString text = table[r].text[c].toString();
            EXPECT_FALSE(text.isEmpty()) << "row " << r << " column " << c;
            const auto it = owner.constFind(text);
            if (it == owner.cend()) {
                owner.insert(text, r);
                continue;
            }
            if (it.value() == r) continue;  // a row may repeat its own text
            const bool allowed = it.value() == 86 && r == 116 && c != 1;
            EXPECT_TRUE(allowed) << "row " << r << " repeats row " << it.value() << ": " << text.toStdString();
        }
    }
    EXPECT_NE(table[86].text[1], table[116].text[1]);
}

// Every table text, in any of its languages, reaches its row's text in every
// language (row 116's shared texts reach row 86).
TEST(MessageTable, RoundTripThroughAllLanguages) {
    const auto table = message_table();
    for (int r = 0; r < int(table.size()); ++r) {
        for (int from = 0; from < 3; ++from) {
            const int expectedRow = (r == 116 && from != 1) ? 86 : r;
            for (LanguageIndex to = 0; to < 3; ++to) {
                EXPECT_EQ(translate_message(to, table[r].text[from].toString()), table[expectedRow].text[to])
                    << "row " << r << " from " << from << " to " << int(to);
            }
        }
    }
}

// NOLINTNEXTLINE(readability-function-size): one loop level for each of pattern, value, source and target language
TEST(MessagePatterns, RoundTripThroughAllLanguages) {
    const auto patterns = message_patterns();
    ASSERT_EQ(patterns.size(), 6u);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        for (const QString& middle : {u"Finder"_s, u"-25"_s}) {
            for (int from = 0; from < 3; ++from) {
                const QString text = patterns[p].prefix[from].toString() + middle + patterns[p].suffix[from].toString();
                const auto matched = match_message_pattern(text, p);
                ASSERT_TRUE(matched.has_value()) << "pattern " << p << " from " << from;
                EXPECT_EQ(*matched, middle);
                for (LanguageIndex to = 0; to < 3; ++to) {
                    const QString expected =
                        patterns[p].prefix[to].toString() + middle + patterns[p].suffix[to].toString();
                    EXPECT_EQ(translate_message(to, text), expected)
                        << "pattern " << p << " from " << from << " to " << int(to);
                }
            }
        }
    }
    // The built-in pattern goes out from Chinese into each language.
    const QString chinese = u"无法识别目标键“Num 5”，请换一个键。"_s;
    EXPECT_EQ(translate_message(0, chinese), chinese);
    EXPECT_EQ(translate_message(1, chinese), u"The target key “Num 5” is not supported. Try another key."_s);
    EXPECT_EQ(translate_message(2, chinese), u"対象キー「Num 5」を認識できません。別のキーをお試しください。"_s);
}

TEST(MessagePatterns, FirstMatchingLanguageDecidesTheMiddle) {
    // Row 3 has empty prefixes: the Chinese suffix is tried first, and an
    // empty middle gives a match.
    const auto empty = match_message_pattern(u"占用了它"_s, 3);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(match_message_pattern(u"占用了"_s, 3).has_value());
    EXPECT_FALSE(match_message_pattern(u"Windows returned system error "_s, 2).has_value());
}

}  // namespace
}  // namespace vn
