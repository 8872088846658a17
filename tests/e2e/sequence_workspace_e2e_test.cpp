// The real program's Professional page driven with real pointer events on an
// X server (xdotool) against a fresh world, with stored plans written
// beforehand by the program's own history code. What the window shows is read
// back from the X server; the world tool tells which keys are held.
// With VN_E2E_SHOTS set to a folder, the test leaves screenshots there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "src/sequence_history.h"
#include "standin/macos.h"
#include "tests/support/key_events.h"
#include "tests/support/plan_steps.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_fixture.h"

namespace vn {
namespace {

using namespace vn::test_support;

using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

constexpr uint32_t kShift = 56, kControl = 59, kOption = 58, kK = 40;
const SequencePlan kControlOptionK{down(kControl), down(kOption), tap(kK), up(kOption), up(kControl)};
const SequencePlan kHeldShift{down(kShift), wait(2000), wait(2000), up(kShift)};

// Window coordinates of the page (card at 28, 178; run bar at 28, 638).
constexpr int kRunX = 28 + 250 + 77, kRunY = 638 + 20;
constexpr int kStripY = 178 + 42 + 14;
constexpr quint32 kChosenTab = 0xF8FAFB, kCardFill = 0xEDF1F2;

class SequencePage : public WindowTest {
protected:
    // One world for the whole run: this process maps it once, for its own tap.
    static void SetUpTestSuite() {
        sharedWorld = QString::fromStdString(test_support::make_temp_folder("vn-sequence-world")) + "/world";
        qputenv("VORNACLE_WORLD", sharedWorld.toLocal8Bit());
    }
    static void TearDownTestSuite() {
        if (!sharedWorld.isEmpty()) QDir(QFileInfo(sharedWorld).path()).removeRecursively();
    }

    void SetUp() override {
        ASSERT_FALSE(sharedWorld.isEmpty());
        world = sharedWorld;
        parkAt = {230, 150};
        WindowTest::SetUp();
    }

    // Stores the plans, newest first, where the program will look for them.
    void storePlans(const PlanList& plans) {
        qputenv("HOME", dir.toLocal8Bit());
        const auto path = history_path();
        ASSERT_TRUE(path);
        std::filesystem::create_directories(path->parent_path());
        ASSERT_FALSE(save_sequence_history(plans, *path));
    }

    PlanList storedPlans() {
        qputenv("HOME", dir.toLocal8Bit());
        auto plans = load_sequence_history(*history_path());
        return plans ? *plans : PlanList{};
    }

    void startOnProfessionalPage() {
        ASSERT_NO_FATAL_FAILURE(startApp());
        click(200, 88);  // the mode switch's Professional half
        ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 700; })) << "the page did not switch";
        // The card is drawn.
        ASSERT_TRUE(wait_until([&] { return near(pixel(id, 230, 178 + 30), kCardFill); }));
    }

    // The face of tab k (0..2) is the chosen one; read near the right end of
    // the last tab and the left end of the first, where no label lies.
    bool tabChosen(int k, int shift) {
        const int y = 178 + 114 + shift + 4;
        const int x = k == 0 ? 28 + 16 + 10 : k == 2 ? 28 + 16 + 372 - 12 : -1;
        return near(pixel(id, x, y), kChosenTab);
    }

    // A finished test shows the Sent tab (events, no response) or the Responses tab.
    bool showsSentTab() { return !tabChosen(0, 36) && !tabChosen(2, 36); }

    static inline QString sharedWorld;
};

