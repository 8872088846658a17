#pragma once
// A child process with piped standard input and output, for tests that drive
// the guardian through its pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/child_pipe.h"

extern char** environ;

namespace vn::testing_support {

class PipedProcess {
public:
    // Starts argv with stdin and stdout piped (stdout closed when closeOutput).
    explicit PipedProcess(std::vector<std::string> argv, bool closeOutput = false) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        if (closeOutput)
            posix_spawn_file_actions_addclose(&actions, 1);
        else
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (pid_ < 0) throw std::runtime_error("spawn");
    }
    ~PipedProcess() {
        closeInput();
        if (output_ >= 0) close(output_);
        if (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
    }
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    pid_t pid() const { return pid_; }

    bool write(const std::string& data) { return test_support::write_to_child(input_, data.data(), data.size()); }
    void closeInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // Whether the child has read everything written to its input so far.
    bool inputTaken() const {
        int unread = 0;
        return input_ >= 0 && ioctl(input_, FIONREAD, &unread) == 0 && unread == 0;
    }
    // Whether the child has a handler installed for `signal` (its caught-signal mask in /proc).
    bool catches(int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }

    // The next output line without its "\n"; nothing at the end of output or
    // when none arrives in time (the time only guards against a hang).
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd fd{output_, POLLIN, 0};
            if (poll(&fd, 1, int(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(output_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, size_t(n));
        }
    }
    std::optional<nlohmann::json> readJson(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        auto line = readLine(timeout);
        if (!line) return std::nullopt;
        return nlohmann::json::parse(*line);
    }
    // Everything still to come until the output ends.
    std::string rest(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        std::string all;
        while (auto line = readLine(timeout)) all += *line + "\n";
        all += pending_;
        pending_.clear();
        return all;
    }

    // The exit status, or -1 when it has not exited in time; a signal gives 128 + its number.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

}  // namespace vn::testing_support
