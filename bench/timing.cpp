// Time lost past the deadlines of the checks, on this machine (not a test):
//
//   1. this machine's sleep overshoot (std::this_thread::sleep_for, 2 ms, and
//      20 ms, the length of the checks' waits: on a virtual machine a longer
//      sleep can wake later, its processor having been given back to the host);
//   2. the sequence host's gaps between posted key events against its plan,
//      for waits of 20, 50, 100 and 500 ms: from the world's delivery times
//      to a listening program (as vornacle-world deliveries prints them), and
//      from when the host's KeyPosted records reach this process;
//   3. the listener observation (vn_filter_observe): its whole call against
//      the 20 ms key gap plus the 800 ms window, three on each of a run of
//      threads, as checks make them;
//   4. the global-listener check over 1, 2 and 6 programs against
//      (2 + 3n) observations of 820 ms, and that less its 2n guardian
//      start-release cycles timed alone; and the processor time the whole
//      check takes, in this process (the window's side) and in its guardians,
//      beside the floors: as many processes only waking every 20 ms, as a
//      held guardian must, for as long as the check, and as many making
//      only the reads of a hold pass after each wake;
//   5. one guardian's hold pass (the record rebuilt and compared after each
//      20 ms wait): processor time per pass against the bare 20 ms wait;
//   6. the window's side of a check over six programs whose Info.plist is
//      1 MB: its forty validations of all six, in processor time;
//   7. one guardian held for 4 s, as a check holds it: its processor time
//      per pass beyond a start and release alone. BENCH_GUARDIAN_WRAPPER, a
//      command put in front of the guardian's (strace -c, valgrind), counts
//      what it does.
//
//   bench_timing [rounds [sleep|host|observation|checks|pass|plists|hold]]
//
// With a part named, only that part runs (after the sleep overshoot, which
// every run measures): `strace -f -c` over runs of `observation` with two
// round counts gives the system calls of one observation from the difference.
//
// Each run uses a fresh world. The executable serves as the guardian of its
// own listener checks, as the application's does, and like it links no
// toolkit: this half, which needs Qt Core, is a library that it loads (see
// timing_main.cpp), so a guardian here costs what the application's costs.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "native/records.h"
#include "native/vornacle_native.h"
#include "src/macos/filters.h"
#include "src/professional_sequence.h"
#include "src/worker_cells.h"
#include "standin/world.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using vn::test_support::ChildProcess;
using vn::test_support::Launch;
using vn::test_support::Stream;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double median = 0, p90 = 0, max = 0;
    std::size_t count = 0;
};

Spread spread(std::vector<double> v) {
    Spread s;
    s.count = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p90 = v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.9))];
    s.max = v.back();
    return s;
}

// Processor time (user and system) of this process's threads, or of its
// children that have ended and been reaped.
double cpu_ms(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto add = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return add(usage.ru_utime) + add(usage.ru_stime);
}

// In milliseconds, or in microseconds with `unit` "us".
void print_spread(const char* what, const Spread& s, const char* unit = "ms") {
    std::printf("  %-44s median %7.3f  p90 %7.3f  max %7.3f %s  (%zu)\n", what, s.median, s.p90, s.max, unit, s.count);
}

// A fresh world for this process and its children, removed afterwards.
class World {
public:
    World() {
        dir_ = vn::test_support::make_temp_folder("vn-timing");
        ::setenv("VORNACLE_WORLD", (dir_ + "/world").c_str(), 1);
        vn::world::useLocation(dir_ + "/world");
        // Its simulated programs end with it, even when it is killed.
        vn::world::endProgramsWithThisProcess();
    }
    ~World() {
        for (const auto& program : vn::world::programs()) vn::world::stopProgram(program.name);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

private:
    std::string dir_;
};

Spread sleep_overshoot(int samples, Clock::duration length) {
    std::vector<double> late;
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        std::this_thread::sleep_for(length);
        late.push_back(ms(Clock::now() - start - length));
    }
    return spread(late);
}

// ---- the sequence host ----

// What the world tool prints for the arguments (argv, no shell).
std::string tool_output(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VORNACLE_WORLD_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return ChildProcess(Launch{.argv = argv, .output = Stream::Pipe}).finish().output;
}

constexpr uint32_t kKeyK = 40;
constexpr uint32_t kHoldMs = 30, kSettleMs = 30;

struct HostRun {
    std::vector<double> recordGaps;    // from the KeyPosted records' arrival here
    std::vector<double> deliveryGaps;  // from the world's delivery times
};