TEST_F(SequencePage, LoadAStoredPlanRunItAgainstAProgramThenDeleteAPlan) {
    ASSERT_EQ(run(VORNACLE_WORLD_BIN, {"program", "start", "HotkeyDemo", "--hotkey", "ctrl+option+k"}, env).code, 0);
    storePlans({kHeldShift, kControlOptionK});
    ASSERT_NO_FATAL_FAILURE(startOnProfessionalPage());
    shot("page-with-history");

    // The older plan, on the right of the strip (just left of its "×").
    click(28 + 16 + 372 - 28 - 3 - 24, kStripY);
    KeyEventRecorder posted;
    click(kRunX, kRunY);
    if (!qEnvironmentVariableIsEmpty("VN_E2E_SHOTS")) QThread::msleep(1200);  // only for the picture of the countdown
    shot("running-countdown");

    // The program answered: the engine shows the Responses tab.
    ASSERT_TRUE(wait_until([&] { return posted.sawDown(kK); })) << "the test sent nothing";
    ASSERT_TRUE(wait_until([&] { return tabChosen(2, 36); })) << "no responses shown";
    shot("responses-tab");
    // The Sent tab, then back to Responses.
    click(28 + 16 + 186, 178 + 114 + 36 + 14);
    ASSERT_TRUE(wait_until([&] { return !tabChosen(2, 36); }));
    shot("sent-tab");
    click(28 + 16 + 372 - 12, 178 + 114 + 36 + 14);
    ASSERT_TRUE(wait_until([&] { return tabChosen(2, 36); }));

    // The run stored the plan it ran as the newest; delete the other one.
    ASSERT_TRUE(wait_until([&] { return storedPlans() == PlanList{kControlOptionK, kHeldShift}; }));
    click(28 + 16 + 372 - 14, kStripY);
    ASSERT_TRUE(wait_until([&] { return storedPlans() == PlanList{kControlOptionK}; })) << "the plan was not deleted";
}

TEST_F(SequencePage, CancellingFromTheRunButtonReleasesEveryHeldKey) {
    // The stored plan holds Shift for four seconds; start-up makes it the plan being edited.
    storePlans({kHeldShift});
    ASSERT_NO_FATAL_FAILURE(startOnProfessionalPage());

    KeyEventRecorder posted;
    click(kRunX, kRunY);
    const bool wentDown = wait_until([&] { return posted.sawDown(kShift); });
    shot("cancel-pressed");
    ASSERT_TRUE(wentDown) << "Shift never went down";
    click(kRunX, kRunY);  // Cancel test

    // The run ends on its result page (what was sent), and every key that
    // went down came up again.
    ASSERT_TRUE(wait_until([&] { return showsSentTab(); })) << "the test never ended";
    shot("cancelled");
    EXPECT_TRUE(wait_until([&] { return posted.released(); })) << "keys left down";
    for (const auto& [key, open] : posted.balance()) EXPECT_EQ(open, 0) << "key " << key << " left down";
}

