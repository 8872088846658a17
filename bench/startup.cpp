// Start-up and idle cost of the windowed program against a bare Qt Quick
// window built by the same CMake, whole process, on the current X display
// (run it under xvfb-run with Mesa):
//
//   1. exec to first frame (the window's background colour appears in the
//      corner of the window the started process owns) and resident memory
//      after 5 s, for both programs with the scene graph forced to each
//      backend and for the window left to its own choice, in interleaved
//      rounds so a busy machine weighs on every configuration alike; medians,
//      ranges, and ratios as medians of each round's pair on one renderer
//      (the window's own choice against the bare window's default apart);
//      a window of that name another process owns is refused and named;
//   2. instructions to the first frame on the software scene graph, under
//      callgrind, dumped once the frame shows;
//   3. idle wake-ups: voluntary context switches of every thread over 20 s
//      once the window is up, every configuration side by side;
//   4. the child modes: exec until the sequence host's handshake and until
//      the guardian's first answer, against exec until /bin/true is reaped.
//
//   bench_startup [rounds] [idle-seconds] [counted-rounds] [PROGRAM...]
//        (20, 20 and 3 by default) idle-seconds 0: the first two parts only;
//        counted-rounds 0: no callgrind; each PROGRAM, another build of the
//        window (such as the one before a change), or a script that ends by
//        executing one, is timed in the same rounds on both backends and
//        counted beside the others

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
    std::string program;
    std::string path;
    const char* title;
    const char* backend;  // the value of QT_QUICK_BACKEND; "own": unset, the program's own choice
};

constexpr const char* kWindowTitle = "Vornacle v";
constexpr const char* kBareTitle = "Bare window";

// The bare window first on each backend, then each build of the window on
// each, then the window's own choice. "rhi" is the default scene graph
// (OpenGL here). The comparisons: each window's configuration against the
// bare one on the same backend, and the window's own choice against the bare
// window's default, which may be another backend.
struct Plan {
    std::vector<Config> configs;
    std::vector<std::pair<int, int>> comparisons;
};

Plan makePlan(const std::vector<std::string>& others) {
    Plan plan;
    plan.configs = {{"bare", BARE_BIN, kBareTitle, "rhi"}, {"bare", BARE_BIN, kBareTitle, "software"}};
    std::vector<std::pair<std::string, std::string>> builds{{"vornacle", VORNACLE_BIN}};
    for (const std::string& other : others) builds.emplace_back(other, other);
    for (const auto& [name, path] : builds)
        for (int backend = 0; backend < 2; ++backend) {
            plan.comparisons.emplace_back(int(plan.configs.size()), backend);
            plan.configs.push_back({name, path, kWindowTitle, plan.configs[backend].backend});
        }
    plan.comparisons.emplace_back(int(plan.configs.size()), 0);
    plan.configs.push_back({"vornacle", VORNACLE_BIN, kWindowTitle, "own"});
    return plan;
}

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

// Each window of that name the started process did not own, on one line.
void reportRefused(const vnbench::FirstFrame& seen, pid_t child) {
    for (const auto& [window, owner] : seen.refused)
        std::printf("\n    refused window 0x%lx: owned by %s, not by the started process %d", window,
                    owner > 0 ? ("process " + std::to_string(owner)).c_str() : "no process", int(child));
}

Sample runWindow(Display* display, const Config& config) {
    const vnbench::TempHome home;
    const auto started = Clock::now();
    auto program = vnbench::start({config.path}, backendEnv(config, home.env()), kBackendVariables);
    Sample sample;
    if (!program) return sample;
    const vnbench::FirstFrame seen = vnbench::waitForFirstFrame(display, config.title, program->pid(), 20s);
    if (seen.window) sample.firstFrameMs = ms(Clock::now() - started);
    reportRefused(seen, program->pid());
    std::this_thread::sleep_until(started + 5s);
    sample.rssKb = vnbench::residentKb(program->pid());
    program->stop();
    return sample;
}

std::string label(const Config& config) { return config.program + "/" + config.backend; }