// The gaps a plan of `taps` taps of K with `waitMs` between them should have:
// down to up the hold, up to the next down the settle and the wait.
std::vector<double> planned_gaps(int taps, uint32_t waitMs) {
    std::vector<double> gaps;
    for (int i = 0; i < taps; ++i) {
        gaps.push_back(kHoldMs);
        if (i + 1 < taps) gaps.push_back(kSettleMs + waitMs);
    }
    return gaps;
}

std::vector<double> errors(const std::vector<double>& times, const std::vector<double>& planned) {
    std::vector<double> out;
    for (std::size_t i = 1; i < times.size() && i - 1 < planned.size(); ++i)
        out.push_back(times[i] - times[i - 1] - planned[i - 1]);
    return out;
}

// Runs the host over one plan and reads the gaps both ways.
HostRun run_host(int taps, uint32_t waitMs) {
    HostRun run;
    const World world;
    vn::world::ProgramSetup listener;
    listener.name = "Listener";
    listener.taps.push_back(*vn::world::parseTapRule("listen,at=hid,mask=3072"));
    const pid_t listenerPid = vn::world::startProgram(listener);

    std::vector<vn::SequenceStep> steps;
    for (int i = 0; i < taps; ++i) {
        if (i > 0) steps.push_back({vn::StepAction::Wait, 0, waitMs});
        steps.push_back({vn::StepAction::Tap, kKeyK, 0});
    }
    std::vector<uint8_t> plan;
    if (vn::append_plan_record(plan, steps)) {
        std::fprintf(stderr, "the plan was refused\n");
        return run;
    }

    ChildProcess host(Launch{.argv = {VORNACLE_BIN, vn::kHostFlag, std::to_string(getpid()), "42"},
                             .input = Stream::Pipe,
                             .output = Stream::Pipe});
    // When each KeyPosted record of the run (not the end-of-run releases) got here.
    std::vector<double> posted;
    const auto next = [&host](std::size_t size) {
        const auto bytes = host.read_bytes(size, 20s);
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    };
    const uint8_t start = vn::kStartByte;
    // The magic and Ready, then the start.
    if (host.write(plan.data(), plan.size()) && !next(4).empty() && !next(vn::kHostRecordSize).empty() &&
        host.write(&start, 1)) {
        for (std::vector<uint8_t> bytes; !(bytes = next(vn::kHostRecordSize)).empty();) {
            const auto record = vn::HostRecord::decode(bytes.data());
            if (record.kind() == vn::HostRecordKind::KeyPosted && !record.posted_key().end_of_run())
                posted.push_back(ms(Clock::now().time_since_epoch()));
            if (record.kind() == vn::HostRecordKind::End) break;
        }
    }
    host.close_input();
    host.wait();

    const auto planned = planned_gaps(taps, waitMs);
    run.recordGaps = errors(posted, planned);
    for (const auto& tap : vn::world::taps()) {
        if (tap.owner != listenerPid) continue;
        std::vector<double> delivered;
        const auto listed = vn::json::parse(tool_output({"deliveries", std::to_string(tap.id)}), nullptr, false);
        if (listed.is_array() && listed.size() == 1)
            for (const auto& event : listed[0].value("events", vn::json::array()))
                if (event.value("marker", 0) == 42 && event.value("key", -1) == int(kKeyK))
                    delivered.push_back(event.value("ns", 0.0) / 1e6);
        run.deliveryGaps = errors(delivered, planned);
    }
    return run;
}

void host_gaps(int rounds) {
    std::printf("\nsequence host: gap error (actual - planned) between posted key events\n");
    for (uint32_t wait : {20u, 50u, 100u, 500u}) {
        const int taps = wait >= 500 ? 8 : 16;
        std::vector<double> records, deliveries;
        for (int r = 0; r < rounds; ++r) {
            const HostRun run = run_host(taps, wait);
            records.insert(records.end(), run.recordGaps.begin(), run.recordGaps.end());
            deliveries.insert(deliveries.end(), run.deliveryGaps.begin(), run.deliveryGaps.end());
        }
        const std::string byDelivery = "wait " + std::to_string(wait) + " ms, world delivery times";
        const std::string byRecord = "wait " + std::to_string(wait) + " ms, host records' arrival";
        print_spread(byDelivery.c_str(), spread(deliveries));
        print_spread(byRecord.c_str(), spread(records));
    }
}

// ---- the observation and the listener check ----

vn_bool never(void*) { return 0; }

