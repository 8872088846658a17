// The core's window handlers: language change, cancel, reset and the openers.
#include "normal_support.h"
#include "src/pages/check_status.h"
#include "src/pages/language_choice.h"
#include "src/pages/messages.h"
#include "src/pages/openers.h"

namespace vn {
namespace {

class HandlersTest : public test::WorldTest {
protected:
    AppWindow window;
    WindowRef ref{&window};
};

TEST_F(HandlersTest, LanguageChangeRetranslatesEveryShownText) {
    reset_check_status(window);
    window.setSequenceStatus(QStringLiteral("请先添加按键步骤。"));
    window.setResultDetails(QStringLiteral("PID 42 · /Applications/Tool.app\r\n选择修饰键\n/opt/x\n"));

    apply_language_choice(ref, QStringLiteral("en"));
    EXPECT_EQ(window.language(), "en");
    EXPECT_EQ(window.statusTitle(), "Choose modifiers");
    EXPECT_EQ(window.actionLabel(), "Start check");
    EXPECT_EQ(window.statusNote(), "Safe input · Full shortcut not sent");
    EXPECT_EQ(window.combinationLabel(), "Waiting for a key");
    EXPECT_EQ(window.checkState(), "idle");
    EXPECT_EQ(window.resultDetails(), "PID 42 · /Applications/Tool.app\nChoose modifiers\n/opt/x");
    EXPECT_NE(window.sequenceStatus(), "请先添加按键步骤。");

    // Shown in English, found again and written in Japanese.
    apply_language_choice(ref, QStringLiteral("ja"));
    const QString japaneseTitle = translate_message(kLanguageJapanese, QStringLiteral("选择修饰键"));
    EXPECT_NE(japaneseTitle, "选择修饰键");
    EXPECT_EQ(window.statusTitle(), japaneseTitle);
    EXPECT_EQ(window.resultDetails(), "PID 42 · /Applications/Tool.app\n" + japaneseTitle + "\n/opt/x");

    // Any other code is stored as given and shows Chinese.
    apply_language_choice(ref, QStringLiteral("de"));
    EXPECT_EQ(window.language(), "de");
    EXPECT_EQ(window.statusTitle(), "选择修饰键");
    EXPECT_EQ(window.sequenceStatus(), "请先添加按键步骤。");
}

TEST_F(HandlersTest, LanguageChangeTranslatesPatternTexts) {
    set_check_status(window, QStringLiteral("owner-found"), QStringLiteral("Tool占用了它"), QString(),
                     QStringLiteral("⌃ + ⌥ + K"), QStringLiteral("macOS 系统错误 · -50"), QString(), Qt::black);
    apply_language_choice(ref, QStringLiteral("en"));
    EXPECT_EQ(window.statusTitle(), "Tool is using it");
    EXPECT_EQ(window.statusNote(), "macOS system error · -50");
    EXPECT_EQ(window.combinationLabel(), "⌃ + ⌥ + K");
}

TEST(TranslateLines, SplitsAtLineBreaks) {
    EXPECT_EQ(translate_lines(kLanguageEnglish, QString()), QString());
    EXPECT_EQ(translate_lines(kLanguageEnglish, QStringLiteral("\n")), QString());
    EXPECT_EQ(translate_lines(kLanguageEnglish, QStringLiteral("a\n\nb")), QStringLiteral("a\n\nb"));
    EXPECT_EQ(translate_lines(kLanguageEnglish, QStringLiteral("选择修饰键\r")), QStringLiteral("Choose modifiers"));
}

TEST_F(HandlersTest, CancelDuringListenerCheckKeepsLocatingAndDisablesTheButton) {
    auto cell = make_cancel_cell();
    const CancelFlag flag = make_cancel_flag();
    *cell = flag;
    window.setLanguage(QStringLiteral("en"));
    set_check_status(window, QStringLiteral("locating"), QStringLiteral("正在检查全局监听"), QString(), QString(),
                     QString(), QStringLiteral("取消"), Qt::black);
    window.setListenerCheckRunning(true);

    cancel_running_check(ref, cell);
    EXPECT_TRUE(flag->load());
    EXPECT_EQ(*cell, nullptr);
    EXPECT_EQ(window.checkState(), "locating");
    EXPECT_EQ(window.statusTitle(), "Restoring global listeners");
    EXPECT_FALSE(window.actionEnabled());

    // A second cancel finds the cell empty and only repeats the page change.
    window.setActionEnabled(true);
    cancel_running_check(ref, cell);
    EXPECT_FALSE(window.actionEnabled());
}

TEST_F(HandlersTest, CancelOtherwiseResetsThePage) {
    auto cell = make_cancel_cell();
    const CancelFlag flag = make_cancel_flag();
    *cell = flag;
    set_check_status(window, QStringLiteral("waiting-key"), QStringLiteral("请按一个目标键"), QString(), QString(),
                     QString(), QStringLiteral("取消"), Qt::black);
    cancel_running_check(ref, cell);
    EXPECT_TRUE(flag->load());
    EXPECT_EQ(window.checkState(), "idle");
    cancel_running_check(ref, cell);
    EXPECT_EQ(window.checkState(), "idle");

    // Without a window the flag is still set.
    auto orphan = make_cancel_cell();
    *orphan = make_cancel_flag();
    const CancelFlag orphanFlag = *orphan;
    cancel_running_check(WindowRef(), orphan);
    EXPECT_TRUE(orphanFlag->load());
}

TEST_F(HandlersTest, ResetReturnsToTheResting) {
    set_check_status(window, QStringLiteral("available"), QStringLiteral("此组合可临时注册"), QString(), QString(),
                     QString(), QString(), Qt::black);
    window.setProfessionalMode(true);
    reset_normal_check(ref);
    EXPECT_EQ(window.checkState(), "sequence-idle");
    window.setProfessionalMode(false);
    reset_normal_check(ref);
    EXPECT_EQ(window.checkState(), "idle");
}

TEST_F(HandlersTest, RevealPassesThePathAsOneArgument) {
    reveal_in_finder(ref);
    EXPECT_TRUE(opened(std::chrono::milliseconds(300)).isEmpty());

    const QString path = QStringLiteral("/tmp/odd name; $(touch x)/Tool.app/Contents/MacOS/Tool");
    window.setOwnerPath(path);
    reveal_in_finder(ref);
    EXPECT_EQ(opened(), (QStringList{"-R", path}));
}

TEST_F(HandlersTest, RevealThatCannotStartSaysSoInTheNote) {
    setenv("VORNACLE_OPENER", (folder + "/missing-opener").c_str(), 1);
    window.setLanguage(QStringLiteral("en"));
    window.setOwnerPath(QStringLiteral("/opt/Tool.app/Contents/MacOS/Tool"));
    reveal_in_finder(ref);
    EXPECT_EQ(window.statusNote(),
              translate_message(kLanguageEnglish, QStringLiteral("无法打开文件位置 · 请按上方路径手动打开")));
}

TEST_F(HandlersTest, RepositoryLinkOpensTheConfiguredAddress) {
    open_repository_link();
    EXPECT_EQ(opened(), QStringList{QStringLiteral(VORNACLE_REPOSITORY_URL)});

    setenv("VORNACLE_OPENER", (folder + "/missing-opener").c_str(), 1);
    testing::internal::CaptureStderr();
    open_repository_link();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Could not open GitHub: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
}

}  // namespace
}  // namespace vn
