// Key press to what it shows, on screen: the normal check's verdict against
// a bare Qt Quick window's text, on one X server of the benchmark's own, both
// on the software scene graph (run by hand, not a test):
//
//   bench_key_verdict [rounds] [presses] [PROGRAM...]
//                               (7 rounds of 4 presses by default; each PROGRAM,
//                               another build of the window, such as the one
//                               before a change, is timed beside the others)
//
// Each round starts the bare window and the program (each window in each
// place in turn), each fresh, and times `presses` presses of K in each: the key goes in through
// XTest, and the first X Damage report of the window after it is the frame
// that shows the answer (the bare window's new text, the program's verdict).
// The program's check is started by a pointer click on its action button and
// reset by two clicks on its Control tag between presses, the pointer parked
// outside the window while a key is timed; every press waits until the window
// has drawn nothing for half a second. What the window repaints after that
// first frame, until it is still again, is counted too: frames, their pixels
// in all and the largest frame's; so is the window's processor time from the
// key to its first frame, which a busy machine stretches less than the time.
// Medians of the first press of each window and of the later ones are shown
// apart, since the first verdict also loads what the verdict shows.
// Before X11's headers, whose macros (Bool, Status) break Qt's.
#include "tests/support/x_window.h"

#include "bench/x_process.h"
#include "tests/support/child_process.h"

#include <poll.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using vnbench::Clock;
using namespace std::chrono_literals;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

// One damage report: when it arrived here and the rectangle it names.
struct Damage {
    Clock::time_point at;
    int width = 0, height = 0;
};

// The X server as this benchmark speaks to it: XTest to press keys and
// buttons, Damage to see frames land. Both are requests of a few words,
// written out here (the protocol's own layout) so the benchmark needs no
// client library beyond xcb.
class XLink {
public:
    XLink() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        damage_ = extension("DAMAGE");
        xtest_ = extension("XTEST");
        if (!damage_.present || !xtest_.present) return;
        // The server speaks Damage to a client only after it has asked for the version.
        std::array<uint32_t, 3> version{request(damage_, 0, 3), 1, 1};
        const unsigned sequence = send(version.data(), sizeof version, false);
        free(xcb_wait_for_reply(connection_, sequence, nullptr));
        keyK_ = keycode(0x6b);  // the keysym of k
        ready_ = keyK_ != 0;
    }
    ~XLink() { xcb_disconnect(connection_); }
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;

    bool ready() const { return ready_; }

    // Reports every rectangle drawn into the window from now on.
    void watch(xcb_window_t window) {
        damageId_ = xcb_generate_id(connection_);
        const std::array<uint32_t, 4> create{request(damage_, 1, 4), damageId_, window, 0 /* raw rectangles */};
        send(create.data(), sizeof create, true);
        xcb_flush(connection_);
    }
    void unwatch() {
        const std::array<uint32_t, 2> destroy{request(damage_, 2, 2), damageId_};
        send(destroy.data(), sizeof destroy, true);
        xcb_flush(connection_);
    }

    void focus(xcb_window_t window) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    // Where the window's origin is on the screen.
    std::pair<int, int> origin(xcb_window_t window) {
        auto* reply = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        std::pair<int, int> at{0, 0};
        if (reply) at = {reply->dst_x, reply->dst_y};
        free(reply);
        return at;
    }
    int height(xcb_window_t window) {
        auto* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        const int h = reply ? reply->height : -1;
        free(reply);
        return h;
    }

    void pointerTo(int x, int y) { fake(6 /* MotionNotify */, 0, x, y); }
    void click() {
        fake(4 /* ButtonPress */, 1);
        fake(5 /* ButtonRelease */, 1);
    }
    void keyK(bool press) { fake(press ? 2 /* KeyPress */ : 3 /* KeyRelease */, keyK_); }

    // The damage reports that arrive until nothing has come for `quiet` (or
    // `ceiling` passed).
    // `enough`: stop at the first report once this many came.
    std::vector<Damage> collect(Clock::duration quiet, Clock::duration ceiling = 10s, std::size_t enough = 0) {
        std::vector<Damage> seen;
        const auto started = Clock::now();
        auto last = started;
        const int fd = xcb_get_file_descriptor(connection_);
        while (true) {
            const auto now = Clock::now();
            if (enough > 0 && seen.size() >= enough) break;
            const auto until = enough > 0 ? started + ceiling : std::min(last + quiet, started + ceiling);
            if (now >= until) break;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, int(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
            const auto arrived = Clock::now();
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == damage_.firstEvent) {
                    const auto* raw = reinterpret_cast<const uint8_t*>(event);
                    uint16_t w, h;
                    std::memcpy(&w, raw + 20, 2);
                    std::memcpy(&h, raw + 22, 2);
                    seen.push_back({arrived, w, h});
                    last = arrived;
                }
                free(event);
            }
            if (xcb_connection_has_error(connection_)) break;
        }
        return seen;
    }