// Each round on a thread of its own, as each check runs on its own worker:
// the key guard stood by, then three observations, the first of which is the
// first of its thread.
void observation(int rounds) {
    std::vector<double> over, first;
    const World world;
    for (int r = 0; r < rounds; ++r) {
        std::thread([&] {
            // As the listener check does before its first observation.
            (void)vn_key_pair_stand_by();
            for (int i = 0; i < 3; ++i) {
                const auto start = Clock::now();
                char* text = vn_filter_observe(kKeyK, 0x40000 | 0x80000, never, nullptr);
                over.push_back(ms(Clock::now() - start) - 820.0);
                if (i == 0) first.push_back(over.back());
                vn_filter_free(text);
            }
        }).join();
    }
    std::printf("\nlistener observation: whole call - (20 ms gap + 800 ms window), three on each of %d threads\n",
                rounds);
    print_spread("overrun", spread(over));
    print_spread("  the first of each thread", spread(first));
}

// One guardian started and released for the first listed program: what a
// check spends on each of its 2n guardians besides the observations.
double guardian_cycle_ms(const vn::CandidateEntry& entry) {
    const auto start = Clock::now();
    auto started = vn::start_listener_guardian(entry, vn::make_cancel_flag());
    if (started) (void)vn::finish_listener_guardian(**started);
    return ms(Clock::now() - start);
}

// Processor time of `processes` children that do nothing but wake every 20 ms
// for `seconds`: what the held guardians of a check cost before any work.
double wake_floor_ms(int processes, double seconds) {
    const double before = cpu_ms(RUSAGE_CHILDREN);
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Only calls that are safe in the child of a threaded process.
            timespec start{}, now{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            do {
                poll(nullptr, 0, 20);
                clock_gettime(CLOCK_MONOTONIC, &now);
            } while (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9 < seconds);
            _exit(0);
        }
        if (child > 0) children.push_back(child);
    }
    for (const pid_t child : children) waitpid(child, nullptr, 0);
    return cpu_ms(RUSAGE_CHILDREN) - before;
}

// Processor time per pass of `passes` 20 ms waits, each followed by `work`.
template <typename Work>
double per_pass_us(int passes, const Work& work) {
    const double before = cpu_ms(RUSAGE_THREAD);
    for (int i = 0; i < passes; ++i) {
        poll(nullptr, 0, 20);
        work();
    }
    return (cpu_ms(RUSAGE_THREAD) - before) * 1e3 / passes;
}

// Processor time of one model of a held guardian per program (this
// executable's --hold-floor: only the reads a hold pass must make, every
// 20 ms) for `seconds`: the floor of what the held guardians of a check cost.
double hold_floor_ms(const std::vector<vn::CandidateEntry>& programs, double seconds) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const double before = cpu_ms(RUSAGE_CHILDREN);
    std::vector<ChildProcess> models;
    for (const auto& program : programs)
        models.emplace_back(
            Launch{.argv = {self, "--hold-floor", std::to_string(program.pid), std::to_string(seconds)}});
    for (auto& model : models) model.wait(std::chrono::milliseconds(int(seconds * 1000) + 60000));
    return cpu_ms(RUSAGE_CHILDREN) - before;
}

// A simulated program with one tap that passes every key, as a check sees a
// listener; its process id.
pid_t start_listening_program(const std::string& name) {
    vn::world::ProgramSetup setup;
    setup.name = name;
    setup.taps.push_back(*vn::world::parseTapRule("active:pass"));
    return vn::world::startProgram(setup);
}

void guardian_pass(int rounds) {
    constexpr int kPasses = 100;
    std::printf("\nguardian hold pass: processor time per 20 ms pass (%d passes a round)\n", kPasses);
    const World world;
    const pid_t pid = start_listening_program("Listener");
    vn::native::BundleCache bundles;
    const auto record = vn::native::read_process(int32_t(pid), &bundles);
    if (!record) {
        std::fprintf(stderr, "the program has no record\n");
        return;
    }
    std::vector<double> bare, pass;
    bool matched = true;
    for (int r = 0; r < rounds; ++r) {
        bare.push_back(per_pass_us(kPasses, [] {}));
        pass.push_back(
            per_pass_us(kPasses, [&] { matched = vn::native::record_matches(*record, false, &bundles) && matched; }));
    }
    if (!matched) std::fprintf(stderr, "a pass found the record changed\n");
    print_spread("the bare 20 ms wait", spread(bare), "us");
    print_spread("the wait and the record's rebuild and test", spread(pass), "us");
}

