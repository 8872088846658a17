// The core's window handlers: language change, cancel, reset and the openers.
#include "src/pages/check_status.h"
#include "src/pages/language_choice.h"
#include "src/pages/messages.h"
#include "src/pages/openers.h"
#include "tests/support/captured_stderr.h"
#include "tests/support/message_texts.h"
#include "tests/support/opener_world.h"

namespace vn {
namespace {

using test_support::shown_text;

class HandlersTest : public test_support::WorldTest {
protected:
    AppWindow window;
    WindowRef ref{&window};
};

// The page is first reset to its resting texts, then the sequence line and details are filled with
// messages; a language change must rewrite every field holding a known message and keep lines that
// are not messages as they are.
TEST_F(HandlersTest, LanguageChangeRetranslatesEveryShownText) {
    reset_check_status(window);
    window.setSequenceStatus(shown_text(Message::AddKeyStepsFirst));
    // The details mix a plain line, a message and a path, joined by "\r\n" and ending in "\n"; the
    // expectation below shows lines are split, translated one by one and rejoined with "\n", so
    // the carriage return and the trailing break both disappear.
    window.setResultDetails(QStringLiteral("PID 42 · /Applications/Tool.app\r\n") +
                            shown_text(Message::ChooseModifiers) + QStringLiteral("\n/opt/x\n"));

    apply_language_choice(ref, QStringLiteral("en"));
    EXPECT_EQ(window.language(), "en");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ChooseModifiers, kLanguageEnglish));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::StartCheck, kLanguageEnglish));
    EXPECT_EQ(window.statusNote(), shown_text(Message::SafeInputNote, kLanguageEnglish));
    EXPECT_EQ(window.combinationLabel(), shown_text(Message::WaitingForKey, kLanguageEnglish));
    // A language change rewrites texts only; the check state is left as it was.
    EXPECT_EQ(window.checkState(), "idle");
    EXPECT_EQ(window.resultDetails(), "PID 42 · /Applications/Tool.app\n" +
                                          shown_text(Message::ChooseModifiers, kLanguageEnglish) + "\n/opt/x");
    // The sequence line was a message too, so it no longer shows its default-language form.
    EXPECT_NE(window.sequenceStatus(), shown_text(Message::AddKeyStepsFirst));

    // Shown in English, found again and written in Japanese.
    apply_language_choice(ref, QStringLiteral("ja"));
    const QString japaneseTitle = shown_text(Message::ChooseModifiers, kLanguageJapanese);
    // Guard: if both languages gave the same text, the next check would pass without any
    // translation happening.
    EXPECT_NE(japaneseTitle, shown_text(Message::ChooseModifiers));
    EXPECT_EQ(window.statusTitle(), japaneseTitle);
    EXPECT_EQ(window.resultDetails(), "PID 42 · /Applications/Tool.app\n" + japaneseTitle + "\n/opt/x");

    // Any other code is stored as given and shows Chinese.
    apply_language_choice(ref, QStringLiteral("de"));
    // The unknown code is kept verbatim, while the texts fall back to the form shown_text gives
    // with no language argument.
    EXPECT_EQ(window.language(), "de");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ChooseModifiers));
    EXPECT_EQ(window.sequenceStatus(), shown_text(Message::AddKeyStepsFirst));
}

// Messages built from a pattern, such as an app name or an error number, must translate with their
// argument kept, while a label marked with shown_as_is stays byte for byte.
TEST_F(HandlersTest, LanguageChangeTranslatesPatternTexts) {
    set_check_status(window, QStringLiteral("owner-found"), MessageText::using_it("Tool"), {},
                     shown_as_is(QStringLiteral("⌃ + ⌥ + K")), MessageText::macos_system_error(-50), {}, Qt::black);
    apply_language_choice(ref, QStringLiteral("en"));
    EXPECT_EQ(window.statusTitle(), shown_text(MessageText::using_it("Tool"), kLanguageEnglish));
    EXPECT_EQ(window.statusNote(), shown_text(MessageText::macos_system_error(-50), kLanguageEnglish));
    EXPECT_EQ(window.combinationLabel(), "⌃ + ⌥ + K");
}

// An empty input and a lone "\n" both give an empty string, an inner blank line survives between
// lines that are not messages, and a trailing "\r" is dropped before the line is matched as a
// message.
TEST(TranslateLines, SplitsAtLineBreaks) {
    EXPECT_EQ(translate_lines(kLanguageEnglish, QString()), QString());
    EXPECT_EQ(translate_lines(kLanguageEnglish, QStringLiteral("\n")), QString());
    EXPECT_EQ(translate_lines(kLanguageEnglish, QStringLiteral("a\n\nb")), QStringLiteral("a\n\nb"));
    EXPECT_EQ(translate_lines(kLanguageEnglish, shown_text(Message::ChooseModifiers) + QStringLiteral("\r")),
              shown_text(Message::ChooseModifiers, kLanguageEnglish));
}

