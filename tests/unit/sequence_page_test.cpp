// The sequence page on the UI thread: plan view, editor handlers, mode switch,
// key picking and the history.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <fstream>

#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "src/pages/sequence_key_filter.h"
#include "src/pages/sequence_page.h"
#include "tests/support/message_texts.h"
#include "tests/support/plan_steps.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sequence_page_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_world.h"

namespace vn {
namespace {

using test_support::shown_text;

using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

using test_support::FakeRun;
using test_support::SequencePage;

TEST_F(SequencePage, PlanView) {
    window_.setLanguage("en");
    refresh_plan_view(window_, controller_);
    EXPECT_EQ(window_.planSteps()->rowCount(), 0);
    EXPECT_EQ(window_.planSummary(), "");
    EXPECT_FALSE(window_.planValid());
    EXPECT_EQ(window_.planMessage(), shown_text(Message::AddKeyStepsFirst, kLanguageEnglish));

    controller_.steps = {tap(0), wait(100)};
    refresh_plan_view(window_, controller_);
    const auto& rows = window_.planSteps()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (SequenceStepRow{"A", 0, 0, false}));
    EXPECT_EQ(rows[1], (SequenceStepRow{"", 3, 100, false}));
    EXPECT_EQ(window_.planSummary(), QStringLiteral("A ↕ → 100 ms"));
    EXPECT_TRUE(window_.planValid());
    EXPECT_EQ(window_.planMessage(), "");

    controller_.steps = {{StepAction::KeyDown, 127, 0}};
    refresh_plan_view(window_, controller_);
    EXPECT_EQ(window_.planSummary(), QStringLiteral("VK 127 ↓"));
    EXPECT_EQ(window_.planSteps()->at(0).keyLabel, "VK 127");

    // Rows marked sent: the last result's count wins over the running count.
    controller_.steps = {tap(0), tap(11), tap(1), tap(2)};
    controller_.completed_steps = 3;
    refresh_plan_view(window_, controller_);
    EXPECT_TRUE(window_.planSteps()->at(2).sent);
    SequenceTestResult result;
    result.completed = 2;
    controller_.last_result = result;
    refresh_plan_view(window_, controller_);
    EXPECT_TRUE(window_.planSteps()->at(1).sent);
    EXPECT_FALSE(window_.planSteps()->at(2).sent);