private:
    struct Extension {
        bool present = false;
        uint8_t major = 0, firstEvent = 0;
    };
    Extension extension(const char* name) {
        auto* reply = xcb_query_extension_reply(
            connection_, xcb_query_extension(connection_, uint16_t(std::strlen(name)), name), nullptr);
        Extension found;
        if (reply) found = {bool(reply->present), reply->major_opcode, reply->first_event};
        free(reply);
        return found;
    }
    // The first word of a request: major and minor opcode and the length in words.
    static uint32_t request(const Extension& e, uint8_t minor, uint16_t words) {
        return uint32_t(e.major) | uint32_t(minor) << 8 | uint32_t(words) << 16;
    }
    unsigned send(const void* bytes, size_t size, bool isVoid) {
        std::array<iovec, 3> parts{};
        parts[2] = {const_cast<void*>(bytes), size};
        // Raw: the bytes carry their own opcodes and length.
        xcb_protocol_request_t how{1, nullptr, 0, uint8_t(isVoid)};
        return xcb_send_request(connection_, XCB_REQUEST_RAW, parts.data() + 2, &how);
    }
    // XTest's FakeInput: one device event, as if from the core devices.
    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
        std::array<uint8_t, 36> bytes{};
        const uint32_t head = request(xtest_, 2, 9);
        std::memcpy(bytes.data(), &head, 4);
        bytes[4] = type;
        bytes[5] = detail;
        std::memcpy(bytes.data() + 12, &root_, 4);
        const int16_t at[2] = {int16_t(x), int16_t(y)};
        std::memcpy(bytes.data() + 24, at, 4);
        send(bytes.data(), bytes.size(), true);
        xcb_flush(connection_);
    }
    xcb_keycode_t keycode(xcb_keysym_t wanted) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, uint8_t(count)), nullptr);
        xcb_keycode_t found = 0;
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            for (int i = 0; i < count * reply->keysyms_per_keycode && !found; ++i)
                if (syms[i] == wanted) found = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        }
        free(reply);
        return found;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    Extension damage_, xtest_;
    uint32_t damageId_ = 0;
    xcb_keycode_t keyK_ = 0;
    bool ready_ = false;
};

constexpr auto kQuiet = 500ms;
constexpr int kWidth = 460;  // both windows
// Outside both windows: the pointer hovers nothing while a key is timed.
constexpr int kParkX = 900, kParkY = 700;

// Processor time of every thread of a process so far, in nanoseconds.
long long cpuNs(pid_t pid) {
    long long total = 0;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

struct Press {
    double drawnMs = -1;      // key press to the first frame
    double cpuMs = -1;        // the window's processor time meanwhile, all threads
    double stillMs = -1;      // key press to the last frame before the window is still
    int framesAfter = 0;      // frames after the first one
    double pixelsAfter = 0;   // pixels those frames repainted, in window areas
    double largestAfter = 0;  // the largest of those frames, in window areas
};

// Damage reports of one flush come together; a gap of 3 ms starts the next frame.
Press measure(XLink& x, int windowArea, pid_t pid) {
    const long long cpuBefore = cpuNs(pid);
    const auto pressed = Clock::now();
    x.keyK(true);
    // Released once the answer shows, as a short tap would be: held on, the
    // server would repeat it.
    std::vector<Damage> seen = x.collect(kQuiet, 10s, 1);
    const long long cpuDrawn = cpuNs(pid);
    x.keyK(false);
    const std::vector<Damage> after = x.collect(kQuiet);
    seen.insert(seen.end(), after.begin(), after.end());
    Press press;
    if (seen.empty()) return press;
    press.drawnMs = ms(seen.front().at - pressed);
    press.cpuMs = double(cpuDrawn - cpuBefore) / 1e6;
    press.stillMs = ms(seen.back().at - pressed);
    double pixels = 0, frame = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        if (seen[i].at - seen[i - 1].at > 3ms) {
            ++press.framesAfter;
            frame = 0;
        }
        if (press.framesAfter == 0) continue;
        const double area = double(seen[i].width) * seen[i].height;
        pixels += area;
        frame += area;
        press.largestAfter = std::max(press.largestAfter, frame / windowArea);
    }
    press.pixelsAfter = pixels / windowArea;
    return press;
}

struct Config {
    std::string name;
    std::string path;
    const char* title;
    bool product;
};

// The program's controls, in window coordinates.
constexpr int kActionX = 28 + 250 + 77, kActionY = 354 + 22;
constexpr int kControlTagX = 28 + 18 + 39, kControlTagY = 178 + 17 + 15;
constexpr int kVerdictHeight = 468;

