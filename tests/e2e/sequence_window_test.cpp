// Key picking with real X key events on a real toolkit window (needs xvfb-run
// and xdotool): the filter sees the physical key before the toolkit does.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThread>

#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "src/pages/sequence_key_filter.h"
#include "tests/support/qt_printers.h"

namespace vn {
namespace {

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

// The time is a guard against a hang only.
void spin_until(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(5000);
}

TEST(SequenceWindow, PicksTheRealKeyAndHidesItsRelease) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty() ||
        qgetenv("QT_QPA_PLATFORM") == "offscreen")
        GTEST_SKIP() << "needs an X server with xdotool (run the suite under xvfb-run)";
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);

    RecordingWindow quick;
    quick.resize(200, 120);
    quick.show();
    spin_until([&] { return quick.isExposed(); });
    ASSERT_TRUE(quick.isExposed());
    const QString id = QString::number(quick.winId());

    AppWindow window;
    window.setQuickWindow(&quick);
    window.setProfessionalMode(true);
    SequenceController controller;
    fill_sequence_views(window, controller);
    std::vector<int> picked;
    window.install(&AppWindow::pickerKeyPressed, [&](int code) {
        picked.push_back(code);
        pick_step_key(window, controller, code);
    });
    ASSERT_FALSE(install_key_pick_filter(window));

    window.setPickingKey(true);
    // Sent to the window itself, so a pointer moved by a parallel test cannot
    // take the keys elsewhere.
    xdotool({"key", "--window", id, "a"});
    spin_until([&] { return !picked.empty(); });
    EXPECT_EQ(picked, std::vector<int>{0});
    EXPECT_FALSE(window.get_picking_key());

    // With picking over, keys reach the toolkit unchanged; they come after the
    // release of A, which never reached it.
    xdotool({"key", "--window", id, "b"});
    spin_until([&] { return quick.seen.contains("release b"); });
    EXPECT_EQ(quick.seen, (QStringList{"press b", "release b"}));
    EXPECT_EQ(picked.size(), 1u);

    // A key held down while picking: X11 repeats it as release/press pairs; the
    // press picks, and neither the repeats nor the final release reach the
    // toolkit. Real key events need the window focused.
    quick.seen.clear();
    xdotool({"windowfocus", "--sync", id});
    window.setPickingKey(true);
    xdotool({"keydown", "a"});
    spin_until([] { return false; }, 900);  // at least the server's repeat delay
    xdotool({"keyup", "a"});
    xdotool({"key", "b"});  // comes after every event of A
    spin_until([&] { return quick.seen.contains("release b"); });
    EXPECT_EQ(picked, (std::vector<int>{0, 0}));
    EXPECT_EQ(quick.seen, (QStringList{"press b", "release b"}));
}

}  // namespace
}  // namespace vn
