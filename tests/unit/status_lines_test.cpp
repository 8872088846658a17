// The page's title and explanation tell the user what happened and what to do
// next, so none of them is ever cut: in the window's own faces, every status
// the checks show, in every language, fits its line (the font shrinking where
// needed, never below the window's smallest text), and the accessible name
// carries the whole text.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QAccessible>
#include <QGuiApplication>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <string>

#include "src/macos/filters_messages.h"
#include "src/pages/check_status.h"
#include "tests/support/gui_app.h"
#include "tests/support/message_texts.h"
#include "ui/contract/AppWindow.h"
#include "ui/engine/WindowFont.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace vn {
namespace {

using test_support::shown_text;

using namespace Qt::Literals::StringLiterals;

// The statuses of the three checks as the logic writes them (Chinese, translated
// on the way into the window); a failure's title comes with each of its details.
struct Status {
    QString state;
    QString title;
    QStringList details;
};

QList<Status> statuses() {
    return {
        {u"idle"_s, shown_text(Message::ChooseModifiers), {shown_text(Message::ChooseModifiersDetail)}},
        {u"waiting-key"_s, shown_text(Message::PressOneTargetKey), {shown_text(Message::PressTargetKeyDetail)}},
        {u"reserved"_s, shown_text(Message::ShortcutInSystemSettings), {shown_text(Message::ReservedDetail)}},
        {u"occupied"_s, shown_text(Message::RegistrationConflictFound), {shown_text(Message::OccupiedDetail)}},
        {u"available"_s, shown_text(Message::TemporaryRegistrationSucceeded), {shown_text(Message::AvailableDetail)}},
        {u"error"_s,
         shown_text(Message::CheckDidNotComplete),
         {shown_text(Message::CannotReadSystemShortcuts), shown_text(Message::RegistrationRejected),
          shown_text(Message::CannotReleaseTestHotkey)}},
        {u"occupied"_s, shown_text(Message::AccessibilityRequired), {shown_text(Message::AllowThenLocate)}},
        {u"locating"_s, shown_text(Message::LocatingApp), {shown_text(Message::ObservingReceiver)}},
        {u"owner-found"_s,
         shown_text(MessageText::using_it("Holder")),
         {u"PID 4242 · /Applications/Holder.app/Contents/MacOS/Holder"_s}},
        {u"error"_s, shown_text(Message::NoReceiverObserved), {shown_text(Message::NoMatchingHotkeyEvent)}},
        {u"error"_s,
         shown_text(Message::LocationDidNotComplete),
         {shown_text(Message::ReleaseKeysBeforeLocating), shown_text(Message::CannotObserveShortcutEvents),
          shown_text(Message::CannotCreateObserver), shown_text(Message::CannotCreateShortcutInput),
          shown_text(Message::ObservationInterrupted)}},
        {u"locating"_s, shown_text(Message::CheckingListeners), {shown_text(Message::ListenerCheckDetail)}},
        {u"locating"_s, shown_text(Message::RestoringListeners), {shown_text(Message::ListenerCheckDetail)}},
        {u"filter-result"_s, shown_text(Message::ListenerCheckComplete), {shown_text(Message::ListenerCheckFinished)}},
        {u"filter-result"_s,
         shown_text(Message::NoAffectingAppConfirmed),
         {shown_text(Message::ListenerCheckFinished)}},
        {u"error"_s, shown_text(Message::ListenerCheckIncomplete),
         [] {
             QStringList details;
             for (const ListenerFault fault :
                  {ListenerFault::CannotStart, ListenerFault::CannotList, ListenerFault::ReleaseKeys,
                   ListenerFault::SecureInput, ListenerFault::AllowAccessibility, ListenerFault::ObservationBroken,
                   ListenerFault::StillBlocked, ListenerFault::Inconsistent, ListenerFault::NotRestored,
                   ListenerFault::Unsupported})
                 details << shown_text(listener_error(fault).message);
             return details;
         }()},
        {u"sequence-idle"_s, shown_text(Message::BuildKeySequence), {shown_text(Message::SequenceIdleDetail)}},
        {u"sequence-testing"_s,
         shown_text(Message::SequenceStartsSoon),
         {shown_text(Message::SequenceCountdownDetail)}},
        {u"sequence-testing"_s, shown_text(Message::TestingSequence), {shown_text(Message::SendingStepsDetail)}},
        {u"sequence-result"_s, shown_text(Message::TestStopped), {shown_text(Message::TesterDiedStateUnknown)}},
        {u"sequence-result"_s, shown_text(Message::TestDidNotComplete), {shown_text(Message::SomeStepsNotSent)}},
        {u"sequence-result"_s, shown_text(Message::TestCanceled), {shown_text(Message::StoppedSendingSequence)}},
        {u"sequence-result"_s,
         shown_text(Message::TestResultsIncomplete),
         {shown_text(Message::FullSequenceUnconfirmed)}},
        {u"sequence-result"_s,
         shown_text(Message::AppResponseLinked),
         {shown_text(Message::BindingMatchesNotExclusive)}},
        {u"sequence-result"_s,
         shown_text(Message::AppResponsesObserved),
         {shown_text(Message::ResponsesRecordedLinkUnconfirmed)}},
        {u"sequence-result"_s,
         shown_text(Message::NoAppResponseObserved),
         {shown_text(Message::NoResponseRulesNothingOut)}},
        {u"sequence-result"_s,
         shown_text(Message::CouldNotStartTest),
         {shown_text(Message::CheckComponentsOrPermissions)}},
    };
}

QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

// The pixel size the line is drawn at, after any shrinking to fit.
int shown_size(QQuickItem* line) {
    return line->property("fontInfo").value<QJSValue>().property(u"pixelSize"_s).toInt();
}

// What is wrong with a shown line: cut, too small, or heard other than shown.
std::string line_fault(QQuickItem* line) {
    const QString text = line->property("text").toString();
    const std::string shown = text.toStdString() + " (" + std::to_string(shown_size(line)) + " px)";
    if (line->property("truncated").toBool()) return "cut: " + shown;
    if (shown_size(line) < 10) return "below the smallest text: " + shown;
    if (line->property("contentWidth").toReal() > line->width()) return "wider than its line: " + shown;
    // One line may overhang its box as the toolkit draws it; more lines must fit their room.
    if (line->property("lineCount").toInt() > 1 && line->property("contentHeight").toReal() > line->height() + 0.5)
        return "taller than its room: " + shown;
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(line);
    if (!heard || heard->text(QAccessible::Name) != text) return "heard otherwise: " + shown;
    return {};
}

TEST(StatusLines, EveryStatusOfTheChecksFitsItsLineUncutInEachLanguage) {
    test_support::GuiApp app;
    test_support::MainWindowUnderTest main;
    AppWindow& window = main.window;
    QQuickWindow* quick = main.quick;
    ASSERT_NE(quick, nullptr);
    QQuickItem* title = find_item(quick->contentItem(), u"statusTitle"_s);
    QQuickItem* detail = find_item(quick->contentItem(), u"statusDetail"_s);
    ASSERT_TRUE(title && detail);

    int shrunk = 0;
    for (const char* language : {"zh", "en", "ja"}) {
        SCOPED_TRACE(language);
        window.setLanguage(QString::fromLatin1(language));
        for (const Status& status : statuses())
            for (const QString& explanation : status.details) {
                set_check_status(window, status.state, shown_as_is(status.title), shown_as_is(explanation), {}, {}, {},
                                 QColor());
                QCoreApplication::processEvents();
                EXPECT_EQ(line_fault(title), "");
                EXPECT_EQ(line_fault(detail), "");
                // A second line stays clear of the card below (at y 178).
                EXPECT_LE(detail->mapToScene({0, detail->height()}).y(), 178.0)
                    << detail->property("text").toString().toStdString();
                shrunk += shown_size(title) < 25;
            }
    }
    // English and Japanese titles were cut at the full size before.
    EXPECT_GT(shrunk, 0);
    AppWindow::setInstance(nullptr);
}

}  // namespace
}  // namespace vn