// NOLINTNEXTLINE(readability-function-size): the rounds, then every comparison's table
void startupRounds(Display* display, const Plan& plan, int rounds) {
    const std::size_t n = plan.configs.size();
    std::vector<std::vector<Sample>> samples(n);  // [configuration][round]
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d (load %.2f):", round + 1, vnbench::loadAverage());
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (k + std::size_t(round)) % n;  // each configuration takes each place in turn
            const Sample s = runWindow(display, plan.configs[i]);
            samples[i].push_back(s);
            std::printf("  %s %.0f ms %.1f MB", label(plan.configs[i]).c_str(), s.firstFrameMs, s.rssKb / 1024.0);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    const auto range = [](std::vector<double> values) {
        if (values.empty()) return std::string("-");
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        char text[48];
        std::snprintf(text, sizeof text, "%.1f-%.1f", *low, *high);
        return std::string(text);
    };
    // A measure of both sides of each round where both have it, and their ratio.
    const auto pairs = [&](int v, int bare, auto measure) {
        std::array<std::vector<double>, 3> taken;  // window, bare, ratio
        for (int round = 0; round < rounds; ++round) {
            const double a = measure(samples[v][round]), b = measure(samples[bare][round]);
            if (a <= 0 || b <= 0) continue;
            taken[0].push_back(a);
            taken[1].push_back(b);
            taken[2].push_back(a / b);
        }
        return taken;
    };
    std::printf("\nmedians of %d interleaved rounds (ranges); ratio: the median of the rounds' ratios, n: pairs\n",
                rounds);
    std::printf("%-44s %22s %22s %6s %3s\n", "", "window", "bare", "ratio", "n");
    for (const auto& [v, bare] : plan.comparisons) {
        const bool sameBackend = std::string(plan.configs[v].backend) == plan.configs[bare].backend;
        const std::string title = label(plan.configs[v]) + " : bare/" + plan.configs[bare].backend +
                                  (sameBackend ? "" : " (own choice vs bare default)");
        const auto frames = pairs(v, bare, [](const Sample& s) { return s.firstFrameMs; });
        const auto rss = pairs(v, bare, [](const Sample& s) { return s.rssKb / 1024.0; });
        std::printf("first frame %-32s %7.1f ms (%-11s) %7.1f ms (%-11s) %6.2f %3zu\n", title.c_str(),
                    median(frames[0]), range(frames[0]).c_str(), median(frames[1]), range(frames[1]).c_str(),
                    median(frames[2]), frames[2].size());
        std::printf("RSS at 5 s  %-32s %7.1f MB (%-11s) %7.1f MB (%-11s) %6.2f %3zu\n", title.c_str(), median(rss[0]),
                    range(rss[0]).c_str(), median(rss[1]), range(rss[1]).c_str(), median(rss[2]), rss[2].size());
    }
}

// Instructions of a program to its first frame on the software scene graph:
// run under callgrind, dumped when the frame shows; -1 when it failed.
double instructionsToFirstFrame(Display* display, const Config& config) {
    const vnbench::TempHome home;
    const std::string out = home.path() + "/callgrind.out";
    auto env = home.env();
    env.push_back("QT_QUICK_BACKEND=software");
    // Valgrind's pipes for callgrind_control in the run's own folder, which goes with it.
    const std::string vgdb = "--vgdb-prefix=" + home.path() + "/vgdb";
    auto program = vnbench::start({"valgrind", "--tool=callgrind", vgdb, "--callgrind-out-file=" + out, config.path},
                                  env, kBackendVariables);
    if (!program) return -1;
    const vnbench::FirstFrame seen = vnbench::waitForFirstFrame(display, config.title, program->pid(), 600s);
    reportRefused(seen, program->pid());
    if (!seen.window) return -1;
    ChildProcess(Launch{.argv = {"callgrind_control", vgdb, "--dump", std::to_string(program->pid())},
                        .environment = env,
                        .output = Stream::Null,
                        .error = Stream::Null})
        .wait();
    program->stop();
    return vnbench::callgrindTotal(out + ".1");
}

void instructionRounds(Display* display, const Plan& plan, int rounds) {
    std::vector<std::size_t> counted;  // the bare window's and each build's, on the software backend
    for (std::size_t i = 0; i < plan.configs.size(); ++i)
        if (std::string(plan.configs[i].backend) == "software") counted.push_back(i);
    std::map<std::size_t, std::vector<double>> counts;
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < counted.size(); ++k) {
            const std::size_t i = counted[(k + std::size_t(round)) % counted.size()];
            const double count = instructionsToFirstFrame(display, plan.configs[i]);
            if (count > 0) counts[i].push_back(count);
        }
    std::printf("\ninstructions to the first frame, software scene graph (callgrind, median of %d; load %.2f)\n",
                rounds, vnbench::loadAverage());
    const double bare = median(counts[counted.front()]);
    for (const std::size_t i : counted)
        std::printf("  %-40s %8.1f M  %5.2f x bare\n", label(plan.configs[i]).c_str(), median(counts[i]) / 1e6,
                    bare > 0 ? median(counts[i]) / bare : 0.0);
}

void idleWakeups(Display* display, const Plan& plan, int seconds) {
    std::vector<std::unique_ptr<vnbench::TempHome>> homes;
    std::vector<std::optional<ChildProcess>> programs;
    for (const Config& config : plan.configs) {
        homes.push_back(std::make_unique<vnbench::TempHome>());
        programs.push_back(vnbench::start({config.path}, backendEnv(config, homes.back()->env()), kBackendVariables));
        if (!programs.back()) return;
        vnbench::waitForFirstFrame(display, config.title, programs.back()->pid(), 20s);
    }
    std::this_thread::sleep_for(5s);
    std::vector<long> before;
    for (const auto& program : programs) before.push_back(vnbench::voluntarySwitches(program->pid()));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::printf("\nidle wake-ups over %d s (voluntary context switches, all threads)\n", seconds);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const long woke = vnbench::voluntarySwitches(programs[i]->pid()) - before[i];
        std::printf("  %-40s %6ld  (%.2f per second)\n", label(plan.configs[i]).c_str(), woke, double(woke) / seconds);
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int idleSeconds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 20;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup needs an X display: run it under xvfb-run\n");
        return 2;
    }
    XSetErrorHandler(vnbench::ignoreXError);
    const int countedRounds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 3;
    const Plan plan = makePlan(std::vector<std::string>(argv + std::min(argc, 4), argv + argc));
    startupRounds(display, plan, rounds);
    if (countedRounds > 0) instructionRounds(display, plan, countedRounds);
    if (idleSeconds > 0) {
        idleWakeups(display, plan, idleSeconds);
        childModes(rounds * 3);
    }
    XCloseDisplay(display);
    return 0;
}
