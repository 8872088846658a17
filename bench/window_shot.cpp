// Screenshots of the real window for comparing its look across changes
// (run under xvfb-run):
//
//   bench_window_shot shot OUT.png [PROGRAM]
//                                       start the program with a fresh world,
//                                       wait for its first frame, settle 1 s,
//                                       save the whole window
//   bench_window_shot pages DIR [PROGRAM]
//                                       the same for the Normal and the
//                                       Professional page in each language:
//                                       DIR/{normal,professional}-{zh,en,ja}.png,
//                                       the plan holding one step (the
//                                       language menu, the mode switch and
//                                       the Add button are driven with xdotool)
//   bench_window_shot panel DIR [PROGRAM]
//                                       the app selection panel in each
//                                       language, listing three simulated
//                                       programs, the first one ticked:
//                                       DIR/panel-{zh,en,ja}.png (a verdict
//                                       for ⌃K first; one fresh window per
//                                       language). Another build's program
//                                       wants its own world tool, named by
//                                       VORNACLE_WORLD_TOOL
//   bench_window_shot verdicts DIR [PROGRAM]
//                                       the normal check's states in each
//                                       language, each settled:
//                                       DIR/{idle,waiting,available,reserved}-
//                                       {zh,en,ja}.png (K alone, then ⌃Space;
//                                       the Control tag, the action button,
//                                       the language menu and the keys driven
//                                       with xdotool)
//   bench_window_shot compare A.png B.png [X Y W H]
//                                       the largest difference of one colour
//                                       channel and how many pixels differ,
//                                       over the whole image or one rectangle
//
// QT_QUICK_BACKEND, QT_SCALE_FACTOR and the rest of the environment pass
// through to the program; the clicks follow QT_SCALE_FACTOR (window pixels).
// The simulated programs end with this process.
// Qt first: Xlib's macros (Status, None, …) would break its headers.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/x_process.h"
#include "tests/support/child_process.h"

namespace {

// The whole window, saved as a PNG.
bool grab(Display* display, Window window, const QString& out) {
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display, window, &attributes)) return false;
    XImage* grabbed = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!grabbed) return false;
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) image.setPixel(x, y, XGetPixel(grabbed, x, y) | 0xFF000000u);
    XDestroyImage(grabbed);
    return image.save(out);
}

// xdotool with these arguments, to its end.
void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    vn::test_support::ChildProcess(vn::test_support::Launch{.argv = argv, .error = vn::test_support::Stream::Null})
        .wait();
}

// Window pixels of a point given in the window's own units.
std::string windowPixels(int at) {
    static const double scale = [] {
        const double factor = std::atof(std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "");
        return factor > 0 ? factor : 1.0;
    }();
    return std::to_string(int(at * scale));
}

// A click at a point of the window, then the pointer parked where it hovers no control.
void click(Window window, int x, int y) {
    const std::string id = std::to_string(window);
    xdotool({"mousemove", "--window", id, windowPixels(x), windowPixels(y), "click", "1"});
    xdotool({"mousemove", "--window", id, windowPixels(230), windowPixels(20)});
}

// The next language of the menu: it opens on the current one.
void nextLanguage(Window window, const std::function<void()>& settle) {
    click(window, 338, 41);
    settle();
    xdotool({"key", "Down", "Return"});
    settle();
}

// The normal check from rest to two verdicts in each language, each picture
// taken once its animations have ended.
int verdicts(Display* display, Window window, const QString& dir, const std::function<void()>& settle) {
    const std::string id = std::to_string(window);
    const auto startCheck = [&] {
        click(window, 355, 376);  // Start check: the page waits for a key
        xdotool({"windowfocus", "--sync", id});
        settle();
    };
    int code = 0;
    for (const char* language : {"zh", "en", "ja"}) {
        const auto shot = [&](const char* state) {
            return grab(display, window, dir + "/" + state + "-" + language + ".png") ? 0 : 1;
        };
        if (std::string(language) != "zh") {
            click(window, 85, 210);  // the Control tag off again, which also resets the check
            settle();
            nextLanguage(window, settle);
        }
        code |= shot("idle");
        startCheck();
        code |= shot("waiting");
        xdotool({"key", "k"});
        settle();
        code |= shot("available");
        click(window, 85, 210);  // the Control tag, which also resets the check
        settle();
        startCheck();
        xdotool({"key", "space"});  // ⌃Space: a system shortcut
        settle();
        code |= shot("reserved");
    }
    return code;
}

enum class Mode { Shot, Pages, Panel, Verdicts };

