// The windowed mode: the toolkit, the QML window and the handlers behind it.
// Built as a library of its own that the executable loads only for this mode
// (see main.cpp), so the child modes start without the toolkit.
#include "src/window_main.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSocketNotifier>

#include "base/fd_io.h"
#include "platform/display.h"
#include "platform/key_monitor.h"
#include "platform/process.h"
#include "platform/system_rules.h"
#include "src/pages/capture_page.h"
#include "src/pages/check_status.h"
#include "src/pages/language_choice.h"
#include "src/pages/listener_page.h"
#include "src/pages/openers.h"
#include "src/pages/owner_probe_page.h"
#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "src/pages/sequence_key_filter.h"
#include "src/pages/sequence_page.h"
#include "ui/contract/AppWindow.h"
#include "ui/engine/AssetImages.h"
#include "ui/engine/MainWindow.h"
#include "ui/engine/SceneGraph.h"
#include "ui/engine/WindowFont.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace {

// Which scene graph draws the window, heard with
// QT_LOGGING_RULES="vornacle.scenegraph.info=true" (the window tests turn it on).
Q_LOGGING_CATEGORY(lcSceneGraph, "vornacle.scenegraph", QtWarningMsg)

// While the window is being set up a fatal toolkit failure (no display, no
// platform plugin) ends the start-up the documented way, as one "Error: " line,
// instead of aborting. Until the toolkit is up its messages are held back: a
// failed start reports only that line, a successful one passes them on.
std::atomic<bool> g_starting{false};  // read by the message handler on any thread
std::mutex g_heldMutex;
bool g_holding = false;
QStringList g_held;
// Set before the toolkit starts: the program's name for the no-display line,
// and whether the window goes to the X display that DISPLAY names.
const char* g_program = "vornacle";
bool g_xDisplay = false;

// The one line that refuses a start without a display, `why` saying what is
// wrong with the one given.
void say_no_display(const char* why) {
    std::fprintf(stderr,
                 "Error: The window needs a display, and %s; on a machine without one, start it on a virtual X "
                 "server: scripts/run, or xvfb-run -a %s\n",
                 why, g_program);
    std::fflush(stderr);
}

void report_start_failure(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg && g_starting) {
        // The toolkit's own words for a display it cannot reach are advice to
        // reinstall the program.
        if (g_xDisplay && vn::platform::x_display_unreachable()) {
            const std::string why =
                std::string("the one DISPLAY names (") + std::getenv("DISPLAY") + ") cannot be reached";
            say_no_display(why.c_str());
            _exit(1);
        }
        QString line = message.section(u'\n', 0, 0).trimmed();
        {
            std::lock_guard<std::mutex> lock(g_heldMutex);
            // The toolkit's last word is generic; the first held message names the cause.
            if (!g_held.isEmpty()) line += QStringLiteral(" (") + g_held.first().section(u'\n', 0, 0).trimmed() + u')';
        }
        std::fprintf(stderr, "Error: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        _exit(1);
    }
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        if (g_holding) {
            g_held.append(message);
            return;
        }
    }
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (type == QtFatalMsg) std::abort();
}

// The toolkit is up: what it said on the way is written out after all.
void pass_held_messages() {
    QStringList held;
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        g_holding = false;
        held.swap(g_held);
    }
    for (const QString& message : held) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// A session's end (SIGTERM, SIGHUP) or Ctrl+C in a terminal (SIGINT, to the
// whole process group) ends the window as closing it does, so that a running
// check or test is cancelled and its restore and key release still run. The
// handler only writes a byte to a pipe that the event loop watches.
int g_endWrite = -1;

extern "C" void on_end_signal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(g_endWrite, &byte, 1);
    errno = saved;
}

// The read end of the pipe the end signals write to, or -1 when it cannot be
// made (the signals then end the process as before).
int catch_end_signals() {
    int ends[2];
    if (!vn::make_pipe(ends, true)) return -1;
    g_endWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
    return ends[0];
}

// An allocation that fails ends the window at once with one "Error: " line,
// wherever it happens (operator new, or the toolkit's own bad_alloc escaping
// an event handler): the toolkit is not written to go on after one. Nothing
// is lost by ending here: the history file is only ever replaced whole, and
// what a check holds in other programs is given back by its own children
// when the window ends.
[[noreturn]] void end_out_of_memory() {
    static constexpr char kLine[] = "Error: Out of memory\n";
    (void)!write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

[[noreturn]] void on_terminate() {
    if (const std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::bad_alloc&) {
            end_out_of_memory();
        } catch (...) {
        }
    }
    std::abort();
}

