// The main of test programs that run listener checks: like the program, such a
// test program is its own guardian child and key guard. Two settings shape
// its guardian for a test:
// - VN_TEST_GUARDIAN_GATE names a file the guardian waits for before it reads
//   its request, so a test can act while the check waits for the guardian;
// - VN_TEST_GUARDIAN_SCRIPT replaces the guardian by a scripted one: steps
//   separated by "|", each an output line, WAIT (until input ends), SLEEP:ms,
//   FIFO:path (until a byte comes through that named pipe), OFF or ON (the
//   request's active taps switched off or back on in the world), KILL (the
//   guardian ends by SIGKILL there) or EXIT:status. Several scripts, one per
//   line, serve the guardians in the order they start, the last one those
//   after it; VN_TEST_GUARDIAN_TURNS then names the file that counts them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/filter_records.h"
#include "native/vornacle_native.h"
#include "platform/process.h"
#include "standin/world.h"
#include "tests/support/wait_until.h"

namespace {

// Switches the request's active taps as a guardian does, without its checks.
bool switch_active_taps(const std::string& request, bool enable) {
    using namespace vn::filter_records;
    const auto record = nlohmann::json::parse(request, nullptr, false);
    if (!record.is_object() || !record.contains(kTaps)) return false;
    try {
        for (const auto& tap : record.at(kTaps))
            if (tap_is_active(tap) && !vn::world::setTapEnabled(tap.at(kId).get<uint32_t>(), enable)) return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// This guardian's script: the one of its turn when there are several.
std::string script_of_turn(const std::string& scripts) {
    std::vector<std::string> lines;
    std::istringstream all(scripts);
    for (std::string line; std::getline(all, line);) lines.push_back(line);
    const char* turns = std::getenv("VN_TEST_GUARDIAN_TURNS");
    if (lines.size() < 2 || !turns) return lines.empty() ? std::string() : lines.front();
    const int fd = open(turns, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) return {};
    char text[16] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    const size_t turn = n > 0 ? size_t(std::atoi(text)) : 0;
    const std::string next = std::to_string(turn + 1);
    const bool counted = ftruncate(fd, 0) == 0 && pwrite(fd, next.data(), next.size(), 0) == ssize_t(next.size());
    close(fd);
    return counted ? lines[std::min(turn, lines.size() - 1)] : std::string();
}

int scripted_guardian(const std::string& scripts) {
    const std::string script = script_of_turn(scripts);
    std::string request;
    char byte;
    while (read(0, &byte, 1) == 1 && byte != '\n') request.push_back(byte);
    size_t begin = 0;
    while (begin <= script.size()) {
        const size_t end = std::min(script.find('|', begin), script.size());
        const std::string step = script.substr(begin, end - begin);
        begin = end + 1;
        if (step == "WAIT") {
            while (read(0, &byte, 1) > 0) {
            }
        } else if (step.rfind("SLEEP:", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.substr(6))));
        } else if (step.rfind("FIFO:", 0) == 0) {
            const int fifo = open(step.substr(5).c_str(), O_RDONLY | O_CLOEXEC);
            if (fifo < 0 || read(fifo, &byte, 1) != 1) return 98;
            close(fifo);
        } else if (step == "OFF" || step == "ON") {
            if (!switch_active_taps(request, step == "ON")) return 97;
        } else if (step == "KILL") {
            std::raise(SIGKILL);
        } else if (step.rfind("EXIT:", 0) == 0) {
            return std::stoi(step.substr(5));
        } else {
            const std::string line = step + "\n";
            if (write(1, line.data(), line.size()) < 0) return 99;
        }
    }
    return 0;
}

int guardian() {
    // A guardian starts in a process group of its own, out of reach of a kill
    // of the test's group: it dies with the test that started it all the same
    // (the real guardian's own watch then takes over, to restore first).
    vn::platform::signal_when_parent_ends(SIGKILL);
    if (const char* script = std::getenv("VN_TEST_GUARDIAN_SCRIPT")) return scripted_guardian(script);
    if (const char* gate = std::getenv("VN_TEST_GUARDIAN_GATE"))
        vn::test_support::wait_until([gate] { return access(gate, F_OK) == 0; });
    return vn_filter_guardian();
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a test child; an exception ends it, and its test reads that end
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], VN_FILTER_GUARDIAN_FLAG) == 0) return guardian();
    if (argc > 1 && std::strcmp(argv[1], VN_KEY_GUARD_FLAG) == 0) return vn_key_guard();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
