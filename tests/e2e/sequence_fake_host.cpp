// A scripted stand-in for the sequence host, for the runner's failure paths.
// The scenario comes from VN_FAKE_HOST; the command line is the real host's.
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "src/professional_sequence.h"

using namespace vn;

namespace {

bool read_exact(void* buffer, std::size_t size) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(0, p, size);
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// The write's result is dropped on purpose; the `(void)!` keeps the compiler from warning about an
// unused result. A short or failed write is not retried.
void send_out(const void* bytes, std::size_t size) { (void)!::write(1, bytes, size); }
void send_out(const HostRecord& record) {
    const auto bytes = record.encode();
    send_out(bytes.data(), bytes.size());
}
// The handshake a runner waits for: the four magic bytes, then a Ready record.
void hello() {
    send_out("VST1", 4);
    send_out(HostRecord::ready());
}
void sleep_forever() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

// The command line is not read; only the environment picks the scenario, and an unset VN_FAKE_HOST
// gives an empty name that matches no branch. The plan is read in full first: its step count sits
// at offset 4 of the 8-byte header, and each step takes 12 bytes, so a count of 2 means 24 more
// bytes. A short header or plan ends the process with status 1.
int main() {
    const std::string scenario = std::getenv("VN_FAKE_HOST") ? std::getenv("VN_FAKE_HOST") : "";
    uint8_t header[8];
    if (!read_exact(header, 8)) return 1;
    std::string plan(12 * get_u32(header + 4), '\0');
    if (!read_exact(plan.data(), plan.size())) return 1;

    // Drains stdin until it closes, writing nothing, then exits 0.
    if (scenario == "silent") {
        uint8_t byte;
        while (::read(0, &byte, 1) > 0) {
        }
        return 0;
    }
    if (scenario == "exit-early") return 0;
    // A wrong magic followed by an otherwise valid Ready record.
    if (scenario == "bad-magic") {
        send_out("VSTX", 4);
        send_out(HostRecord::ready());
        return 0;
    }
    hello();
    if (scenario == "exit-after-ready") return 0;

    // After the handshake, one byte is awaited as the start. Its value is never checked.
    uint8_t start = 0;
    if (!read_exact(&start, 1)) return 1;
    if (scenario == "key-up-first") {
        send_out(HostRecord::key_posted({0, 0, 1, 1}));
    } else if (scenario == "unknown-kind") {
        // A record built from the raw kind value 4.
        send_out(HostRecord(HostRecordKind(4)));
    } else if (scenario == "step-out-of-order") {
        send_out(HostRecord::key_posted({0, 1, 1, 1}));
        send_out(HostRecord::key_posted({0, 0, 2, 2}));
        send_out(HostRecord::step_finished(1));
    } else if (scenario == "dies-while-sending") {
        send_out(HostRecord::key_posted({0, 1, 1, 1}));
        return 0;
    } else if (scenario == "end-with-key-held") {
        send_out(HostRecord::key_posted({0, 1, 1, 1}));
        send_out(HostRecord::end(HostStatus::SendFailed));
        return 0;
    } else if (scenario == "hangs") {
        sleep_forever();  // never reads its input again, never ends by itself
    }
    // Every scenario that does not return, including any unrecognised name, stays alive without
    // writing, so only the runner can end it.
    sleep_forever();
}
