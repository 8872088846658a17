// Key picking and the window's key filter with real X key events on a real
// toolkit window (needs xvfb-run and xdotool): the filter sees the physical key
// before the toolkit does.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThread>

#include "native/marked_events.h"
#include "src/pages/check_status.h"
#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "src/pages/sequence_key_filter.h"
#include "src/pages/sequence_page.h"
#include "standin/posted_key.h"
#include "tests/support/event_loop_wait.h"
#include "tests/support/qt_printers.h"
#include "tests/support/x_window.h"
#include "ui/items/FocusItem.h"

namespace vn {
namespace {

using test_support::run_event_loop_for;
using test_support::spin_for;

using namespace Qt::Literals::StringLiterals;

// Records the key events that reach the toolkit window (after its filters).
class RecordingWindow : public QQuickWindow {
public:
    QStringList seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(e);
            seen << (e->type() == QEvent::KeyPress ? "press " : "release ") + key->text();
        }
        return QQuickWindow::event(e);
    }
};

void xdotool(const QStringList& args) { test_support::run("xdotool", args); }

// The toolkit on the X server, one for the whole program; nothing without one.
QGuiApplication* x_app() {
    static QGuiApplication* app = []() -> QGuiApplication* {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty() ||
            qgetenv("QT_QPA_PLATFORM") == "offscreen")
            return nullptr;
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return app;
}

#define NEED_X_SERVER() \
    if (!x_app()) GTEST_SKIP() << "needs an X server with xdotool (run the suite under xvfb-run)"

// A window showing the sequence page's contract with the real key filter installed.
struct PickingWindow {
    RecordingWindow quick;
    AppWindow window;
    SequenceController controller;
    std::vector<int> picked;
    PickingWindow() {
        window.setQuickWindow(&quick);
        window.setProfessionalMode(true);
        fill_sequence_views(window, controller);
        window.install(&AppWindow::pickerKeyPressed, [this](int code) {
            picked.push_back(code);
            pick_step_key(window, controller, code);
        });
        EXPECT_FALSE(install_key_pick_filter(window));
    }
};

TEST(SequenceWindow, PicksTheRealKeyAndHidesItsRelease) {
    NEED_X_SERVER();
    PickingWindow page;
    // Plain references, not a structured binding: the lambdas below capture them.
    RecordingWindow& quick = page.quick;
    AppWindow& window = page.window;
    std::vector<int>& picked = page.picked;
    quick.resize(200, 120);
    quick.show();
    spin_for("the window to be exposed", [&] { return quick.isExposed(); });
    ASSERT_TRUE(quick.isExposed());
    const QString id = QString::number(quick.winId());

    window.setPickingKey(true);
    // Sent to the window itself, so a pointer moved by a parallel test cannot
    // take the keys elsewhere.
    xdotool({"key", "--window", id, "a"});
    spin_for("A to be picked", [&] { return !picked.empty(); });
    EXPECT_EQ(picked, std::vector<int>{0});
    EXPECT_FALSE(window.get_picking_key());

    // With picking over, keys reach the toolkit unchanged; they come after the
    // release of A, which never reached it.
    xdotool({"key", "--window", id, "b"});
    spin_for("the release of B", [&] { return quick.seen.contains("release b"); });
    EXPECT_EQ(quick.seen, (QStringList{"press b", "release b"}));
    EXPECT_EQ(picked.size(), 1u);

    // A key held down while picking: X11 repeats it as release/press pairs; the
    // press picks, and neither the repeats nor the final release reach the
    // toolkit. Real key events need the window focused.
    quick.seen.clear();
    xdotool({"windowfocus", "--sync", id});
    window.setPickingKey(true);
    xdotool({"keydown", "a"});
    run_event_loop_for(std::chrono::milliseconds(900));  // at least the server's repeat delay
    xdotool({"keyup", "a"});
    xdotool({"key", "b"});  // comes after every event of A
    spin_for("the release of B", [&] { return quick.seen.contains("release b"); });
    EXPECT_EQ(picked, (std::vector<int>{0, 0}));
    EXPECT_EQ(quick.seen, (QStringList{"press b", "release b"}));
}

// X11 scan codes (evdev + 8) of D, C and Tab, and their macOS key codes.
constexpr quint32 kScanD = 40, kScanC = 54, kScanTab = 23;
constexpr int kMacD = 2, kMacC = 8, kMacTab = 48;

