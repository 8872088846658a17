#include "src/pages/check_status.h"

#include <gtest/gtest.h>

#include "src/key_names.h"
#include "tests/support/message_texts.h"
#include "tests/support/qt_printers.h"
#include "ui/contract/AppWindow.h"

namespace vn {
namespace {

using test_support::shown_text;

using namespace Qt::Literals::StringLiterals;

class CheckStatus : public testing::Test {
protected:
    // A window with the leftovers of an earlier state that every call must clear.
    void dirty() {
        window.setOwnerPath(u"/Applications/Other.app/Contents/MacOS/Other"_s);
        window.setActionEnabled(false);
        window.setCombinationReady(true);
        window.setAppPanelOpen(true);
    }
    AppWindow window;
};

TEST_F(CheckStatus, WritesTranslatedTextsAndClearsPerCallState) {
    window.setLanguage(u"en"_s);
    dirty();
    const QString badge = hotkey_label(0x1100, u"A"_s);
    set_check_status(window, u"available"_s, Message::TemporaryRegistrationSucceeded, Message::RegistrationReleased,
                     shown_as_is(badge), Message::RegistrationCheckNote, Message::CheckAnother,
                     QColor(0x00, 0x7A, 0x7E));
    EXPECT_EQ(window.checkState(), u"available"_s);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::TemporaryRegistrationSucceeded, kLanguageEnglish));
    EXPECT_EQ(window.statusDetail(), shown_text(Message::RegistrationReleased, kLanguageEnglish));
    EXPECT_EQ(window.combinationLabel(), badge);  // not a table text: shown as is
    EXPECT_EQ(window.statusNote(), shown_text(Message::RegistrationCheckNote, kLanguageEnglish));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::CheckAnother, kLanguageEnglish));
    EXPECT_EQ(window.statusColor(), QColor(0x00, 0x7A, 0x7E));
    EXPECT_TRUE(window.actionEnabled());
    EXPECT_TRUE(window.ownerPath().isEmpty());
    EXPECT_TRUE(window.combinationReady());
    EXPECT_TRUE(window.appPanelOpen());
}

// Only exactly "idle" and "waiting-key" drop the captured combination and the panel.
TEST_F(CheckStatus, CombinationAndPanelClearedOnlyForIdleAndWaitingKey) {
    const std::pair<QString, bool> cases[] = {
        {u"idle"_s, true},       {u"waiting-key"_s, true},  {u"locating"_s, false},
        {u"available"_s, false}, {u"owner-found"_s, false}, {u"sequence-idle"_s, false},
        {u"Idle"_s, false},      {u"idle "_s, false},       {u"waiting"_s, false},
    };
    for (const auto& [state, clears] : cases) {
        SCOPED_TRACE(state.toStdString());
        dirty();
        set_check_status(window, state, {}, {}, {}, {}, {}, QColor(0xC9, 0x34, 0x2A));
        EXPECT_EQ(window.checkState(), state);
        EXPECT_EQ(window.combinationReady(), !clears);
        EXPECT_EQ(window.appPanelOpen(), !clears);
        EXPECT_TRUE(window.actionEnabled());
        EXPECT_TRUE(window.ownerPath().isEmpty());
    }
}

TEST_F(CheckStatus, StateChangesBeforeAnyText) {
    QString stateWhenTitleChanged;
    QObject::connect(&window, &AppWindow::statusTitleChanged, [&] { stateWhenTitleChanged = window.checkState(); });
    set_check_status(window, u"error"_s, Message::CheckDidNotComplete, {}, {}, {}, {}, QColor(0xA3, 0x3B, 0x32));
    EXPECT_EQ(stateWhenTitleChanged, u"error"_s);
}

TEST_F(CheckStatus, ResetInNormalModeShowsIdleInTheWindowLanguage) {
    set_check_status(window, u"error"_s, Message::CheckDidNotComplete, {}, {}, {}, {}, QColor(0xA3, 0x3B, 0x32));
    dirty();
    window.setLanguage(u"en"_s);
    reset_check_status(window);
    EXPECT_EQ(window.checkState(), u"idle"_s);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ChooseModifiers, kLanguageEnglish));
    EXPECT_EQ(window.statusDetail(), shown_text(Message::ChooseModifiersDetail, kLanguageEnglish));
    EXPECT_EQ(window.combinationLabel(), shown_text(Message::WaitingForKey, kLanguageEnglish));
    EXPECT_EQ(window.statusNote(), shown_text(Message::SafeInputNote, kLanguageEnglish));
    EXPECT_EQ(window.actionLabel(), shown_text(Message::StartCheck, kLanguageEnglish));
    EXPECT_EQ(window.statusColor(), QColor(0xC9, 0x34, 0x2A));
    EXPECT_TRUE(window.actionEnabled());
    EXPECT_FALSE(window.combinationReady());
    EXPECT_FALSE(window.appPanelOpen());
    EXPECT_TRUE(window.ownerPath().isEmpty());

    window.setLanguage(u"EN"_s);  // not a language code: Chinese
    reset_check_status(window);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ChooseModifiers));
    EXPECT_EQ(window.statusDetail(), shown_text(Message::ChooseModifiersDetail));
}

TEST_F(CheckStatus, ResetInProfessionalModeFollowsPlanValidity) {
    window.setProfessionalMode(true);
    window.setLanguage(u"ja"_s);
    dirty();
    window.setPlanValid(false);
    reset_check_status(window);
    EXPECT_EQ(window.checkState(), u"sequence-idle"_s);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::BuildKeySequence, kLanguageJapanese));
    EXPECT_EQ(window.statusDetail(), shown_text(Message::SequenceIdleDetail, kLanguageJapanese));
    EXPECT_TRUE(window.combinationLabel().isEmpty());
    EXPECT_TRUE(window.statusNote().isEmpty());
    EXPECT_EQ(window.actionLabel(), shown_text(Message::TestSequence, kLanguageJapanese));
    EXPECT_EQ(window.statusColor(), QColor(0x00, 0x7A, 0x7E));
    EXPECT_FALSE(window.actionEnabled());
    EXPECT_TRUE(window.ownerPath().isEmpty());
    // Not "idle": the captured combination and the panel stay.
    EXPECT_TRUE(window.combinationReady());
    EXPECT_TRUE(window.appPanelOpen());

    window.setPlanValid(true);
    reset_check_status(window);
    EXPECT_TRUE(window.actionEnabled());
    reset_sequence_status(window);
    EXPECT_TRUE(window.actionEnabled());
    EXPECT_EQ(window.checkState(), u"sequence-idle"_s);
}

}  // namespace
}  // namespace vn