// The step editor by pointer and keyboard only: compose a plan, move,
// delete and re-add steps, pick K by pressing it, run the plan against a
// program that holds ⌃⌥K, and find the plan again after a restart.
TEST_F(SequencePage, ComposeAPlanInTheEditorRunItAndFindItAfterARestart) {
    ASSERT_EQ(run(VORNACLE_WORLD_BIN, {"program", "start", "HotkeyDemo", "--hotkey", "ctrl+option+k"}, env).code, 0);
    ASSERT_NO_FATAL_FAILURE(startOnProfessionalPage());

    // Places in the window without stored plans: the form and its titles,
    // and the rows of the list (34 px apart).
    constexpr int kActionX = 94, kKeyX = 222, kSpinTextX = 180, kAddX = 358, kFormY = 544, kPickY = 510;
    constexpr int kListX = 44, kListY = 332;
    const auto keys = [&](const QStringList& names) { run("xdotool", QStringList{"key", "--delay", "40"} + names); };
    const auto repeat = [](const QString& key, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) out << key;
        return out;
    };
    // A drop-down focused by the pointer (its list closed again) and set
    // from the keyboard: to the top, then down to the row.
    const auto choose = [&](int x, int row) {
        click(x, kFormY);
        keys(QStringList{"Escape"} + repeat("Up", 40) + repeat("Down", row));
    };
    // The first key rows are Ctrl and Option.
    const auto chooseKeyRow = [&](int row) { choose(kKeyX, row); };
    const auto badgeShown = [&](int row, quint32 colour, int shift = 0) {
        return near(pixel(id, kListX + 5, kListY + shift + 34 * row + 16), colour);
    };
    constexpr quint32 kBadge = 0xE2E8EB, kSentBadge = 0xD8ECEB, kAddBorder = 0xAAB6BC, kDimmedAddBorder = 0xD1D8DB;

    ASSERT_TRUE(wait_until([&] { return near(pixel(id, 300, kFormY), kAddBorder); })) << "no Add button";
    shot("editor-empty");

    choose(kActionX, 1);  // Key down
    chooseKeyRow(0);      // Ctrl
    click(kAddX, kFormY);
    chooseKeyRow(1);  // Option
    click(kAddX, kFormY);
    ASSERT_TRUE(wait_until([&] { return badgeShown(1, kBadge); })) << "two steps were not added";

    // K by pressing it: the form is disabled while a key is awaited.
    choose(kActionX, 0);  // Tap
    click(kAddX, kPickY);
    ASSERT_TRUE(wait_until([&] { return near(pixel(id, 300, kFormY), kDimmedAddBorder); })) << "picking did not start";
    shot("picking");
    keys({"k"});
    ASSERT_TRUE(wait_until([&] { return near(pixel(id, 300, kFormY), kAddBorder); }))
        << "the picked key did not end picking";
    click(kAddX, kFormY);

    // A wait of 100 ms, the spin box stepped from the keyboard.
    choose(kActionX, 3);  // Wait
    click(kSpinTextX, kFormY);
    keys({"Up", "Up", "Down", "Down"});
    click(kAddX, kFormY);
    ASSERT_TRUE(wait_until([&] { return badgeShown(3, kBadge); })) << "four steps were not added";

    // Down and back up again; delete the wait and add it back.
    click(372, kListY + 14);           // row 1: Move down
    click(344, kListY + 34 + 14);      // row 2: Move up
    click(400, kListY + 3 * 34 + 14);  // row 4: Delete step
    ASSERT_TRUE(wait_until([&] { return !badgeShown(3, kBadge); })) << "the step was not deleted";
    click(kAddX, kFormY);
    ASSERT_TRUE(wait_until([&] { return badgeShown(3, kBadge); })) << "the wait was not added back";

    choose(kActionX, 2);  // Key up
    chooseKeyRow(1);      // Option
    click(kAddX, kFormY);
    chooseKeyRow(0);  // Ctrl
    click(kAddX, kFormY);
    const bool runnable = wait_until([&] { return near(pixel(id, 28 + 250 + 8, kRunY), 0x007A7E); });
    shot("editor-six-steps");
    ASSERT_TRUE(runnable) << "the plan is not runnable";

    const SequencePlan composed{down(kControl), down(kOption), tap(kK), wait(100), up(kOption), up(kControl)};
    KeyEventRecorder posted;
    click(kRunX, kRunY);
    ASSERT_TRUE(wait_until([&] { return tabChosen(2, 36); })) << "no responses shown";
    shot("after-run-responses");
    EXPECT_TRUE(wait_until([&] { return posted.sawDown(kK) && posted.released(); })) << "K never went down and up";
    EXPECT_TRUE(posted.sawDown(kK));
    for (const auto& [key, open] : posted.balance()) EXPECT_EQ(open, 0) << "key " << key << " left down";
    ASSERT_TRUE(wait_until([&] { return !storedPlans().empty(); }));
    EXPECT_EQ(storedPlans().front(), composed);

    click(28 + 16 + 186, 178 + 114 + 36 + 14);  // the Sent tab
    ASSERT_TRUE(wait_until([&] { return showsSentTab(); }));
    shot("after-run-sent");
    click(28 + 16 + 10, 178 + 114 + 36 + 14);  // back to the editor: every step is marked sent
    ASSERT_TRUE(wait_until([&] { return tabChosen(0, 36); }));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(wait_until([&] { return badgeShown(row, kSentBadge, 36); })) << "row " << row;
    shot("after-run-editor");

    // A new start shows the plan as the newest stored one, ready to edit.
    app->signal(SIGTERM);
    ASSERT_NE(app->wait(std::chrono::seconds(60)), -1);
    ASSERT_NO_FATAL_FAILURE(startOnProfessionalPage());
    ASSERT_TRUE(wait_until([&] { return badgeShown(2, kBadge, 36); })) << "the stored plan is not in the editor";
    EXPECT_EQ(storedPlans().front(), composed);
    shot("restarted");
}

}  // namespace
}  // namespace vn