    refresh_history_list(window_, {{tap(0), wait(100), down(56), up(56)}});
    EXPECT_EQ(window_.historyEntries()->stringList(), QStringList{QStringLiteral("A ↕ → 100 ms → Shift ↓ → Shift ↑")});
}

TEST_F(SequencePage, StartUpFromTheHistory) {
    // Two stored plans: the editor starts with the newest.
    ASSERT_FALSE(save_sequence_history({{tap(0)}, {tap(11)}}, *history_path()));
    AppWindow fresh;
    auto controller = load_sequence_controller(fresh);
    fill_sequence_views(fresh, *controller);
    EXPECT_EQ(controller->steps, SequencePlan{tap(0)});
    EXPECT_EQ(fresh.historyEntries()->rowCount(), 2);
    EXPECT_EQ(fresh.historyError(), "");
    EXPECT_EQ(fresh.keyOptions()->rowCount(), int(key_name_table().size()));
    EXPECT_EQ(key_name_table()[std::size_t(fresh.selectedKeyIndex())].code, 8u);

    for (const auto& spoil : {std::function<void()>([] { std::ofstream(*history_path()) << "junk"; }),
                              std::function<void()>([] { unsetenv("HOME"); })}) {
        spoil();
        AppWindow broken;
        auto empty = load_sequence_controller(broken);
        fill_sequence_views(broken, *empty);
        EXPECT_EQ(broken.historyError(), "load");
        EXPECT_TRUE(empty->steps.empty());
        EXPECT_EQ(broken.historyEntries()->rowCount(), 0);
    }
}

TEST_F(SequencePage, AddStep) {
    const int shift_row = key_name_position(56);
    struct Case {
        StepAction action;
        int value;  // key row, or wait-ms for a wait
        std::optional<SequenceStep> added;
    };
    const Case cases[] = {
        {StepAction::Wait, 5, wait(20)},
        {StepAction::Wait, 5000, wait(2000)},
        {StepAction::Wait, 20, wait(20)},
        {StepAction::Wait, 2000, wait(2000)},
        {StepAction::KeyDown, shift_row, down(56)},
        {StepAction::Tap, -1, std::nullopt},
        {StepAction::Tap, int(key_name_table().size()), std::nullopt},
        {StepAction(4), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        controller_.steps.clear();
        add(c.action, c.value);
        if (c.added) {
            EXPECT_EQ(controller_.steps, SequencePlan{*c.added}) << int(c.action) << "/" << c.value;
        } else {
            EXPECT_TRUE(controller_.steps.empty()) << int(c.action) << "/" << c.value;
        }
    }

    // Heard as the Add button's doing: a wait in its milliseconds; a refused
    // add only as its refusal.
    window_.setLanguage("en");
    QStringList heard;
    QObject::connect(&window_, &AppWindow::announcementRequested,
                     [&](Topic, const QString& message) { heard << message; });
    controller_.steps = {tap(0)};
    add(StepAction::Wait, 100);
    EXPECT_EQ(heard, QStringList{"Add, Step 2: Wait 100 ms"});
    heard.clear();
    controller_.steps.assign(32, tap(0));
    fake_result();
    add(StepAction::Tap, 0);
    EXPECT_EQ(heard, QStringList{shown_text(Message::AtMost32Steps, kLanguageEnglish)});
    EXPECT_EQ(controller_.steps.size(), 32u);
    EXPECT_EQ(window_.planMessage(), shown_text(Message::AtMost32Steps, kLanguageEnglish));
    EXPECT_TRUE(controller_.last_result) << "a refused step changes nothing else";
}

TEST_F(SequencePage, EditAndClearSteps) {
    const SequencePlan abc{tap(0), tap(11), tap(8)};
    struct Case {
        int index;
        StepEditOp op;
        std::optional<SequencePlan> after;  // nothing: unchanged, results kept
    };
    const Case cases[] = {
        {0, StepEditOp::MoveUp, std::nullopt},
        {2, StepEditOp::MoveDown, std::nullopt},
        {-1, StepEditOp::Remove, std::nullopt},
        {0, StepEditOp(2), std::nullopt},
        {3, StepEditOp::Remove, std::nullopt},
        {0, StepEditOp::MoveDown, SequencePlan{tap(11), tap(0), tap(8)}},
        {2, StepEditOp::MoveUp, SequencePlan{tap(0), tap(8), tap(11)}},
        {1, StepEditOp::Remove, SequencePlan{tap(0), tap(8)}},
    };
    // Each edit made is heard once, as its button's doing and the step's
    // row in Japanese, where it now stands (a deleted one as it stood).
    window_.setLanguage("ja");
    QStringList told;
    const auto connection = QObject::connect(&window_, &AppWindow::announcementRequested,
                                             [&](Topic, const QString& message) { told << message; });
    for (const Case& c : cases) {
        controller_.steps = abc;
        fake_result();
        edit_sequence_step(window_, controller_, c.index, c.op);
        EXPECT_EQ(controller_.steps, c.after.value_or(abc)) << c.index << "/" << int(c.op);
        EXPECT_EQ(controller_.last_result.has_value(), !c.after) << c.index << "/" << int(c.op);
    }
    EXPECT_EQ(told, (QStringList{QStringLiteral("下へ、ステップ 2：押して離す A"),
                                 QStringLiteral("上へ、ステップ 2：押して離す C"),
                                 QStringLiteral("ステップを削除、ステップ 2：押して離す B")}));
    QObject::disconnect(connection);

    // Equal steps, and a test's marks that an edit clears, hide the edit from
    // a comparison of the rows: the step list still hears the step moved or
    // deleted, which its announcement and the kept focus follow.
    QStringList heard;
    QObject::connect(window_.planSteps(), &QAbstractItemModel::rowsMoved,
                     [&](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                         heard << QStringLiteral("move %1 to %2").arg(first).arg(to);
                     });
    QObject::connect(window_.planSteps(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int) { heard << QStringLiteral("remove %1").arg(first); });
    controller_.steps = {tap(0), tap(0), tap(8)};
    controller_.completed_steps = 3;
    refresh_plan_view(window_, controller_);
    edit_sequence_step(window_, controller_, 1, StepEditOp::MoveUp);
    edit_sequence_step(window_, controller_, 0, StepEditOp::MoveDown);
    edit_sequence_step(window_, controller_, 0, StepEditOp::Remove);
    EXPECT_EQ(heard, (QStringList{"move 1 to 0", "move 1 to 0", "remove 0"}));
    EXPECT_EQ(controller_.steps, (SequencePlan{tap(0), tap(8)}));

    // Clearing an empty plan still resets the page.
    controller_.steps.clear();
    fake_result();
    window_.setCheckState("sequence-result");
    clear_sequence_steps(window_, controller_);
    EXPECT_FALSE(controller_.last_result);
    EXPECT_EQ(window_.sentEvents()->rowCount(), 0);
    EXPECT_EQ(window_.sequenceTab(), 0);
    EXPECT_EQ(window_.sequenceStatus(), "");
    EXPECT_FALSE(window_.sequenceStarted());
    EXPECT_EQ(window_.checkState(), "sequence-idle");
    EXPECT_FALSE(window_.actionEnabled()) << "an empty plan cannot be tested";
}

TEST_F(SequencePage, EditsIgnoredWhilePickingOrRunning) {
    controller_.history = {{tap(11)}};
    const SequencePlan before{tap(0)};
    auto try_all = [&] {
        add(StepAction::Tap, 0);
        edit_sequence_step(window_, controller_, 0, StepEditOp::Remove);
        clear_sequence_steps(window_, controller_);
        handle_history_entry(window_, controller_, 0, false);
    };
    controller_.steps = before;
    window_.setPickingKey(true);
    try_all();
    EXPECT_EQ(controller_.steps, before);

    window_.setPickingKey(false);
    FakeRun run;
    controller_.running_test = std::move(run.handle);
    try_all();
    toggle_key_picking(window_, controller_);
    switch_mode(window_, controller_, false);
    EXPECT_EQ(controller_.steps, before);
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_TRUE(window_.professionalMode());
}

TEST_F(SequencePage, KeyPickingToggleAndPick) {
    struct Guard {
        const char* name;
        std::function<void(AppWindow&)> set;
    };
    const Guard blocked[] = {
        {"normal mode", [](AppWindow& w) { w.setProfessionalMode(false); }},
        {"guide open", [](AppWindow& w) { w.setGuideOpen(true); }},
        {"sent tab", [](AppWindow& w) { w.setSequenceTab(1); }},
        {"wait chosen", [](AppWindow& w) { w.setStepActionIndex(int(StepAction::Wait)); }},
    };
    for (const Guard& g : blocked) {
        AppWindow w;
        w.setProfessionalMode(true);
        g.set(w);
        toggle_key_picking(w, controller_);
        EXPECT_FALSE(w.get_picking_key()) << g.name;
        w.setPickingKey(true);
        pick_step_key(w, controller_, 56);
        EXPECT_TRUE(w.get_picking_key()) << g.name << ": a pick outside the conditions does nothing";
    }

    // What is heard: the picked key's name and a cancel (the prompt is the
    // window's own hint line).
    QStringList heard;
    QObject::connect(&window_, &AppWindow::announcementRequested,
                     [&](Topic, const QString& message) { heard << message; });
    window_.setKeyNotListed(true);
    toggle_key_picking(window_, controller_);
    EXPECT_TRUE(window_.get_picking_key());
    EXPECT_FALSE(window_.keyNotListed());
    pick_step_key(window_, controller_, 127);
    EXPECT_TRUE(window_.keyNotListed());
    EXPECT_TRUE(window_.get_picking_key()) << "picking goes on after an unlisted key";
    pick_step_key(window_, controller_, 56);
    EXPECT_EQ(window_.selectedKeyIndex(), key_name_position(56));
    EXPECT_FALSE(window_.get_picking_key());
    EXPECT_FALSE(window_.keyNotListed());
    EXPECT_EQ(heard, QStringList{key_name_lookup(56)});
    window_.setLanguage(QStringLiteral("en"));
    toggle_key_picking(window_, controller_);
    toggle_key_picking(window_, controller_);
    EXPECT_FALSE(window_.get_picking_key()) << "the toggle turns picking off again";
    EXPECT_EQ(heard, (QStringList{key_name_lookup(56), shown_text(Message::KeyPickCanceled, kLanguageEnglish)}));
}

// The prompt tells a VoiceOver user that the modifiers come from the list:
// told by the platform as picking begins (the stand-in's setting here).
TEST_F(SequencePage, PickingTellsWhetherVoiceOverKeepsTheModifiers) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "VoiceOver runs" : "no VoiceOver");
        if (running)
            ::setenv("VORNACLE_VOICEOVER", "1", 1);
        else
            ::unsetenv("VORNACLE_VOICEOVER");
        toggle_key_picking(window_, controller_);
        EXPECT_TRUE(window_.get_picking_key());
        EXPECT_EQ(window_.pickLeavesModifiers(), running);
        toggle_key_picking(window_, controller_);
        EXPECT_FALSE(window_.pickLeavesModifiers()) << "picking ended";
    }
}

