// Every list model of the window under QAbstractItemModelTester (Fatal): the
// views trust the model's signals, so a change announced wrongly (a reset
// without begin/end, a data change outside the rows) aborts here instead of
// leaving a stale or crashing list in QML.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <memory>
#include <vector>

#include "src/pages/listener_page.h"
#include "src/pages/plan_view.h"
#include "tests/support/qt_printers.h"
#include "ui/contract/AppWindow.h"

namespace vn {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

TEST(RowModels, KeepTheModelContractThroughTheAppsChanges) {
    int argc = 1;
    char name[] = "row_models_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);  // WindowRef yields the window only on the application's thread

    AppWindow window;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
             window.listenerCandidates(), window.planSteps(), window.sentEvents(), window.responses(),
             window.historyEntries(), window.keyOptions()})
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal));

    // Start-up: key options, the plan and the history list.
    SequenceController controller;
    controller.steps = {{StepAction::KeyDown, 8, 0}, {StepAction::Wait, 0, 100}, {StepAction::KeyUp, 8, 0}};
    controller.history = {controller.steps, {{StepAction::Tap, 0, 0}}};
    fill_sequence_views(window, controller);
    EXPECT_EQ(window.planSteps()->rowCount(), 3);
    EXPECT_EQ(window.historyEntries()->rowCount(), 2);
    EXPECT_GT(window.keyOptions()->rowCount(), 0);

    // A test's progress marks rows sent; its result fills the two result lists.
    controller.completed_steps = 2;
    refresh_plan_view(window, controller);
    EXPECT_TRUE(window.planSteps()->at(1).sent);
    SentEvent down{u"C"_s, {}, {}, 0ms, 8, true};
    SentEvent up{u"C"_s, {}, {}, 120ms, 8, false};
    window.set_sent_event_rows({sent_event_item(down), sent_event_item(up)});
    ObservedResponse response;
    response.path = u"/Applications/Holder.app/Contents/MacOS/Holder"_s;
    response.link = std::pair<std::size_t, std::size_t>{0, 1};
    window.set_response_rows({response_item(response, {down, up})});
    EXPECT_EQ(window.sentEvents()->rowCount(), 2);
    EXPECT_EQ(window.responses()->rowCount(), 1);

    // Plan edits: grow, shrink to nothing; each clears the result lists.
    controller.steps.push_back({StepAction::Tap, 0, 0});
    apply_plan_change(window, controller);
    EXPECT_EQ(window.planSteps()->rowCount(), 4);
    EXPECT_EQ(window.sentEvents()->rowCount(), 0);
    controller.steps.clear();
    apply_plan_change(window, controller);
    EXPECT_EQ(window.planSteps()->rowCount(), 0);
    controller.history.erase(controller.history.begin());
    refresh_history_list(window, controller.history);
    EXPECT_EQ(window.historyEntries()->rowCount(), 1);

    // The listener candidates: listed, ticked and unticked in place, listed anew.
    window.listenerCandidates()->setRows(
        {{u"Grabber"_s, u"/p/Grabber"_s, 10, false}, {u"Other"_s, u"/p/Other"_s, 11, false}});
    const WindowRef ref(&window);
    toggle_candidate_selection(ref, 1, true);
    toggle_candidate_selection(ref, 0, true);
    toggle_candidate_selection(ref, 1, false);
    toggle_candidate_selection(ref, 2, true);  // past the end: nothing
    EXPECT_TRUE(window.listenerCandidates()->at(0).selected);
    EXPECT_FALSE(window.listenerCandidates()->at(1).selected);
    EXPECT_EQ(window.selectedAppCount(), 1);
    window.listenerCandidates()->clear();
    EXPECT_EQ(window.listenerCandidates()->rowCount(), 0);
}

// What a view hears of each change of the plan: only the rows it touches, so
// a row's item (and a button focused in it) lives on, and a screen reader is
// not told of the whole list again. Steps are named by letters here, a sent
// one in lower case; an edit the user made is heard as that edit even where
// equal steps or cleared marks hide it from a comparison.
TEST(RowModels, TellViewsOnlyWhatChanged) {
    int argc = 1;
    char name[] = "row_models_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const auto rows = [](const QString& letters) {
        QList<SequenceStepRow> out;
        for (QChar c : letters) out.append({QString(c.toUpper()), 0, 0, c.isLower()});
        return out;
    };
    struct Case {
        const char* what;
        QString before, after;
        QStringList heard;  // the model's signals, in order, with their rows
        RowEdit edit = {};
    };
    using enum RowEdit::Kind;
    const Case cases[] = {
        {"a step added", u"AB"_s, u"ABC"_s, {u"insert 2-2"_s, u"count"_s}},
        {"a first step", u""_s, u"A"_s, {u"insert 0-0"_s, u"count"_s}},
        {"the first step deleted", u"ABC"_s, u"BC"_s, {u"remove 0-0"_s, u"count"_s}},
        {"one of equal steps deleted", u"AAB"_s, u"AB"_s, {u"remove 1-1"_s, u"count"_s}},
        {"a step moved down", u"ABCD"_s, u"ACBD"_s, {u"move 2-2 to 1"_s}},
        {"the last step moved up", u"ABC"_s, u"ACB"_s, {u"move 2-2 to 1"_s}},
        {"all cleared", u"ABC"_s, u""_s, {u"remove 0-2"_s, u"count"_s}},
        {"a step changed", u"ABC"_s, u"AXC"_s, {u"data 1-1"_s}},
        {"another plan loaded", u"ABC"_s, u"XY"_s, {u"data 0-1"_s, u"remove 2-2"_s, u"count"_s}},
        {"a longer plan loaded", u"AB"_s, u"XYZ"_s, {u"data 0-1"_s, u"insert 2-2"_s, u"count"_s}},
        {"nothing changed", u"ABC"_s, u"ABC"_s, {}},
        {"the first of equal steps deleted", u"AAB"_s, u"AB"_s, {u"remove 0-0"_s, u"count"_s}, {Remove, 0}},
        {"equal steps traded", u"AAB"_s, u"AAB"_s, {u"move 1-1 to 0"_s}, {SwapWithNext, 0}},
        {"a sent step moved, the marks cleared",
         u"abc"_s,
         u"ACB"_s,
         {u"move 2-2 to 1"_s, u"data 0-2"_s},
         {SwapWithNext, 1}},
        {"a sent step deleted, the marks cleared",
         u"abC"_s,
         u"AC"_s,
         {u"remove 1-1"_s, u"count"_s, u"data 0-0"_s},
         {Remove, 1}},
        {"an edit that does not fit the rows is compared",
         u"ABC"_s,
         u"AC"_s,
         {u"remove 1-1"_s, u"count"_s},
         {SwapWithNext, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepModel model;
        model.setRows(rows(c.before));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QStringList heard;
        const auto span = [](int first, int last) { return QString::number(first) + u'-' + QString::number(last); };
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { heard << u"reset"_s; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) { heard << u"insert "_s + span(first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) { heard << u"remove "_s + span(first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [&](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             heard << u"move "_s + span(first, last) + u" to "_s + QString::number(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            heard << u"data "_s + span(from.row(), to.row());
        });
        QObject::connect(&model, &RowModelBase::countChanged, [&] { heard << u"count"_s; });
        model.updateRows(rows(c.after), c.edit);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(model.rows(), rows(c.after));
    }
}

}  // namespace
}  // namespace vn
