// The main of test programs that run listener checks: like the program, such a
// test program is its own guardian child and key guard. Two settings shape
// its guardian for a test:
// - VN_TEST_GUARDIAN_GATE names a file the guardian waits for before it reads
//   its request, so a test can act while the check waits for the guardian;
// - VN_TEST_GUARDIAN_SCRIPT replaces the guardian by a scripted one: steps
//   separated by "|", each an output line, WAIT (until input ends), SLEEP:ms,
//   FIFO:path (until a byte comes through that named pipe) or EXIT:status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "native/vornacle_native.h"
#include "tests/support/wait_until.h"

namespace {

int scripted_guardian(const std::string& script) {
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
    if (const char* script = std::getenv("VN_TEST_GUARDIAN_SCRIPT")) return scripted_guardian(script);
    if (const char* gate = std::getenv("VN_TEST_GUARDIAN_GATE"))
        vn::test_support::wait_until([gate] { return access(gate, F_OK) == 0; });
    return vn_filter_guardian();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], VN_FILTER_GUARDIAN_FLAG) == 0) return guardian();
    if (argc > 1 && std::strcmp(argv[1], VN_KEY_GUARD_FLAG) == 0) return vn_key_guard();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