// Starts one window fresh and times `presses` presses of K in it.
// NOLINTNEXTLINE(readability-function-size): one window's whole life, start to end
std::vector<Press> runWindow(Display* display, XLink& x, const Config& config, int presses) {
    const vnbench::TempHome home;
    auto env = home.env();
    env.push_back("QT_QUICK_BACKEND=software");
    auto program = vnbench::start({config.path}, env, {"QSG_RHI_BACKEND"});
    std::vector<Press> results;
    if (!program) return results;
    const Window window = vnbench::waitForFirstFrame(display, config.title, 30s);
    if (!window) {
        std::fprintf(stderr, "%s: no window within 30 s\n", config.name.c_str());
        return results;
    }
    const auto [left, top] = x.origin(window);
    const auto clickAt = [&, left = left, top = top](int wx, int wy) {
        x.pointerTo(left + wx, top + wy);
        x.click();
        x.pointerTo(kParkX, kParkY);
        x.collect(kQuiet);
    };
    x.pointerTo(kParkX, kParkY);
    x.focus(window);
    x.watch(window);
    x.collect(kQuiet);
    for (int i = 0; i < presses; ++i) {
        if (config.product) {
            if (i > 0) {
                // Back to rest: a tag's click resets the check; twice leaves the tags as they were.
                clickAt(kControlTagX, kControlTagY);
                clickAt(kControlTagX, kControlTagY);
            }
            clickAt(kActionX, kActionY);  // start the check: it waits for a key
            x.focus(window);
        }
        Press press = measure(x, kWidth * x.height(window), program->pid());
        if (config.product && x.height(window) != kVerdictHeight) {
            std::fprintf(stderr, "%s: no verdict after press %d\n", config.name.c_str(), i + 1);
            press.drawnMs = -1;
        }
        results.push_back(press);
    }
    x.unwatch();
    program->stop();
    return results;
}

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

// NOLINTNEXTLINE(readability-function-size): the rounds, then the table of every window side by side
int run(const std::vector<Config>& configs, int rounds, int presses) {
    Display* display = XOpenDisplay(nullptr);
    XLink x;
    if (!display || !x.ready()) {
        std::fprintf(stderr, "bench_key_verdict: the X server lacks XTest or Damage, or a key K\n");
        return 2;
    }
    XSetErrorHandler(vnbench::ignoreXError);
    const std::size_t n = configs.size();
    // [window][0: first press, 1: later presses]
    std::vector<std::array<std::vector<Press>, 2>> samples(n);
    std::vector<double> loads;
    for (int round = 0; round < rounds; ++round) {
        loads.push_back(loadAverage());
        std::printf("round %d (load %.2f):", round + 1, loads.back());
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (k + round) % n;  // each window takes each place in turn
            const auto taken = runWindow(display, x, configs[i], presses);
            std::printf("  %s", configs[i].name.c_str());
            for (std::size_t p = 0; p < taken.size(); ++p) {
                std::printf(" %.1f", taken[p].drawnMs);
                if (taken[p].drawnMs >= 0) samples[i][p == 0 ? 0 : 1].push_back(taken[p]);
            }
            std::printf(" ms");
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    const auto field = [](const std::vector<Press>& values, auto member) {
        std::vector<double> picked;
        for (const Press& p : values) picked.push_back(double(p.*member));
        return median(picked);
    };
    loads.push_back(loadAverage());
    std::printf("\nmedians over %d rounds (load average %.2f to %.2f)\n", rounds,
                *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
    std::printf("%-14s %-22s %8s %6s %8s %6s %8s %7s %9s %8s %4s\n", "", "", "drawn ms", "ratio", "cpu ms", "ratio",
                "still ms", "frames", "repainted", "largest", "n");
    for (int which = 0; which < 2; ++which) {
        const double bare = field(samples[0][which], &Press::drawnMs);
        const double bareCpu = field(samples[0][which], &Press::cpuMs);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& values = samples[i][which];
            const double drawn = field(values, &Press::drawnMs);
            const double cpu = field(values, &Press::cpuMs);
            std::printf("%-14s %-22s %8.1f %6.2f %8.2f %6.2f %8.1f %7.0f %9.2f %8.3f %4zu\n",
                        which == 0 ? "first press" : "later presses", configs[i].name.substr(0, 22).c_str(), drawn,
                        bare > 0 ? drawn / bare : 0.0, cpu, bareCpu > 0 ? cpu / bareCpu : 0.0,
                        field(values, &Press::stillMs), field(values, &Press::framesAfter),
                        field(values, &Press::pixelsAfter), field(values, &Press::largestAfter), values.size());
        }
    }
    std::printf(
        "drawn: key press to the first frame; cpu: the window's processor time meanwhile; ratio: against the\n"
        "bare window's; after the first frame: the frames until the window is still, what they repaint in\n"
        "all and the largest of them, in windows\n");
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int presses = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    std::vector<Config> configs{{"bare", BARE_BIN, "Bare window", false},
                                {"vornacle", VORNACLE_BIN, "Vornacle v", true}};
    // Further builds of the program, such as the one before a change, side by side.
    for (int i = 3; i < argc; ++i) configs.push_back({argv[i], argv[i], "Vornacle v", true});
    // A server of its own, large enough that the pointer can rest beside the window.
    vn::test_support::XServer server;
    if (!server.ready()) {
        std::fprintf(stderr, "bench_key_verdict: Xvfb did not start\n");
        return 2;
    }
    return run(configs, rounds, presses);
}
