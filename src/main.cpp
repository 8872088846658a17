// Program entry: one executable, three modes chosen by the whole first argument.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "src/check_status.h"
#include "src/macos/sequence_host.h"
#include "src/plan_view.h"
#include "ui/AppWindow.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace {

// While the window is being set up a fatal toolkit failure (no display, no
// platform plugin) ends the start-up the documented way instead of aborting.
bool g_starting = false;

void report_start_failure(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg && g_starting) {
        std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        _exit(1);
    }
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (type == QtFatalMsg) std::abort();
}

struct StartFailure {
    std::string message;
};

int run_windowed(int argc, char** argv) {
    qInstallMessageHandler(report_start_failure);
    g_starting = true;

    // 1. The toolkit's windowing backend.
    QGuiApplication app(argc, argv);

    // 2. The main window: the contract object and the QML tree showing it.
    vn::AppWindow window;
    vn::AppWindow::setInstance(&window);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Vornacle/Main.qml")));
    auto* quickWindow = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!quickWindow) {
        std::fprintf(stderr, "Error: Could not create the main window\n");
        return 1;
    }
    window.setQuickWindow(quickWindow);

    // 3-4.
    window.setIsMacos(true);
    window.setAppVersion(QStringLiteral("0.3.1"));

    // 6. The page starts in its idle state (Normal mode).
    vn::reset_check_status(window);

    // 7-16. The sequence page: history, controller, views, editor handlers
    // (rows 1-7), the key-picking filter, the test button (row 8), the timer.
    const vn::SharedController sequence = vn::load_sequence_controller(window);
    vn::fill_sequence_views(window, *sequence);
    vn::install_sequence_editor_handlers(window, sequence);
    vn::install_test_window_filter(window);
    vn::install_sequence_test_handler(window, sequence);
    vn::SequencePage sequencePage = vn::start_sequence_progress_timer(window, sequence);

    g_starting = false;
    // 20-21. Show the window and run the event loop until it is closed.
    quickWindow->show();
    const int loop = app.exec();

    // 22. Hide the window, then shut down.
    quickWindow->hide();
    vn::shutdown_sequence_controller(std::move(sequencePage));
    if (loop != 0) {
        std::fprintf(stderr, "Error: The event loop ended with status %d\n", loop);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "--professional-sequence") == 0) vn::run_sequence_host(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--vornacle-filter-guardian") == 0) return 1;
    return run_windowed(argc, argv);
}
