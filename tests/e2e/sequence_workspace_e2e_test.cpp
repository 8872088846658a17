// The real program's Professional page driven with real pointer events on an
// X server (xdotool) against a fresh world, with stored plans written
// beforehand by the program's own history code. What the window shows is read
// back from the X server; the world tool tells which keys are held.
// With VN_E2E_SHOTS set to a folder, the test leaves screenshots there.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtEndian>

#include "src/sequence_history.h"
#include "x_window.h"

namespace vn {
namespace {

using namespace xwindow;

SequenceStep tap(uint32_t k) { return {Tap, k, 0}; }
SequenceStep down(uint32_t k) { return {KeyDown, k, 0}; }
SequenceStep up(uint32_t k) { return {KeyUp, k, 0}; }
SequenceStep wait(uint32_t ms) { return {Wait, 0, ms}; }

constexpr uint32_t kShift = 56, kControl = 59, kOption = 58, kK = 40;
const SequencePlan kControlOptionK{down(kControl), down(kOption), tap(kK), up(kOption), up(kControl)};
const SequencePlan kHeldShift{down(kShift), wait(2000), up(kShift)};

// Window coordinates of the page (card at 28, 178; run bar at 28, 638).
constexpr int kRunX = 28 + 250 + 77, kRunY = 638 + 20;
constexpr int kStripY = 178 + 42 + 14;
constexpr quint32 kChosenTab = 0xF8FAFB, kCardFill = 0xEDF1F2;

class SequencePage : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty() ||
            QStandardPaths::findExecutable("xwd").isEmpty())
            GTEST_SKIP() << "needs an X server with xdotool and xwd (run the suite under xvfb-run)";
        char pattern[] = "/tmp/vn-sequence-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        env = QProcessEnvironment::systemEnvironment();
        env.insert("VORNACLE_WORLD", dir + "/world");
        env.insert("HOME", dir);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VORNACLE_OPENER", "/bin/true");
    }

    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(8000)) {
                app.kill();
                app.waitForFinished(2000);
            }
        }
        if (!dir.isEmpty()) {
            run(VORNACLE_WORLD_BIN, {"program", "stop", "HotkeyDemo"}, env);
            run(VORNACLE_WORLD_BIN, {"reset"}, env);
            QDir(dir).removeRecursively();
        }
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
        app.setProcessEnvironment(env);
        app.start(VORNACLE_BIN, {});
        ASSERT_TRUE(waitFor([&] { return !(id = findWindow("^Vornacle v")).isEmpty(); }, 20000)) << "no window";
        ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 420; }));
        click(200, 88);  // the mode switch's Professional half
        ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 700; })) << "the page did not switch";
        // The card is drawn.
        ASSERT_TRUE(waitFor([&] { return near(pixel(id, 230, 178 + 30), kCardFill); }));
    }

    void click(int x, int y) {
        run("xdotool", {"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"});
        // Away from every control, so no hover changes what is read back.
        run("xdotool", {"mousemove", "--window", id, "230", "150"});
    }

    QJsonArray heldKeys() {
        const Output out = run(VORNACLE_WORLD_BIN, {"status"}, env);
        return QJsonDocument::fromJson(out.out).object().value("heldKeys").toArray();
    }

    // The face of tab k (0..2) is the chosen one; read near the right end of
    // the last tab and the left end of the first, where no label lies.
    bool tabChosen(int k, int shift) {
        const int y = 178 + 114 + shift + 4;
        const int x = k == 0 ? 28 + 16 + 10 : k == 2 ? 28 + 16 + 372 - 12 : -1;
        return near(pixel(id, x, y), kChosenTab);
    }

    // The administrator box is drawn left of the run button only while no test runs.
    bool checkBoxShown() { return !near(pixel(id, 28 + 8, 638 + 20), 0xDCE2E5); }

    void shot(const char* name) {
        const QString folder = qEnvironmentVariable("VN_E2E_SHOTS");
        if (folder.isEmpty()) return;
        const QByteArray dump = run("xwd", {"-id", id, "-silent"}).out;
        if (dump.size() < 100) return;
        const auto field = [&](int i) { return qFromBigEndian<quint32>(dump.constData() + 4 * i); };
        const quint32 header = field(0), width = field(4), height = field(5), order = field(7), bpp = field(11),
                      line = field(12), colours = field(19);
        if (bpp != 32) return;
        QImage image(int(width), int(height), QImage::Format_RGB32);
        for (quint32 y = 0; y < height; ++y)
            for (quint32 x = 0; x < width; ++x) {
                const char* at = dump.constData() + header + 12 * colours + y * line + x * 4;
                const quint32 v = order == 0 ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
                image.setPixel(int(x), int(y), 0xFF000000u | (v & 0xFFFFFF));
            }
        image.save(folder + "/" + name + ".png");
    }

    QString dir, id;
    QProcessEnvironment env;
    QProcess app;
};