// The same keys as the X server delivers them (its own clock, a held key's
// repeats as release/press pairs marked as repeats and sharing one time) and
// as a screen reader's accessibility bridge hands them back to the window:
// copies posted later, every one at time 0, the repeat marks kept.
TEST(SequenceWindow, PicksAKeyAgainAndLetsTabGoWhoeverDeliversTheKeys) {
    NEED_X_SERVER();
    for (const bool bridge : {false, true}) {
        SCOPED_TRACE(bridge ? "re-sent by the accessibility bridge" : "from the X server");
        PickingWindow page;
        quint64 server_time = 1000;
        auto deliver = [&](QEvent::Type type, quint32 scan, const QString& text, bool repeat, bool same_time) {
            auto* event = new QKeyEvent(type, 0, Qt::NoModifier, scan, 0, 0, text, repeat);
            if (!same_time) ++server_time;
            event->setTimestamp(bridge ? 0 : server_time);
            QCoreApplication::postEvent(&page.quick, event);
            QCoreApplication::sendPostedEvents(&page.quick);
        };
        // A key pressed, held for two repeats and released.
        auto type_key = [&](quint32 scan, const QString& text) {
            deliver(QEvent::KeyPress, scan, text, false, false);
            for (int i = 0; i < 2; ++i) {
                deliver(QEvent::KeyRelease, scan, text, true, false);
                deliver(QEvent::KeyPress, scan, text, true, true);
            }
            deliver(QEvent::KeyRelease, scan, text, false, false);
        };
        const std::pair<quint32, QString> keys[] = {
            {kScanD, u"d"_s}, {kScanC, u"c"_s}, {kScanD, u"d"_s}, {kScanTab, u"\t"_s}};
        for (const auto& [scan, text] : keys) {
            page.window.setPickingKey(true);
            type_key(scan, text);
            EXPECT_FALSE(page.window.get_picking_key()) << text.toStdString() << " ended picking";
        }
        EXPECT_EQ(page.picked, (std::vector<int>{kMacD, kMacC, kMacD, kMacTab}));
        // Picking over, Tab moves on: every event of it reaches the toolkit,
        // and no event of a picked key did.
        type_key(kScanTab, u"\t"_s);
        EXPECT_EQ(page.quick.seen,
                  (QStringList{"press \t", "release \t", "press \t", "release \t", "press \t", "release \t"}));
    }
}

// The keys the sequence test posts reach the frontmost window, which may be
// this one: Space or Return with the run's marker never cancels the run from
// the focused run button; a person's Space or Return, typed on the X server,
// still does, and so does a key another program posted.
TEST(SequenceWindow, TheTestsOwnKeysNeverCancelItAPersonsKeysDo) {
    NEED_X_SERVER();
    PickingWindow page;
    // Plain references, not a structured binding: the lambdas below capture them.
    RecordingWindow& quick = page.quick;
    AppWindow& window = page.window;
    SequenceController& controller = page.controller;
    quick.resize(200, 120);
    quick.show();
    spin_for("the window to be exposed", [&] { return quick.isExposed(); });
    ASSERT_TRUE(quick.isExposed());
    const QString id = QString::number(quick.winId());
    FocusItem runButton(quick.contentItem());
    runButton.setSize({100, 40});
    QObject::connect(&runButton, &FocusItem::keyActivated, [&] { toggle_sequence_test(window, controller); });
    xdotool({"windowfocus", "--sync", id});
    runButton.forceActiveFocus();
    spin_for("the run button's focus", [&] { return runButton.hasActiveFocus(); });
    ASSERT_TRUE(runButton.hasActiveFocus());

    // A run the test drives by hand: only its cancel flag matters here.
    auto start_run = [&] {
        auto [feed, progress] = Channel<SequenceProgress>::make();
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        controller.running_test = std::make_shared<RunningSequenceTest>(std::move(progress), cancel, std::thread());
        controller.cancelling = false;
        window.setCheckState(check_state::sequenceTesting);
        return cancel;
    };
    auto post = [&](quint32 scan, int key, const QString& text, int64_t marker) {
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            standin::PostedKeyEvent event(type, key, scan, text, marker);
            QCoreApplication::sendEvent(&quick, &event);
        }
    };
    const int64_t other_program = int64_t(uint64_t(uint32_t(getpid()) + 1) << 32 | 0x10001);
    struct Case {
        const char* xdotool_name;
        quint32 scan;
        int key;
        QString text;
    };
    for (const Case& c : {Case{"space", 65, Qt::Key_Space, u" "_s}, Case{"Return", 36, Qt::Key_Return, u"\r"_s}}) {
        SCOPED_TRACE(c.xdotool_name);
        auto cancel = start_run();
        post(c.scan, c.key, c.text, make_event_marker());
        QCoreApplication::processEvents();
        EXPECT_FALSE(cancel->load()) << "the test's own key cancelled it";
        EXPECT_TRUE(runButton.hasActiveFocus());

        xdotool({"windowfocus", "--sync", id});
        xdotool({"key", c.xdotool_name});
        spin_for("a person's key to cancel", [&] { return cancel->load(); });
        EXPECT_TRUE(cancel->load()) << "a person's key did not cancel";

        cancel = start_run();
        post(c.scan, c.key, c.text, other_program);
        EXPECT_TRUE(cancel->load()) << "another program's key did not act as a key";
    }
    controller.running_test.reset();
}

}  // namespace
}  // namespace vn