// Below this address-space limit (ulimit -v) the window is refused at the
// start: the toolkit does not survive running out of address space on its
// own threads (a thread it cannot start leaves the drawing waiting forever;
// a heap it cannot map is dereferenced). The window reserves about 0.75 GB
// here with every page shown once (thread stacks and heaps included).
constexpr rlim_t kMinimumAddressSpace = rlim_t(1) << 30;
constexpr rlim_t kMebibyte = rlim_t(1) << 20;

// One "Error: " line when the address space is limited below what the window needs.
bool address_space_too_small() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kMinimumAddressSpace)
        return false;
    std::fprintf(
        stderr, "Error: The window needs at least %llu MB of address space, and it is limited to %llu MB (ulimit -v)\n",
        static_cast<unsigned long long>(kMinimumAddressSpace / kMebibyte),
        static_cast<unsigned long long>(limit.rlim_cur / kMebibyte));
    return true;
}

// The Professional page: the plan history and the controller built from it,
// the key, plan and history views, the plan editor's handlers, the progress
// timer and the test button's handler.
vn::SequencePage start_sequence_page(vn::AppWindow& window) {
    const vn::SharedController sequence = vn::load_sequence_controller(window);
    vn::fill_sequence_views(window, *sequence);
    vn::install_sequence_editor_handlers(window, sequence);
    vn::SequencePage sequencePage = vn::start_sequence_progress_timer(window, sequence);
    vn::install_sequence_test_handler(window, sequencePage);
    return sequencePage;
}

void install_check_handlers(vn::AppWindow& window, const vn::WindowRef& ref,
                            const vn::CapturedCell& capturedCombination, const vn::CancelCell& checkCancel,
                            const vn::WorkerCell& checkWorker) {
    // The listener check: the candidate entries kept beside the window's rows,
    // and the handlers that list, tick and check them.
    const vn::CandidateEntries candidateEntries = vn::make_candidate_entries();
    window.install(&vn::AppWindow::listListenerCandidates,
                   [ref, candidateEntries] { vn::list_listener_candidates(ref, candidateEntries); });
    window.install(&vn::AppWindow::appRowToggled,
                   [ref](int index, bool ticked) { vn::toggle_candidate_selection(ref, index, ticked); });
    window.install(&vn::AppWindow::startListenerCheck,
                   [ref, capturedCombination, candidateEntries, checkCancel, checkWorker] {
                       vn::start_listener_check(ref, capturedCombination, candidateEntries, checkCancel, checkWorker);
                   });

    // The normal check, the language choice, the file-location reveal and the
    // repository link.
    window.install(&vn::AppWindow::languageChosen,
                   [ref](const QString& code) { vn::apply_language_choice(ref, code); });
    window.install(&vn::AppWindow::startCheck,
                   [ref, capturedCombination](bool control, bool option, bool shift, bool command) {
                       vn::start_normal_check(ref, capturedCombination, control, option, shift, command);
                   });
    window.install(&vn::AppWindow::locateOwner, [ref, capturedCombination, checkCancel, checkWorker] {
        vn::locate_owner_clicked(ref, capturedCombination, checkCancel, checkWorker);
    });
    window.install(&vn::AppWindow::cancelCheck, [ref, checkCancel] { vn::cancel_running_check(ref, checkCancel); });
    window.install(&vn::AppWindow::resetCheck, [ref] { vn::reset_normal_check(ref); });
    window.install(&vn::AppWindow::openFileLocation, [ref] { vn::reveal_in_finder(ref); });
    window.install(&vn::AppWindow::openRepository, [] { vn::open_repository_link(); });
}

