/*
 * Runs the real program as a sequence host child, with its stdin, stdout and stderr each joined to
 * a pipe. A test writes the plan and the start byte through send, then reads the magic and
 * fixed-size records from stdout. Each read is bounded by a deadline, and wait_exit reaps the
 * child. The destructor closes stdin first, and it kills and reaps only a child that has not yet
 * been reaped. records_of turns whatever stdout held into decoded records.
 */
#pragma once
// Test helpers: the sequence host as a child process driven through its pipes,
// and a fresh simulated world per test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/professional_sequence.h"
#include "tests/support/child_pipe.h"
#include "tests/support/temp_world.h"

// Passed to posix_spawn, so the child inherits this process's environment.
extern char** environ;

namespace vn::test {

using FreshWorld = vn::test_support::TempWorld;

class HostProcess {
public:
    // Every pipe end is created close-on-exec. The dup2 actions give the child fresh copies on 0,
    // 1 and 2 without that flag, so only those three reach it. Failures are EXPECTs, so a broken
    // setup still yields an object whose reads simply fail.
    explicit HostProcess(std::vector<std::string> args) {
        int in[2], out[2], err[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The binary's path becomes argv[0], ahead of the given arguments.
        args.insert(args.begin(), VORNACLE_BIN);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, VORNACLE_BIN, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. Otherwise stdout would never reach end-of-file after
        // the child exits, and drain would run to its deadline.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    // The usual command line: this process as the parent and a given marker.
    static HostProcess standard(int64_t marker = 42) {
        return HostProcess({kHostFlag, std::to_string(getpid()), std::to_string(marker)});
    }
    ~HostProcess() {
        close_stdin();
        // WNOHANG returning 0 means the child still runs. After wait_exit has reaped it, pid_ is
        // -1 and nothing is killed.
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    // The members start at -1 and are swapped, so the moved-from object holds only -1 and its
    // destructor does nothing.
    HostProcess(HostProcess&& o) noexcept { *this = std::move(o); }
    HostProcess& operator=(HostProcess&& o) noexcept {
        std::swap(pid_, o.pid_);
        std::swap(in_, o.in_);
        std::swap(out_, o.out_);
        std::swap(err_, o.err_);
        return *this;
    }

    // The host may be gone already: then nothing more is written.
    void send(const std::vector<uint8_t>& bytes) { test_support::write_to_child(in_, bytes.data(), bytes.size()); }
    void send_plan(const SequencePlan& plan) {
        std::vector<uint8_t> bytes;
        // append_plan_record is expected to return false for a plan it encodes. On true the
        // assertion returns from this function before anything is sent.
        ASSERT_FALSE(append_plan_record(bytes, plan));
        send(bytes);
    }
    // Closing stdin is how the tests signal end of input. Resetting to -1 makes a second call
    // harmless.
    void close_stdin() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // Reads exactly n bytes from stdout, waiting at most `timeout`.
    std::optional<std::vector<uint8_t>> read(std::size_t n,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        std::vector<uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // A poll that times out or is interrupted just loops to recheck the deadline. Each read
        // asks only for the bytes still missing, so nothing past n is taken from the pipe.
        // End-of-file or an error discards any partial bytes.
        while (bytes.size() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            uint8_t buffer[256];
            const ssize_t got = ::read(out_, buffer, std::min(sizeof buffer, n - bytes.size()));
            if (got <= 0) return std::nullopt;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }
    bool read_magic() {
        auto m = read(4);
        // The four bytes are compared as one number with get_u32, and a failed read counts as a
        // mismatch.
        return m && get_u32(m->data()) == kHostMagic;
    }
    std::optional<HostRecord> read_record() {
        auto bytes = read(kHostRecordSize);
        if (!bytes) return std::nullopt;
        return HostRecord::decode(bytes->data());
    }
    // Everything left on an output until it closes.
    static std::vector<uint8_t> drain(int fd, std::chrono::milliseconds timeout) {
        std::vector<uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            uint8_t buffer[512];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }
    std::vector<uint8_t> rest_of_stdout(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        return drain(out_, timeout);
    }
    std::vector<uint8_t> all_of_stderr() { return drain(err_, std::chrono::seconds(60)); }

    // The exit status, or -1 when it did not exit in time.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};

// Whole records only: a trailing partial record is ignored, so 2.5 records' worth of bytes gives
// 2.
inline std::vector<HostRecord> records_of(const std::vector<uint8_t>& bytes) {
    std::vector<HostRecord> records;
    for (std::size_t at = 0; at + kHostRecordSize <= bytes.size(); at += kHostRecordSize)
        records.push_back(HostRecord::decode(bytes.data() + at));
    return records;
}

}  // namespace vn::test
