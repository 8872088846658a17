// Start-up and idle cost of the windowed program against a bare Qt Quick
// window built by the same CMake, whole process, on the current X display
// (run it under xvfb-run with Mesa):
//
//   1. exec to first frame (the window's background colour appears in its
//      corner) and resident memory after 5 s, for both programs with the
//      scene graph forced to each backend and for the window left to its own
//      choice, in interleaved rounds so a busy machine weighs on every
//      configuration alike; medians, ranges and ratios;
//   2. idle wake-ups: voluntary context switches of every thread over 20 s
//      once the window is up, every configuration side by side;
//   3. the child modes: exec until the sequence host's handshake and until
//      the guardian's first answer, against exec until /bin/true is reaped.
//
//   bench_startup [rounds] [idle-seconds]     idle-seconds 0: the first part only

// Before X11's headers, whose macros (Bool, Status) break Qt's.
#include "native/vornacle_native.h"
#include "src/professional_sequence.h"

#include "bench/x_process.h"
#include "tests/support/child_process.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using vn::test_support::ChildProcess;
using vn::test_support::Launch;
using vn::test_support::Stream;
using vnbench::Clock;
using namespace std::chrono_literals;

struct Config {
    const char* program;
    const char* path;
    const char* title;
    const char* backend;  // the value of QT_QUICK_BACKEND; "own": unset, the program's own choice
};

// "rhi" is the default scene graph (OpenGL here).
const std::array<Config, 5> kConfigs{{
    {"vornacle", VORNACLE_BIN, "Vornacle v", "rhi"},
    {"bare", BARE_BIN, "Bare window", "rhi"},
    {"vornacle", VORNACLE_BIN, "Vornacle v", "software"},
    {"bare", BARE_BIN, "Bare window", "software"},
    {"vornacle", VORNACLE_BIN, "Vornacle v", "own"},
}};

// The window's configuration against the bare window's it is weighed with.
const std::array<std::pair<int, int>, 3> kComparisons{{{0, 1}, {2, 3}, {4, 1}}};