TEST_F(SequencePage, LoadAStoredPlanRunItAgainstAProgramThenDeleteAPlan) {
    ASSERT_EQ(run(VORNACLE_WORLD_BIN, {"program", "start", "HotkeyDemo", "--hotkey", "ctrl+option+k"}, env).code, 0);
    storePlans({kHeldShift, kControlOptionK});
    startOnProfessionalPage();
    shot("page-with-history");

    // The older plan, on the right of the strip (just left of its "×").
    click(28 + 16 + 372 - 28 - 3 - 24, kStripY);
    click(kRunX, kRunY);
    // While the test runs the administrator box is gone.
    ASSERT_TRUE(waitFor([&] { return !checkBoxShown(); }, 15000)) << "the test did not start";
    shot("running-countdown");

    // The program answered: the engine shows the Responses tab.
    ASSERT_TRUE(waitFor([&] { return tabChosen(2, 36) && checkBoxShown(); }, 30000)) << "no responses shown";
    shot("responses-tab");
    // The Sent tab, then back to Responses.
    click(28 + 16 + 186, 178 + 114 + 36 + 14);
    ASSERT_TRUE(waitFor([&] { return !tabChosen(2, 36); }));
    shot("sent-tab");
    click(28 + 16 + 372 - 12, 178 + 114 + 36 + 14);
    ASSERT_TRUE(waitFor([&] { return tabChosen(2, 36); }));
    EXPECT_TRUE(heldKeys().isEmpty());

    // The run stored the plan it ran as the newest; delete the other one.
    ASSERT_TRUE(waitFor([&] { return storedPlans() == PlanList{kControlOptionK, kHeldShift}; }));
    click(28 + 16 + 372 - 14, kStripY);
    ASSERT_TRUE(waitFor([&] { return storedPlans() == PlanList{kControlOptionK}; })) << "the plan was not deleted";
}

TEST_F(SequencePage, CancellingFromTheRunButtonReleasesEveryHeldKey) {
    // The stored plan holds Shift for two seconds; start-up makes it the plan being edited.
    storePlans({kHeldShift});
    startOnProfessionalPage();

    click(kRunX, kRunY);
    ASSERT_TRUE(waitFor([&] { return heldKeys().contains(int(kShift)); }, 30000)) << "Shift never went down";
    click(kRunX, kRunY);  // Cancel test

    // The run ends: nothing is held, the box is back, and the page shows what was sent.
    EXPECT_TRUE(waitFor([&] { return heldKeys().isEmpty(); }, 15000)) << "a key stays held";
    ASSERT_TRUE(waitFor([&] { return checkBoxShown(); }, 15000)) << "the test never ended";
    EXPECT_TRUE(waitFor([&] { return !tabChosen(0, 36) && !tabChosen(2, 36); }));
    EXPECT_TRUE(heldKeys().isEmpty());
}

}  // namespace
}  // namespace vn
