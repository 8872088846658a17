#include "tests/support/message_texts.h"
#include "tests/support/qt_printers.h"
#include "ui/contract/AppWindow.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace vn {
namespace {

using test_support::shown_text;

using namespace Qt::Literals::StringLiterals;

TEST(AppWindowContract, Defaults) {
    AppWindow w;
    EXPECT_EQ(w.checkState(), u"idle"_s);
    EXPECT_EQ(w.language(), u"zh"_s);
    EXPECT_TRUE(w.actionEnabled());
    EXPECT_EQ(w.get_wait_ms(), 100);
    EXPECT_EQ(w.statusColor(), QColor(0xC9, 0x34, 0x2A));
    EXPECT_EQ(w.pageHeight(), 420);
    EXPECT_EQ(w.actionLabel(), shown_text(Message::StartCheck));
    EXPECT_EQ(w.statusTitle(), shown_text(Message::ChooseModifiers));
    EXPECT_EQ(w.statusDetail(), shown_text(Message::ChooseModifiersWindowsDetail));
    EXPECT_EQ(w.combinationLabel(), shown_text(Message::WaitingForKey));
    EXPECT_EQ(w.statusNote(), shown_text(Message::SafeInputNote));
    EXPECT_FALSE(w.sequenceRunning());
    EXPECT_TRUE(w.sequenceEditable());
    EXPECT_FALSE(w.isMacos());
    EXPECT_FALSE(w.professionalMode());
    EXPECT_FALSE(w.planValid());
    EXPECT_EQ(w.selectedKeyIndex(), 0);
    EXPECT_EQ(w.sequenceTab(), 0);
    EXPECT_EQ(w.guideScrollY(), 0);
    EXPECT_TRUE(w.ownerPath().isEmpty());
    EXPECT_TRUE(w.historyError().isEmpty());
    EXPECT_EQ(w.listenerCandidates()->rowCount(), 0);
    EXPECT_EQ(w.keyOptions()->rowCount(), 0);
}

TEST(AppWindowContract, NotifiesOnlyOnChange) {
    AppWindow w;
    QSignalSpy title(&w, &AppWindow::statusTitleChanged);
    QSignalSpy enabled(&w, &AppWindow::actionEnabledChanged);
    QSignalSpy colour(&w, &AppWindow::statusColorChanged);
    w.setStatusTitle(shown_text(Message::ChooseModifiers));  // the default again
    w.setActionEnabled(true);
    w.setStatusColor(QColor(0xC9, 0x34, 0x2A));
    EXPECT_EQ(title.count(), 0);
    EXPECT_EQ(enabled.count(), 0);
    EXPECT_EQ(colour.count(), 0);
    w.setStatusTitle(shown_text(Message::ChooseModifiers, kLanguageEnglish));
    w.setStatusTitle(shown_text(Message::ChooseModifiers, kLanguageEnglish));
    w.setActionEnabled(false);
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(enabled.count(), 1);

    // Derived properties notify only when their value moves.
    QSignalSpy height(&w, &AppWindow::pageHeightChanged);
    w.setIsMacos(true);  // 420 still: no combination captured
    EXPECT_EQ(height.count(), 0);
    w.setCombinationReady(true);
    EXPECT_EQ(height.count(), 1);
    w.setGuideOpen(true);
    w.setProfessionalMode(true);  // hidden under the open guide
    EXPECT_EQ(height.count(), 2);
}

// The first condition that holds wins: guide, Professional, panel, captured on macOS.
TEST(AppWindowContract, PageHeightPriority) {
    struct Case {
        bool guide, professional, panel, macos, ready;
        qreal height;
    };
    const Case cases[] = {
        {false, false, false, false, false, 420}, {false, false, false, true, false, 420},
        {false, false, false, false, true, 420},  {false, false, false, true, true, 468},
        {false, false, true, true, true, 560},    {false, false, true, false, false, 560},
        {false, true, true, true, true, 700},     {false, true, false, false, false, 700},
        {true, true, true, true, true, 620},      {true, false, false, false, false, 620},
    };
    for (const Case& c : cases) {
        AppWindow w;
        w.setGuideOpen(c.guide);
        w.setProfessionalMode(c.professional);
        w.setAppPanelOpen(c.panel);
        w.setIsMacos(c.macos);
        w.setCombinationReady(c.ready);
        EXPECT_EQ(w.pageHeight(), c.height) << c.guide << c.professional << c.panel << c.macos << c.ready;
    }
    // Closing the guide falls back to the next condition.
    AppWindow w;
    w.setIsMacos(true);
    w.setCombinationReady(true);
    w.setGuideOpen(true);
    w.setGuideOpen(false);
    EXPECT_EQ(w.pageHeight(), 468);
}

TEST(AppWindowContract, SequenceRunningAndEditable) {
    AppWindow w;
    QSignalSpy running(&w, &AppWindow::sequenceRunningChanged);
    w.setCheckState(u"sequence-testing"_s);
    EXPECT_TRUE(w.sequenceRunning());
    EXPECT_FALSE(w.sequenceEditable());
    EXPECT_EQ(running.count(), 1);
    w.setCheckState(u"sequence-result"_s);
    EXPECT_FALSE(w.sequenceRunning());
    EXPECT_TRUE(w.sequenceEditable());
    w.setPickingKey(true);
    EXPECT_FALSE(w.sequenceRunning());
    EXPECT_FALSE(w.sequenceEditable());
}

TEST(AppWindowContract, SecondHandlerReplacesTheFirst) {
    AppWindow w;
    int first = 0;
    int second = 0;
    std::pair<int, bool> args{-1, false};
    w.install(&AppWindow::historyEntryChosen, [&](int, bool) { ++first; });
    emit w.historyEntryChosen(0, false);
    w.install(&AppWindow::historyEntryChosen, [&](int index, bool remove) {
        ++second;
        args = {index, remove};
    });
    emit w.historyEntryChosen(1, true);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(args, std::make_pair(1, true));

    // A callback without a handler is a no-op, and other callbacks keep theirs.
    int checks = 0;
    w.install(&AppWindow::cancelCheck, [&] { ++checks; });
    emit w.resetCheck();
    emit w.cancelCheck();
    emit w.historyEntryChosen(2, false);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace vn