// "PID:START" of this process, which ends the simulated programs it starts.
std::string lifeline() {
    std::ifstream stat("/proc/self/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // From the 3rd field (the state, after the name) to the 22nd, the start time.
    for (int i = 3; i <= 22; ++i) fields >> field;
    return std::to_string(getpid()) + ":" + field;
}

// The program on a fresh home and world, `programs` simulated programs with
// an active tap running there, its window once its first frame showed.
class Started {
public:
    Started(const char* program, int programs) : programs_(programs) {
        env_.push_back("VORNACLE_PROGRAM_LIFELINE=" + lifeline());
        for (int i = 0; i < programs; ++i) world({"program", "start", name(i), "--tap", "active:pass"});
        app_.emplace(
            vn::test_support::Launch{.argv = {program}, .environment = env_, .error = vn::test_support::Stream::Null});
    }
    ~Started() {
        if (app_) app_->stop();
        for (int i = 0; i < programs_; ++i) world({"program", "stop", name(i)});
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    pid_t pid() const { return app_->pid(); }

private:
    static std::string name(int i) { return "Listener" + std::to_string(i); }
    // The world tool of the program's own build (VORNACLE_WORLD_TOOL) where
    // it names one: another build's world may have another layout.
    void world(std::vector<std::string> args) const {
        const char* tool = std::getenv("VORNACLE_WORLD_TOOL");
        args.insert(args.begin(), tool && *tool ? tool : VORNACLE_WORLD_BIN);
        vn::test_support::ChildProcess(
            vn::test_support::Launch{.argv = args, .environment = env_, .output = vn::test_support::Stream::Null})
            .wait();
    }

    const vnbench::TempHome home_;
    std::vector<std::string> env_ = home_.env();
    const int programs_;
    std::optional<vn::test_support::ChildProcess> app_;
};

// Both pages in each language, the plan holding one step.
int pages(Display* display, Window window, const QString& dir, const std::function<void()>& settle) {
    int code = 0;
    for (const char* language : {"zh", "en", "ja"}) {
        if (std::string(language) != "zh") nextLanguage(window, settle);
        code |= grab(display, window, dir + "/normal-" + language + ".png") ? 0 : 1;
        click(window, 200, 88);  // Professional
        settle();
        if (std::string(language) == "zh") {
            click(window, 357, 544);  // Add: one step, so its row's icons show
            settle();
        }
        code |= grab(display, window, dir + "/professional-" + language + ".png") ? 0 : 1;
        click(window, 60, 88);  // Normal
        settle();
    }
    return code;
}

// The app selection panel in one language (the menu's `language`-th): a
// verdict for ⌃K, the panel, its first candidate ticked.
int panel(Display* display, Window window, const QString& out, int language, const std::function<void()>& settle) {
    for (int i = 0; i < language; ++i) nextLanguage(window, settle);
    click(window, 85, 210);   // the Control tag
    click(window, 355, 376);  // Start check: the page waits for a key
    xdotool({"windowfocus", "--sync", std::to_string(window)});
    settle();
    xdotool({"key", "k"});
    settle();
    click(window, 230, 428);  // Check global listeners: the panel fills the page
    settle();
    click(window, 40, 170);  // the first candidate ticked
    settle();
    return grab(display, window, out) ? 0 : 1;
}

int shot(const char* out, const char* program, Mode mode) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "needs an X display: run it under xvfb-run\n");
        return 2;
    }
    XSetErrorHandler(vnbench::ignoreXError);
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
    // Each window on a world of its own; the panel's one per language.
    const auto inWindow = [&](int programs, const std::function<int(Window)>& body) {
        std::optional<Started> app;
        try {
            app.emplace(program, programs);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        const Window window =
            vnbench::waitForFirstFrame(display, "Vornacle v", app->pid(), std::chrono::seconds(20)).window;
        if (!window) {
            std::fprintf(stderr, "no frame within 20 s\n");
            return 1;
        }
        settle();
        return body(window);
    };
    const QString dir = QString::fromLocal8Bit(out);
    int code = 0;
    if (mode == Mode::Shot) {
        code = inWindow(0, [&](Window window) { return grab(display, window, dir) ? 0 : 1; });
    } else if (mode == Mode::Verdicts) {
        code = inWindow(0, [&](Window window) { return verdicts(display, window, dir, settle); });
    } else if (mode == Mode::Panel) {
        const char* languages[] = {"zh", "en", "ja"};
        for (int i = 0; i < 3; ++i)
            code |= inWindow(3, [&](Window window) {
                return panel(display, window, dir + "/panel-" + languages[i] + ".png", i, settle);
            });
    } else {
        code = inWindow(0, [&](Window window) { return pages(display, window, dir, settle); });
    }
    XCloseDisplay(display);
    return code;
}

int compare(int argc, char** argv) {
    const QImage a(QString::fromLocal8Bit(argv[2])), b(QString::fromLocal8Bit(argv[3]));
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        std::fprintf(stderr, "two images of one size needed\n");
        return 2;
    }
    int x0 = 0, y0 = 0, w = a.width(), h = a.height();
    if (argc == 8) {
        x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]), w = std::atoi(argv[6]), h = std::atoi(argv[7]);
    }
    int largest = 0, differing = 0, lx = -1, ly = -1;
    for (int y = y0; y < y0 + h && y < a.height(); ++y) {
        for (int x = x0; x < x0 + w && x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            differing += d > 0;
            if (d > largest) largest = d, lx = x, ly = y;
        }
    }
    std::printf("largest channel difference %d (at %d,%d), %d pixels differ\n", largest, lx, ly, differing);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((argc == 3 || argc == 4) &&
        (command == "shot" || command == "pages" || command == "panel" || command == "verdicts")) {
        const Mode mode = command == "shot"    ? Mode::Shot
                          : command == "pages" ? Mode::Pages
                          : command == "panel" ? Mode::Panel
                                               : Mode::Verdicts;
        return shot(argv[2], argc == 4 ? argv[3] : VORNACLE_BIN, mode);
    }
    if ((argc == 4 || argc == 8) && std::string(argv[1]) == "compare") return compare(argc, argv);
    std::fprintf(stderr,
                 "usage: bench_window_shot shot OUT.png [PROGRAM] | pages DIR [PROGRAM] | panel DIR [PROGRAM] | "
                 "verdicts DIR [PROGRAM] | "
                 "compare A.png B.png [X Y W H]\n");
    return 2;
}
