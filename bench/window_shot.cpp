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
// QT_QUICK_BACKEND and the rest of the environment pass through to the program.
// Qt first: Xlib's macros (Status, None, …) would break its headers.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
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

// A click at a point of the window, then the pointer parked where it hovers no control.
void click(Window window, int x, int y) {
    const std::string id = std::to_string(window);
    xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", "1"});
    xdotool({"mousemove", "--window", id, "230", "20"});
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

enum class Mode { Shot, Pages, Verdicts };

int shot(const char* out, const char* program, Mode mode) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "needs an X display: run it under xvfb-run\n");
        return 2;
    }
    XSetErrorHandler(vnbench::ignoreXError);
    const vnbench::TempHome home;
    std::optional<vn::test_support::ChildProcess> app;
    try {
        app.emplace(vn::test_support::Launch{
            .argv = {program}, .environment = home.env(), .error = vn::test_support::Stream::Null});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        XCloseDisplay(display);
        return 1;
    }
    const Window window =
        vnbench::waitForFirstFrame(display, "Vornacle v", app->pid(), std::chrono::seconds(20)).window;
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
    settle();
    int code = 1;
    if (!window) {
        std::fprintf(stderr, "no frame within 20 s\n");
    } else if (mode == Mode::Shot) {
        code = grab(display, window, QString::fromLocal8Bit(out)) ? 0 : 1;
    } else if (mode == Mode::Verdicts) {
        code = verdicts(display, window, QString::fromLocal8Bit(out), settle);
    } else {
        const QString dir = QString::fromLocal8Bit(out);
        code = 0;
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
    }
    app->stop();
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
    if ((argc == 3 || argc == 4) && (command == "shot" || command == "pages" || command == "verdicts")) {
        const Mode mode = command == "shot" ? Mode::Shot : command == "pages" ? Mode::Pages : Mode::Verdicts;
        return shot(argv[2], argc == 4 ? argv[3] : VORNACLE_BIN, mode);
    }
    if ((argc == 4 || argc == 8) && std::string(argv[1]) == "compare") return compare(argc, argv);
    std::fprintf(stderr,
                 "usage: bench_window_shot shot OUT.png [PROGRAM] | pages DIR [PROGRAM] | verdicts DIR [PROGRAM] | "
                 "compare A.png B.png [X Y W H]\n");
    return 2;
}