// One guardian for `record`, held `seconds` after it reported ready, then
// released; its processor time, or a negative number when it did not hold.
double held_guardian_ms(const std::string& record, double seconds) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> argv;
    if (const char* wrapper = std::getenv("BENCH_GUARDIAN_WRAPPER"); wrapper && *wrapper) {
        std::istringstream words(wrapper);
        for (std::string word; words >> word;) argv.push_back(word);
    }
    argv.push_back(self);
    argv.push_back(VN_FILTER_GUARDIAN_FLAG);
    const double before = cpu_ms(RUSAGE_CHILDREN);
    ChildProcess guardian(Launch{.argv = argv, .input = Stream::Pipe, .output = Stream::Pipe});
    guardian.write(record + "\n");
    const auto ready = guardian.read_line(60s);
    const bool held = ready && ready->find("\"ready\"") != std::string::npos;
    if (held) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    guardian.close_input();
    const int status = guardian.wait();
    return held && status == 0 ? cpu_ms(RUSAGE_CHILDREN) - before : -1;
}

void held_guardian(int rounds) {
    constexpr double kHeld = 4.0;
    std::printf("\nheld guardian: processor time of a guardian held %.0f s, less one released at once\n", kHeld);
    const World world;
    const pid_t pid = start_listening_program("Listener");
    const auto record = vn::native::process_record(int32_t(pid));
    if (!record) {
        std::fprintf(stderr, "the program has no record\n");
        return;
    }
    const std::string text = record->dump();
    std::vector<double> perPass, cycle;
    for (int r = 0; r < rounds; ++r) {
        const double alone = held_guardian_ms(text, 0), held = held_guardian_ms(text, kHeld);
        if (alone < 0 || held < 0) {
            std::fprintf(stderr, "the guardian did not hold\n");
            return;
        }
        cycle.push_back(alone);
        perPass.push_back((held - alone) * 1e3 / (kHeld * 1000 / 20));
    }
    print_spread("started and released at once", spread(cycle));
    print_spread("each further 20 ms pass", spread(perPass), "us");
}

void listener_checks(int rounds) {
    std::printf(
        "\nlistener check: whole check - (2 + 3n) x 820 ms; then also less its 2n guardian start-release\n"
        "cycles, each timed alone beside the check (this executable is the guardian here)\n");
    for (int n : {1, 2, 6}) {
        std::vector<double> over, beyond, windowCpu, guardianCpu, wholeCpu, floorCpu, readsFloorCpu, overFloor;
        for (int r = 0; r < rounds; ++r) {
            const World world;
            for (int i = 0; i < n; ++i) start_listening_program("Listener" + std::to_string(i));
            const auto listed = vn::parse_native_json(vn_filter_candidates());
            const auto entries =
                listed ? vn::parse_candidates(listed->at("candidates"))
                       : vn::Result<std::vector<vn::CandidateEntry>, vn::ListenerError>::failure(listed.error());
            const std::vector<vn::CandidateEntry>* chosen = entries ? &*entries : nullptr;
            if (!chosen || int(chosen->size()) != n) {
                std::fprintf(stderr, "the programs were not listed\n");
                return;
            }
            std::vector<double> cycles;
            for (int i = 0; i < 2 * n; ++i) cycles.push_back(guardian_cycle_ms(chosen->front()));
            vn::ListenerCheckJob job{0x1000 | 0x800, uint16_t(kKeyK), QStringLiteral("K"), *chosen,
                                     vn::make_cancel_flag()};
            const double selfBefore = cpu_ms(RUSAGE_SELF), childrenBefore = cpu_ms(RUSAGE_CHILDREN);
            const auto start = Clock::now();
            const auto outcome = vn::check_listeners(job);
            const double late = ms(Clock::now() - start) - (2 + 3 * n) * 820.0;
            // The check reaps every guardian it started before it returns.
            windowCpu.push_back(cpu_ms(RUSAGE_SELF) - selfBefore);
            guardianCpu.push_back(cpu_ms(RUSAGE_CHILDREN) - childrenBefore);
            wholeCpu.push_back(windowCpu.back() + guardianCpu.back());
            over.push_back(late);
            double guardians = 0;
            for (double c : cycles) guardians += c;
            beyond.push_back(late - guardians);
            floorCpu.push_back(wake_floor_ms(n, (2 + 3 * n) * 0.82));
            readsFloorCpu.push_back(hold_floor_ms(*chosen, (2 + 3 * n) * 0.82));
            overFloor.push_back(guardianCpu.back() / readsFloorCpu.back());
            if (std::holds_alternative<vn::ListenerCheckOutcome::Failed>(outcome.value))
                std::fprintf(stderr, "the check failed: fault %d\n",
                             int(std::get<vn::ListenerCheckOutcome::Failed>(outcome.value).fault));
        }
        const std::string what = std::to_string(n) + " program(s), over " + std::to_string((2 + 3 * n) * 820) + " ms";
        print_spread(what.c_str(), spread(over));
        print_spread("  less the guardian cycles", spread(beyond));
        print_spread("  processor time, whole check", spread(wholeCpu));
        print_spread("  processor time, window side", spread(windowCpu));
        print_spread("  processor time, guardians", spread(guardianCpu));
        print_spread("  floor: as many processes waking every 20 ms", spread(floorCpu));
        print_spread("  floor: as many making a hold pass's reads every 20 ms", spread(readsFloorCpu));
        print_spread("  guardians against that floor", spread(overFloor), "x");
    }
}

