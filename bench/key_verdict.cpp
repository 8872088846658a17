// Key press to what it shows, on screen: the normal check's verdict against
// a bare Qt Quick window's text, on one X server of the benchmark's own, both
// on the software scene graph (run by hand, not a test):
//
//   bench_key_verdict [--defaults] [rounds] [presses] [PROGRAM...]
//                               (20 rounds of 4 + 4 presses by default, at least
//                               2 + 2; each PROGRAM,
//                               another build of the window, such as the one
//                               before a change, is timed beside the others)
//
// Qt holds a window's repaint for its update timer (5 ms by default,
// QT_QPA_UPDATE_IDLE_TIME); every window here runs with that timer off, the
// same for all, and --defaults adds the bare window and the program each left
// to Qt's default, compared apart and labelled so. VN_BENCH_KEEP_DUMPS=DIR
// keeps the callgrind dumps (below) in DIR, for callgrind_annotate.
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
// Every verdict of those presses grows the program's window (420 to 468 px:
// starting a check shrinks it, a captured combination grows it). Then the
// program's registration is made to fail in its own world, so that each
// further verdict is "error" and leaves the height as it is: one press more
// (the first error, which still loads what it shows, not reported) and
// `presses` - 1 reported as later presses whose height does not change; the
// bare window takes as many presses, paired by place.
// Medians of the first press of each window, of the later ones that grow it
// and of those that leave its height are shown apart, since the first
// verdict also loads what the verdict shows; a ratio is the median of the
// ratios of the presses paired by round and place. Then one window of each
// program runs under callgrind, and the instructions from the start of each
// wait (the click that starts the check) until the window is still after
// the key are counted, in the same order.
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
#include <optional>
#include <string>
#include <tuple>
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
    bool defaultTimer = false;  // Qt's own update timer; otherwise off
};

// The world tool of the build a program belongs to (build/src/vornacle beside
// build/tools/vornacle-world), which knows that build's world file; this
// build's own when there is none.
std::string worldToolOf(const std::string& program) {
    const std::filesystem::path own =
        std::filesystem::path(program).parent_path().parent_path() / "tools" / "vornacle-world";
    std::error_code ignored;
    return std::filesystem::is_regular_file(own, ignored) ? own.string() : std::string(WORLD_BIN);
}

std::vector<std::string> windowEnv(const Config& config, const vnbench::TempHome& home) {
    auto env = home.env();
    env.push_back("QT_QUICK_BACKEND=software");
    if (!config.defaultTimer) env.push_back("QT_QPA_UPDATE_IDLE_TIME=0");
    return env;
}
const std::vector<std::string> kUnset{"QSG_RHI_BACKEND", "QT_QPA_UPDATE_IDLE_TIME"};

// The program's controls, in window coordinates.
constexpr int kActionX = 28 + 250 + 77, kActionY = 354 + 22;
constexpr int kControlTagX = 28 + 18 + 39, kControlTagY = 178 + 17 + 15;
constexpr int kVerdictHeight = 468;  // a combination captured
constexpr int kRestHeight = 420;     // none: at rest, waiting, or after "error"

