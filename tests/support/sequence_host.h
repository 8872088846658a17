#pragma once
// The sequence host as a child process driven through its pipes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "src/professional_sequence.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_world.h"

namespace vn::test_support {

// The host's output as raw bytes, as the wire's decoders take them.
inline std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class HostProcess {
public:
    explicit HostProcess(std::vector<std::string> args) : process_(launch(std::move(args))) {}
    // The usual command line: this process as the parent and a given marker.
    static HostProcess standard(int64_t marker = 42) {
        return HostProcess({kHostFlag, std::to_string(getpid()), std::to_string(marker)});
    }

    // The host may be gone already: then nothing more is written.
    void send(const std::vector<uint8_t>& bytes) { process_.write(bytes.data(), bytes.size()); }
    void send_plan(const SequencePlan& plan) {
        std::vector<uint8_t> bytes;
        ASSERT_FALSE(append_plan_record(bytes, plan));
        send(bytes);
    }
    void close_stdin() { process_.close_input(); }

    bool read_magic() {
        const auto magic = process_.read_bytes(4);
        return magic && get_u32(bytes_of(*magic).data()) == kHostMagic;
    }
    std::optional<HostRecord> read_record() {
        const auto bytes = process_.read_bytes(kHostRecordSize);
        if (!bytes) return std::nullopt;
        return HostRecord::decode(bytes_of(*bytes).data());
    }
    // Everything left on an output until it closes.
    std::string rest_of_stdout() { return process_.rest_of_output(); }
    std::string all_of_stderr() { return process_.rest_of_error(); }

    // The exit status, or -1 when it did not exit in time.
    int wait_exit(std::chrono::milliseconds timeout = test_support::ChildProcess::kHangGuard) {
        return process_.wait(timeout);
    }

private:
    static test_support::Launch launch(std::vector<std::string> args) {
        args.insert(args.begin(), VORNACLE_BIN);
        using test_support::Stream;
        return {.argv = std::move(args), .input = Stream::Pipe, .output = Stream::Pipe, .error = Stream::Pipe};
    }

    test_support::ChildProcess process_;
};

inline std::vector<HostRecord> records_of(const std::string& text) {
    const std::vector<uint8_t> bytes = bytes_of(text);
    std::vector<HostRecord> records;
    for (std::size_t at = 0; at + kHostRecordSize <= bytes.size(); at += kHostRecordSize)
        records.push_back(HostRecord::decode(bytes.data() + at));
    return records;
}

}  // namespace vn::test_support