// During the listener check, cancel sets the flag and empties the cell, but the page stays
// "locating" with the restoring title and a disabled action, so it waits for the listeners to come
// back instead of resetting.
TEST_F(HandlersTest, CancelDuringListenerCheckKeepsLocatingAndDisablesTheButton) {
    auto cell = make_cancel_cell();
    const CancelFlag flag = make_cancel_flag();
    *cell = flag;
    window.setLanguage(QStringLiteral("en"));
    set_check_status(window, QStringLiteral("locating"), Message::CheckingListeners, {}, {}, {}, Message::Cancel,
                     Qt::black);
    window.setListenerCheckRunning(true);

    cancel_running_check(ref, cell);
    EXPECT_TRUE(flag->load());
    EXPECT_EQ(*cell, nullptr);
    EXPECT_EQ(window.checkState(), "locating");
    EXPECT_EQ(window.statusTitle(), shown_text(Message::RestoringListeners, kLanguageEnglish));
    EXPECT_FALSE(window.actionEnabled());

    // A second cancel finds the cell empty and only repeats the page change.
    window.setActionEnabled(true);
    // The action is disabled again even though the cell is now null, so the page change does not
    // depend on a flag being present.
    cancel_running_check(ref, cell);
    EXPECT_FALSE(window.actionEnabled());
}

// Outside the listener check, cancel sets the flag and returns the page to "idle"; a repeat on the
// emptied cell leaves it there.
TEST_F(HandlersTest, CancelOtherwiseResetsThePage) {
    auto cell = make_cancel_cell();
    const CancelFlag flag = make_cancel_flag();
    *cell = flag;
    set_check_status(window, QStringLiteral("waiting-key"), Message::PressOneTargetKey, {}, {}, {}, Message::Cancel,
                     Qt::black);
    cancel_running_check(ref, cell);
    EXPECT_TRUE(flag->load());
    EXPECT_EQ(window.checkState(), "idle");
    cancel_running_check(ref, cell);
    EXPECT_EQ(window.checkState(), "idle");

    // Without a window the flag is still set.
    auto orphan = make_cancel_cell();
    *orphan = make_cancel_flag();
    // Copied before the call, because cancel clears the cell.
    const CancelFlag orphanFlag = *orphan;
    // A default WindowRef refers to no window.
    cancel_running_check(WindowRef(), orphan);
    EXPECT_TRUE(orphanFlag->load());
}

// Reset picks the resting state from the mode alone: "sequence-idle" in professional mode, "idle"
// otherwise, whatever the page showed before.
TEST_F(HandlersTest, ResetReturnsToTheResting) {
    set_check_status(window, QStringLiteral("available"), Message::TemporaryRegistrationSucceeded, {}, {}, {}, {},
                     Qt::black);
    window.setProfessionalMode(true);
    reset_normal_check(ref);
    EXPECT_EQ(window.checkState(), "sequence-idle");
    window.setProfessionalMode(false);
    reset_normal_check(ref);
    EXPECT_EQ(window.checkState(), "idle");
}

TEST_F(HandlersTest, RevealPassesThePathAsOneArgument) {
    reveal_in_finder(ref);
    // With no owner path set, nothing is started, so no record appears within the wait.
    EXPECT_FALSE(openedWithin(std::chrono::milliseconds(300)));

    // Spaces, a semicolon and a command substitution must all reach the opener inside one argument
    // after "-R", which shows the path is passed without any shell splitting or running it.
    const QString path = QStringLiteral("/tmp/odd name; $(touch x)/Tool.app/Contents/MacOS/Tool");
    window.setOwnerPath(path);
    reveal_in_finder(ref);
    EXPECT_EQ(opened(), (QStringList{"-R", path}));
}

TEST_F(HandlersTest, RevealThatCannotStartSaysSoInTheNote) {
    // An opener path that does not exist makes the start fail, and the handler reports that in the
    // status note.
    setenv("VORNACLE_OPENER", (folder + "/missing-opener").c_str(), 1);
    window.setLanguage(QStringLiteral("en"));
    window.setOwnerPath(QStringLiteral("/opt/Tool.app/Contents/MacOS/Tool"));
    reveal_in_finder(ref);
    EXPECT_EQ(window.statusNote(), shown_text(Message::CannotOpenFileLocation, kLanguageEnglish));
}

// The link opens the address compiled in as VORNACLE_REPOSITORY_URL; a failed start writes one
// line to standard error.
TEST_F(HandlersTest, RepositoryLinkOpensTheConfiguredAddress) {
    open_repository_link();
    EXPECT_EQ(opened(), QStringList{QStringLiteral(VORNACLE_REPOSITORY_URL)});

    setenv("VORNACLE_OPENER", (folder + "/missing-opener").c_str(), 1);
    vn::test_support::CapturedStderr captured;
    open_repository_link();
    const std::string err = captured.text();
    // rfind with position 0 matches only at the start, so this checks the message begins with the
    // prefix.
    EXPECT_EQ(err.rfind("Could not open GitHub: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
}

}  // namespace
}  // namespace vn