// What a configuration sets and unsets: a forced backend, or neither variable for the program's own choice.
std::vector<std::string> backendEnv(const Config& config, std::vector<std::string> env) {
    if (std::string(config.backend) != "own") env.push_back(std::string("QT_QUICK_BACKEND=") + config.backend);
    return env;
}
const std::vector<std::string> kBackendVariables{"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

struct Sample {
    double firstFrameMs = -1;
    long rssKb = -1;
};

Sample runWindow(Display* display, const Config& config) {
    const vnbench::TempHome home;
    const auto started = Clock::now();
    auto program = vnbench::start({config.path}, backendEnv(config, home.env()), kBackendVariables);
    Sample sample;
    if (!program) return sample;
    if (vnbench::waitForFirstFrame(display, config.title, 20s)) sample.firstFrameMs = ms(Clock::now() - started);
    std::this_thread::sleep_until(started + 5s);
    sample.rssKb = vnbench::residentKb(program->pid());
    program->stop();
    return sample;
}

void startupRounds(Display* display, int rounds) {
    std::map<int, std::vector<double>> frames;
    std::map<int, std::vector<long>> rss;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d:", round + 1);
        for (std::size_t k = 0; k < kConfigs.size(); ++k) {
            const int i = int((k + round) % kConfigs.size());  // each configuration takes each place in turn
            const Sample s = runWindow(display, kConfigs[i]);
            if (s.firstFrameMs >= 0) frames[i].push_back(s.firstFrameMs);
            rss[i].push_back(s.rssKb);
            std::printf("  %s/%s %.0f ms %.1f MB", kConfigs[i].program, kConfigs[i].backend, s.firstFrameMs,
                        s.rssKb / 1024.0);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    const auto range = [](const auto& values, double scale) {
        if (values.empty()) return std::string("-");
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        char text[48];
        std::snprintf(text, sizeof text, "%.1f-%.1f", double(*low) / scale, double(*high) / scale);
        return std::string(text);
    };
    std::printf("\nmedians of %d rounds (ranges)       vornacle                  bare           ratio\n", rounds);
    for (const auto& [v, bare] : kComparisons) {
        const double fv = median(frames[v]), fb = median(frames[bare]);
        const double rv = median(rss[v]) / 1024.0, rb = median(rss[bare]) / 1024.0;
        std::printf("first frame (%-8s/%-8s) %7.1f ms (%-13s) %7.1f ms (%-13s) %5.2f\n", kConfigs[v].backend,
                    kConfigs[bare].backend, fv, range(frames[v], 1).c_str(), fb, range(frames[bare], 1).c_str(),
                    fv / fb);
        std::printf("RSS at 5 s  (%-8s/%-8s) %7.1f MB (%-13s) %7.1f MB (%-13s) %5.2f\n", kConfigs[v].backend,
                    kConfigs[bare].backend, rv, range(rss[v], 1024).c_str(), rb, range(rss[bare], 1024).c_str(),
                    rv / rb);
    }
}

void idleWakeups(Display* display, int seconds) {
    std::vector<std::unique_ptr<vnbench::TempHome>> homes;
    std::vector<std::optional<ChildProcess>> programs;
    for (const Config& config : kConfigs) {
        homes.push_back(std::make_unique<vnbench::TempHome>());
        programs.push_back(vnbench::start({config.path}, backendEnv(config, homes.back()->env()), kBackendVariables));
        if (!programs.back()) return;
        vnbench::waitForFirstFrame(display, config.title, 20s);
    }
    std::this_thread::sleep_for(5s);
    std::vector<long> before;
    for (const auto& program : programs) before.push_back(vnbench::voluntarySwitches(program->pid()));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::printf("\nidle wake-ups over %d s (voluntary context switches, all threads)\n", seconds);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const long woke = vnbench::voluntarySwitches(programs[i]->pid()) - before[i];
        std::printf("  %-8s %-8s %6ld  (%.2f per second)\n", kConfigs[i].program, kConfigs[i].backend, woke,
                    double(woke) / seconds);
        programs[i]->stop();
    }
}

// Starts a program with its standard input and output on pipes; `first` is
// written to its input at once. Returns the time until its first output byte,
// -1 on failure.
double execToFirstOutput(const std::vector<std::string>& args, const std::vector<uint8_t>& first,
                         const std::vector<std::string>& env) {
    const auto started = Clock::now();
    ChildProcess child(
        Launch{.argv = args, .environment = env, .input = Stream::Pipe, .output = Stream::Pipe, .error = Stream::Null});
    double elapsed = -1;
    if ((first.empty() || child.write(first.data(), first.size())) && child.read_bytes(1, 20s))
        elapsed = ms(Clock::now() - started);
    child.close_input();  // end of input: the children finish by themselves
    child.stop();
    return elapsed;
}

// NOLINTNEXTLINE(readability-function-size): the three modes interleaved within each round, timed side by side
void childModes(int rounds) {
    std::vector<uint8_t> plan;
    vn::put_u32(plan, vn::kPlanMagic);
    vn::put_u32(plan, 1);
    for (uint32_t word : {uint32_t(vn::StepAction::Tap), 0u, 0u}) vn::put_u32(plan, word);
    const std::string request = "{}\n";
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < rounds; ++round) {
        const vnbench::TempHome home;
        const auto env = home.env();
        for (int k = 0; k < 3; ++k) {
            switch ((k + round) % 3) {
            case 0: {
                const auto started = Clock::now();
                ChildProcess(Launch{.argv = {"/bin/true"}, .environment = env, .error = Stream::Null}).wait();
                times["/bin/true (exec to exit)"].push_back(ms(Clock::now() - started));
                break;
            }
            case 1:
                times["sequence host (exec to handshake)"].push_back(
                    execToFirstOutput({VORNACLE_BIN, vn::kHostFlag, std::to_string(getpid()), "42"}, plan, env));
                break;
            case 2:
                times["guardian (exec to first answer)"].push_back(
                    execToFirstOutput({VORNACLE_BIN, VN_FILTER_GUARDIAN_FLAG}, {request.begin(), request.end()}, env));
                break;
            }
        }
    }
    std::printf("\nchild modes, median of %d interleaved rounds\n", rounds);
    const double base = median(times["/bin/true (exec to exit)"]);
    for (const auto& [name, values] : times)
        std::printf("  %-36s %7.2f ms  (%.1f x /bin/true)\n", name.c_str(), median(values), median(values) / base);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int idleSeconds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 20;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup needs an X display: run it under xvfb-run\n");
        return 2;
    }
    XSetErrorHandler(vnbench::ignoreXError);
    startupRounds(display, rounds);
    if (idleSeconds > 0) {
        idleWakeups(display, idleSeconds);
        childModes(rounds * 3);
    }
    XCloseDisplay(display);
    return 0;
}