// An end signal closes the window; one that came during the start-up waits in
// the pipe until the loop runs.
std::unique_ptr<QSocketNotifier> close_on_end_signals(int endSignals, QQuickWindow* quickWindow) {
    if (endSignals < 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(endSignals, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, quickWindow, [endSignals, quickWindow] {
        char bytes[64];
        while (read(endSignals, bytes, sizeof bytes) > 0) {
        }
        quickWindow->close();
    });
    return notifier;
}

// Refuses a start that could show no window or would run out of room, then
// sets what turns a failure from here on into one line.
bool prepare_windowed_start(int argc, char** argv) {
    if (argc > 0) g_program = argv[0];
    namespace platform = vn::platform;
    const platform::WindowDisplay display =
        platform::window_display(platform::kThisSystem, platform::read_display_settings(argc, argv));
    if (display == platform::WindowDisplay::None) {
        say_no_display("none is set (DISPLAY or WAYLAND_DISPLAY)");
        return false;
    }
    g_xDisplay = display == platform::WindowDisplay::X;
    if (address_space_too_small()) return false;
    std::set_new_handler(end_out_of_memory);
    std::set_terminate(on_terminate);
    g_holding = true;
    g_starting = true;
    qInstallMessageHandler(report_start_failure);
    return true;
}

// Once the first frame is out: say what drew it, and only then set the icon
// (the first frame does not show it) and give the start-up's freed heap back.
void after_first_frame(QQuickWindow* quickWindow, QObject* context) {
    QObject::connect(
        quickWindow, &QQuickWindow::frameSwapped, context,
        [quickWindow] {
            qCInfo(lcSceneGraph, "scene graph in use: %s",
                   qPrintable(vn::graphics_api_name(quickWindow->rendererInterface()->graphicsApi())));
            QGuiApplication::setWindowIcon(vn::asset_icon(QStringLiteral("icon")));
            // The start-up's temporaries (the QML type compilation, the shader
            // and glyph set-up) are freed by now but stay resident in the heap
            // until given back: megabytes under Mesa's OpenGL.
            vn::platform::release_free_heap();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

int run_windowed(int argc, char** argv) {
    if (!prepare_windowed_start(argc, argv)) return 1;
    const int endSignals = catch_end_signals();

    QGuiApplication app(argc, argv);
    pass_held_messages();

    // Before any window exists: the software scene graph where OpenGL has no GPU of its own.
    // (Outside the log line, whose arguments run only while it is heard.)
    const vn::SceneGraph sceneGraph = vn::apply_scene_graph_choice();
    qCInfo(lcSceneGraph, "scene graph chosen: %s", qPrintable(vn::scene_graph_name(sceneGraph)));

    vn::AppWindow window;
    vn::AppWindow::setInstance(&window);
    // The macOS system font's closest stand-in, following the window's language.
    vn::follow_language_font(window);
    // The platform and the version before the window's QML exists, so that the
    // bindings on them are evaluated, and their texts laid out, once.
    window.setIsMacos(true);
    window.setAppVersion(QStringLiteral(VORNACLE_VERSION));
    QQmlEngine engine;
    const std::unique_ptr<QQuickWindow> mainWindow = vn::create_main_window(engine);
    QQuickWindow* quickWindow = mainWindow.get();
    if (!quickWindow) {
        std::fprintf(stderr, "Error: Could not create the main window\n");
        return 1;
    }
    window.setQuickWindow(quickWindow);
    after_first_frame(quickWindow, &app);

    // The cells the handlers share: the captured combination, and the cancel
    // flag and worker of a running probe or listener check.
    const vn::WindowRef ref(&window);
    const vn::CapturedCell capturedCombination = vn::make_captured_cell();
    const vn::CancelCell checkCancel = vn::make_cancel_cell();
    const vn::WorkerCell checkWorker = vn::make_worker_cell();

    // Once the window exists: the texts' change is what has the page heard at start.
    vn::reset_check_status(window);

    // The Professional page's key picking, without which "Pick key" could never take a key.
    if (const vn::Failure failure = vn::install_key_pick_filter(window)) {
        std::fprintf(stderr, "Error: Could not install key picking: %s\n", failure->c_str());
        return 1;
    }
    vn::SequencePage sequencePage = start_sequence_page(window);

    install_check_handlers(window, ref, capturedCombination, checkCancel, checkWorker);

    // The application-local key monitor that takes the normal check's target key.
    const auto monitorState = vn::make_capture_monitor_state(ref, capturedCombination);
    const std::unique_ptr<vn::platform::LocalKeyMonitor> keyMonitor = vn::platform::LocalKeyMonitor::install(
        [monitorState](const vn::platform::KeyPress& key) { return vn::handle_capture_key_event(*monitorState, key); });
    if (!keyMonitor) {
        vn::shutdown_sequence_controller(std::move(sequencePage));
        std::fprintf(stderr, "Error: Could not install local key capture\n");
        return 1;
    }

    std::unique_ptr<QSocketNotifier> endNotifier = close_on_end_signals(endSignals, quickWindow);

    g_starting = false;
    quickWindow->show();
    const int loop = app.exec();

    // Hide the window, then shut down what still runs, in this order. End
    // signals from now on wait in the pipe: the shutdown below is what they ask for.
    endNotifier.reset();
    quickWindow->hide();

    vn::shutdown_sequence_controller(std::move(sequencePage));

    vn::take_and_set_cancel(checkCancel);
    vn::take_and_join_worker(checkWorker);
    if (loop != 0) {
        std::fprintf(stderr, "Error: The event loop ended with status %d\n", loop);
        return 1;
    }
    return 0;
}

}  // namespace

int vn_run_window(int argc, char** argv) { return run_windowed(argc, argv); }