// The window's side of a check over six programs whose Info.plist is 1 MB:
// the forty validations of all six that a check makes, in processor time.
void large_info_plists(int rounds) {
    constexpr int kPrograms = 6, kValidations = 40;
    constexpr std::size_t kBytes = 1000000;
    std::printf("\nwindow side of a check over %d programs with a 1 MB Info.plist each: %d validations\n", kPrograms,
                kValidations);
    std::vector<double> cpu;
    for (int r = 0; r < rounds; ++r) {
        const World world;
        for (int i = 0; i < kPrograms; ++i) start_listening_program("Listener" + std::to_string(i));
        const auto listed = vn::parse_native_json(vn_filter_candidates());
        if (!listed || listed->at("candidates").size() != std::size_t(kPrograms)) {
            std::fprintf(stderr, "the programs were not listed\n");
            return;
        }
        const auto& records = listed->at("candidates");
        for (const auto& record : records) {
            const std::string plist =
                vn::native::bundle_directory(record.at("path").get<std::string>()) + "/Contents/Info.plist";
            std::stringstream text;
            text << std::ifstream(plist).rdbuf();
            std::string padded = text.str();
            const auto end = padded.rfind("</dict>");
            if (end == std::string::npos) return;
            // Entries of a couple of hundred bytes up to 1 MB, within the reader's bound.
            std::string entries;
            for (int n = 0; padded.size() + entries.size() < kBytes - 256; ++n)
                entries +=
                    "<key>Padding" + std::to_string(n) + "</key><string>" + std::string(160, 'x') + "</string>\n";
            padded.insert(end, entries);
            std::ofstream(plist, std::ios::trunc) << padded;
        }
        const std::string text = records.dump();
        const std::vector<vn_bool> flags(kPrograms, 0);
        const double before = cpu_ms(RUSAGE_THREAD);
        bool matched = true;
        for (int i = 0; i < kValidations; ++i)
            matched = vn_filter_validate_all(text.c_str(), flags.data(), kPrograms) == 0 && matched;
        cpu.push_back(cpu_ms(RUSAGE_THREAD) - before);
        if (!matched) std::fprintf(stderr, "a validation failed\n");
    }
    print_spread("processor time", spread(cpu));
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a benchmark program; an escape ends the run, as it should
extern "C" __attribute__((visibility("default"))) int vn_bench_timing(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string part = argc > 2 ? argv[2] : "";
    if (!part.empty() && part != "sleep" && part != "host" && part != "observation" && part != "checks" &&
        part != "pass" && part != "plists" && part != "hold") {
        std::fprintf(stderr, "usage: bench_timing [rounds [sleep|host|observation|checks|pass|plists|hold]]\n");
        return 2;
    }
    const auto runs = [&part](const char* name) { return part.empty() || part == name; };
    std::printf("sleep overshoot of this machine\n");
    print_spread("sleep_for(2 ms) late by", sleep_overshoot(200, 2ms));
    print_spread("sleep_for(20 ms) late by", sleep_overshoot(50, 20ms));
    if (runs("host")) host_gaps(rounds);
    if (runs("observation")) observation(rounds * 3);
    if (runs("checks")) listener_checks(rounds);
    if (runs("pass")) guardian_pass(rounds * 3);
    if (runs("plists")) large_info_plists(rounds);
    if (runs("hold")) held_guardian(rounds);
    return 0;
}