TEST_F(SequencePage, SwitchMode) {
    AppWindow w;
    w.setCheckState("available");
    w.setCombinationReady(true);
    w.setPickingKey(true);
    switch_mode(w, controller_, false);
    EXPECT_TRUE(w.get_picking_key()) << "already in Normal mode: nothing changes";
    switch_mode(w, controller_, true);
    EXPECT_EQ(w.checkState(), "sequence-idle");
    EXPECT_FALSE(w.combinationReady());
    EXPECT_FALSE(w.get_picking_key());
    switch_mode(w, controller_, false);
    EXPECT_EQ(w.checkState(), "idle");

    w.setCheckState("locating");
    switch_mode(w, controller_, true);
    EXPECT_FALSE(w.professionalMode());
}

TEST_F(SequencePage, HistoryEntries) {
    const SequencePlan p{tap(0)}, q{tap(11)};
    ASSERT_FALSE(save_sequence_history({p, q}, *history_path()));
    controller_.history = {p, q};
    fake_result();
    handle_history_entry(window_, controller_, 1, false);
    EXPECT_EQ(controller_.steps, q);
    EXPECT_FALSE(controller_.last_result);
    handle_history_entry(window_, controller_, 2, false);
    EXPECT_EQ(controller_.steps, q) << "no such entry";

    // The lock held elsewhere: the notice, nothing else changes.
    const int lock = open(history_lock_path(*history_path()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    handle_history_entry(window_, controller_, 0, true);
    EXPECT_EQ(window_.historyError(), "save");
    EXPECT_EQ(controller_.history.size(), 2u);
    close(lock);

    handle_history_entry(window_, controller_, 1, true);
    EXPECT_EQ(controller_.history, PlanList{p});
    EXPECT_EQ(window_.historyError(), "");
    EXPECT_EQ(controller_.steps, q) << "deleting never changes the editor";
    handle_history_entry(window_, controller_, 0, true);
    EXPECT_TRUE(controller_.history.empty());
    EXPECT_EQ(window_.historyEntries()->rowCount(), 0);
    EXPECT_TRUE(load_sequence_history(*history_path())->empty());
}

}  // namespace
}  // namespace vn