// A started window, found on the display, focused and watched for damage,
// with the clicks that drive the program's check.
class Session {
public:
    // `quiet`: how long the window must draw nothing before it counts as
    // still; `counted`: run under callgrind, which writes home()/callgrind.out.N.
    Session(Display* display, XLink& x, const Config& config, Clock::duration quiet = kQuiet, bool counted = false)
        : x_(x), config_(config), quiet_(quiet) {
        std::vector<std::string> args{config.path};
        if (counted)
            args.insert(args.begin(), {"valgrind", "--tool=callgrind", vgdbPrefix(),
                                       "--callgrind-out-file=" + home() + "/callgrind.out"});
        program_ = vnbench::start(args, windowEnv(config, home_), kUnset);
        if (!program_) return;
        window_ = vnbench::waitForFirstFrame(display, config.title, program_->pid(), 600s).window;
        if (!window_) {
            std::fprintf(stderr, "%s: no window of its own\n", config.name.c_str());
            return;
        }
        std::tie(left_, top_) = x.origin(window_);
        x.pointerTo(kParkX, kParkY);
        x.focus(window_);
        x.watch(window_);
        x.collect(quiet_);
    }
    ~Session() {
        if (window_) x_.unwatch();
        if (program_) program_->stop();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ready() const { return window_ != 0; }
    pid_t pid() const { return program_->pid(); }
    const std::string& home() const { return home_.path(); }
    // Valgrind's pipes for callgrind_control in the window's own folder, which goes with it.
    std::string vgdbPrefix() const { return "--vgdb-prefix=" + home() + "/vgdb"; }

    // The program back at rest (from the second press on) and its check
    // started, waiting for a key; nothing for the bare window.
    void arm(int press) {
        if (!config_.product) return;
        if (press > 0) {
            // Back to rest: a tag's click resets the check; twice leaves the tags as they were.
            clickAt(kControlTagX, kControlTagY);
            clickAt(kControlTagX, kControlTagY);
        }
        clickAt(kActionX, kActionY);  // start the check: it waits for a key
        x_.focus(window_);
    }
    // From now on the program's temporary registration fails (paramErr):
    // each verdict is "error", and the window keeps its height.
    void failRegistration() {
        if (!config_.product) return;
        vn::test_support::ChildProcess(vn::test_support::Launch{.argv = {worldToolOf(config_.path), "fail",
                                                                         "RegisterEventHotKey", "--status", "-50"},
                                                                .environment = home_.env(),
                                                                .output = vn::test_support::Stream::Null})
            .wait();
    }
    Press press(int index, int height) {
        Press taken = measure(x_, kWidth * x_.height(window_), program_->pid());
        if (config_.product && x_.height(window_) != height) {
            std::fprintf(stderr, "%s: no verdict after press %d\n", config_.name.c_str(), index + 1);
            taken.drawnMs = -1;
        }
        return taken;
    }

private:
    void clickAt(int wx, int wy) {
        x_.pointerTo(left_ + wx, top_ + wy);
        x_.click();
        x_.pointerTo(kParkX, kParkY);
        x_.collect(quiet_);
    }

    XLink& x_;
    const Config& config_;
    Clock::duration quiet_;
    vnbench::TempHome home_;
    std::optional<vn::test_support::ChildProcess> program_;
    Window window_ = 0;
    int left_ = 0, top_ = 0;
};

// Press `index` of a window's 2 * `presses`: the first `presses` grow the
// window, the rest leave its height (the first of them not reported).
bool growing(int index, int presses) { return index < presses; }
int pressCount(int presses) { return 2 * presses; }

// Starts one window fresh and times its presses of K.
std::vector<Press> runWindow(Display* display, XLink& x, const Config& config, int presses) {
    Session session(display, x, config);
    std::vector<Press> results;
    if (!session.ready()) return results;
    for (int i = 0; i < pressCount(presses); ++i) {
        if (i == presses) session.failRegistration();
        session.arm(i);
        results.push_back(session.press(i, growing(i, presses) ? kVerdictHeight : kRestHeight));
    }
    return results;
}

// One window under callgrind: for each press, the instructions of the wait
// (from the click that starts the program's check until the window is still)
// and of the key (from the press until the window is still again), millions;
// empty when it failed. Each is a dump of its own, home()/callgrind.out.N, kept
// with the functions' costs while the window lives.
std::vector<std::pair<double, double>> countPresses(Display* display, XLink& x, const Config& config, int presses) {
    constexpr auto kSlowQuiet = 3s;  // callgrind makes every frame tens of times slower
    Session session(display, x, config, kSlowQuiet, true);
    std::vector<std::pair<double, double>> counts;
    if (!session.ready()) return counts;
    const auto control = [&](const char* what) {
        vn::test_support::ChildProcess(vn::test_support::Launch{.argv = {"callgrind_control", session.vgdbPrefix(),
                                                                         what, std::to_string(session.pid())},
                                                                .output = vn::test_support::Stream::Null,
                                                                .error = vn::test_support::Stream::Null})
            .wait();
    };
    const auto dumped = [&](int n) {
        control("--dump");
        return vnbench::callgrindTotal(session.home() + "/callgrind.out." + std::to_string(n)) / 1e6;
    };
    for (int i = 0; i < pressCount(presses); ++i) {
        if (i == presses) session.failRegistration();
        control("--zero");
        session.arm(i);
        const double wait = dumped(2 * i + 1);
        x.keyK(true);
        x.collect(kSlowQuiet, 120s, 1);
        x.keyK(false);
        x.collect(kSlowQuiet, 120s);
        counts.emplace_back(wait, dumped(2 * i + 2));
    }
    if (const char* keep = std::getenv("VN_BENCH_KEEP_DUMPS")) {
        std::string name = config.name;
        std::replace(name.begin(), name.end(), '/', '_');
        std::error_code ignored;
        for (int n = 1; n <= 2 * pressCount(presses); ++n)
            std::filesystem::copy_file(session.home() + "/callgrind.out." + std::to_string(n),
                                       std::string(keep) + "/" + name + ".out." + std::to_string(n),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
    }
    return counts;
}

// NOLINTNEXTLINE(readability-function-size): the rounds, the table of every window side by side, the counts
int run(const std::vector<Config>& configs, int rounds, int presses) {
    Display* display = XOpenDisplay(nullptr);
    XLink x;
    if (!display || !x.ready()) {
        std::fprintf(stderr, "bench_key_verdict: the X server lacks XTest or Damage, or a key K\n");
        return 2;
    }
    XSetErrorHandler(vnbench::ignoreXError);
    const std::size_t n = configs.size();
    // [window][round][press]; a press that failed keeps its place with drawnMs -1.
    std::vector<std::vector<std::vector<Press>>> samples(n, std::vector<std::vector<Press>>(rounds));
    std::vector<double> loads;
    for (int round = 0; round < rounds; ++round) {
        loads.push_back(vnbench::loadAverage());
        std::printf("round %d (load %.2f):", round + 1, loads.back());
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (k + std::size_t(round)) % n;  // each window takes each place in turn
            samples[i][round] = runWindow(display, x, configs[i], presses);
            std::printf("  %s", configs[i].name.c_str());
            for (const Press& p : samples[i][round]) std::printf(" %.1f", p.drawnMs);
            std::printf(" ms");
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    // One measure of window i's presses, first (which 0), later growing the
    // window (1) or later leaving its height (2), and the ratios against
    // window `bare`'s press of the same round and place.
    const auto group = [&](std::size_t p) {
        const int index = int(p);
        if (index == 0) return 0;
        if (growing(index, presses)) return 1;
        return index == presses ? -1 : 2;
    };
    const auto pick = [&](std::size_t i, std::size_t bare, int which, auto member) {
        std::array<std::vector<double>, 2> taken;  // values, ratios
        for (int round = 0; round < rounds; ++round)
            for (std::size_t p = 0; p < samples[i][round].size(); ++p) {
                if (group(p) != which) continue;
                const Press& mine = samples[i][round][p];
                if (mine.drawnMs < 0) continue;
                taken[0].push_back(double(mine.*member));
                if (p < samples[bare][round].size() && samples[bare][round][p].drawnMs >= 0 &&
                    samples[bare][round][p].*member > 0)
                    taken[1].push_back(double(mine.*member) / double(samples[bare][round][p].*member));
            }
        return taken;
    };
    loads.push_back(vnbench::loadAverage());
    std::printf("\nmedians over %d rounds (load average %.2f to %.2f)\n", rounds,
                *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
    std::printf("%-14s %-34s %8s %6s %8s %6s %8s %7s %9s %8s %4s\n", "", "", "drawn ms", "ratio", "cpu ms", "ratio",
                "still ms", "frames", "repainted", "largest", "n");
    const std::array<const char*, 3> groups{"first press", "later, grows", "later, same h"};
    for (int which = 0; which < 3; ++which)
        for (std::size_t i = 0; i < n; ++i) {
            // Against the bare window under the same timer.
            std::size_t bare = 0;
            for (std::size_t b = 0; b < n; ++b)
                if (!configs[b].product && configs[b].defaultTimer == configs[i].defaultTimer) bare = b;
            const auto drawn = pick(i, bare, which, &Press::drawnMs);
            const auto cpu = pick(i, bare, which, &Press::cpuMs);
            const std::string name = configs[i].name + (configs[i].defaultTimer ? " (Qt's 5 ms timer)" : "");
            std::printf("%-14s %-34s %8.1f %6.2f %8.2f %6.2f %8.1f %7.0f %9.2f %8.3f %4zu\n",
                        groups[std::size_t(which)], name.substr(0, 34).c_str(), median(drawn[0]), median(drawn[1]),
                        median(cpu[0]), median(cpu[1]), median(pick(i, bare, which, &Press::stillMs)[0]),
                        median(pick(i, bare, which, &Press::framesAfter)[0]),
                        median(pick(i, bare, which, &Press::pixelsAfter)[0]),
                        median(pick(i, bare, which, &Press::largestAfter)[0]), drawn[0].size());
        }
    std::printf(
        "later, grows: presses 2 to %d, each verdict growing the window 420 to 468 px; later, same h: presses\n"
        "%d to %d, each verdict an \"error\" that leaves the height at 420 px (press %d, the first error, left out)\n",
        presses, presses + 2, pressCount(presses), presses + 1);
    std::printf(
        "drawn: key press to the first frame; cpu: the window's processor time meanwhile; ratio: the median of\n"
        "the ratios against the bare window's press of the same round and place, under the same update timer;\n"
        "after the first frame: the frames until the window is still, what they repaint in all and the largest\n"
        "of them, in windows\n");
    std::printf(
        "\ninstructions under callgrind, millions, each press: the wait (the check's start until the window\n"
        "is still) + the key (the press until the window is still again), in the order pressed: %d growing\n"
        "the window, then %d leaving its height (load %.2f)\n",
        presses, presses, vnbench::loadAverage());
    for (const Config& config : configs) {
        if (config.defaultTimer) continue;
        std::printf("  %-34s", config.name.substr(0, 34).c_str());
        for (const auto& [wait, key] : countPresses(display, x, config, presses))
            std::printf("  %.2f + %.2f", wait, key);
        std::printf("\n");
    }
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool defaults = argc > 1 && std::strcmp(argv[1], "--defaults") == 0;
    if (defaults) ++first;
    const int rounds = argc > first ? std::max(1, std::atoi(argv[first])) : 20;
    // At least two: a later press of each kind.
    const int presses = argc > first + 1 ? std::max(2, std::atoi(argv[first + 1])) : 4;
    std::vector<Config> configs{{"bare", BARE_BIN, "Bare window", false},
                                {"vornacle", VORNACLE_BIN, "Vornacle v", true}};
    // Further builds of the program, such as the one before a change, side by side.
    for (int i = first + 2; i < argc; ++i) configs.push_back({argv[i], argv[i], "Vornacle v", true});
    if (defaults) {
        configs.push_back({"bare", BARE_BIN, "Bare window", false, true});
        configs.push_back({"vornacle", VORNACLE_BIN, "Vornacle v", true, true});
    }
    // A server of its own, large enough that the pointer can rest beside the window.
    vn::test_support::XServer server;
    if (!server.ready()) {
        std::fprintf(stderr, "bench_key_verdict: Xvfb did not start\n");
        return 2;
    }
    return run(configs, rounds, presses);
}
