#pragma once
// The one way tests and benchmarks start a process: a program with its
// streams piped, sent to /dev/null or to a file, or a forked copy of the test
// running a function. Every child ends with the test process (also when that
// is killed, so no child keeps the runner waiting on the test's output) and is
// killed and reaped when its handle goes; waiting for its end wakes on the end
// itself, not on a timer.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_pipe.h"

extern char** environ;

namespace vn::test_support {

enum class Stream {
    Inherit,  // the test's own
    Pipe,     // read or written through the handle
    Null,     // /dev/null
    File,     // the file named in the launch (created or truncated)
    Closed,   // not open at all
};

struct Launch {
    // argv[0] is the program: a path, or a name looked up on PATH.
    std::vector<std::string> argv;
    // "NAME=value" entries that replace or add to the inherited environment.
    std::vector<std::string> environment = {};
    // Names of inherited variables the child does not get (an entry above still does).
    std::vector<std::string> unset = {};
    Stream input = Stream::Inherit;
    Stream output = Stream::Inherit;
    Stream error = Stream::Inherit;
    std::string outputFile = {};
    std::string errorFile = {};
    // Further descriptors the child gets: {number in the child, descriptor here}.
    std::vector<std::pair<int, int>> passed = {};
    // Leads a process group of its own, which a test can signal whole.
    bool ownGroup = false;
    // The folder it starts in; empty: the test's own.
    std::string folder = {};
};

class ChildProcess {
public:
    using Milliseconds = std::chrono::milliseconds;
    static constexpr Milliseconds kHangGuard{60000};

    // Starts a program; throws when it cannot be started (the program missing
    // included: the child reports a failed exec before the call returns).
    explicit ChildProcess(const Launch& launch) {
        if (launch.argv.empty()) throw std::invalid_argument("no program");
        std::vector<std::string> arguments = launch.argv;
        std::vector<std::string> environment = merged_environment(launch.environment, launch.unset);
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);

        int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
        const auto pipe_for = [](Stream stream, int(&ends)[2]) {
            if (stream == Stream::Pipe && pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        };
        pipe_for(launch.input, in);
        pipe_for(launch.output, out);
        pipe_for(launch.error, err);
        // Opened here: the child may only make system calls before its exec.
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        const auto file_for = [](Stream stream, const std::string& path) {
            return stream == Stream::File ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
        };
        const int outFile = file_for(launch.output, launch.outputFile);
        const int errFile = file_for(launch.error, launch.errorFile);
        volatile int failure = 0;
        const ChildSetup setup{
            .parent = getpid(),
            .ownGroup = launch.ownGroup,
            .folder = launch.folder.empty() ? nullptr : launch.folder.c_str(),
            .sources = {source_for(launch.input, in[0], null, -1), source_for(launch.output, out[1], null, outFile),
                        source_for(launch.error, err[1], null, errFile)},
            .passed = launch.passed,
            .argv = argv.data(),
            .envp = envp.data(),
            .search = launch.argv[0].find('/') == std::string::npos,
            .failure = &failure,
        };
        pid_ = start_child(setup);
        for (const int fd : {in[0], out[1], err[1], null, outFile, errFile})
            if (fd >= 0) close(fd);
        input_ = in[1];
        output_ = out[0];
        error_ = err[0];
        if (pid_ < 0) {
            close_all();
            throw std::runtime_error("fork");
        }
        watch_end();
        if (failure != 0) {
            wait();
            close_all();
            throw std::runtime_error("cannot start " + launch.argv[0] + ": " + std::strerror(failure));
        }
    }

    // A forked copy of this process that runs `body` and exits with what it
    // returns. The test may have threads: the body does only what is safe in
    // a child of a threaded process (no allocation, no locks, no gtest).
    static ChildProcess fork_running(const std::function<int()>& body) { return ChildProcess(body); }

    ~ChildProcess() {
        close_all();
        if (pid_ > 0 && !code_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (pidfd_ >= 0) close(pidfd_);
    }
    ChildProcess(ChildProcess&& other) noexcept { swap(other); }
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        swap(other);
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    int output() const { return output_; }

    // False when the child no longer reads its input.
    bool write(const void* data, std::size_t size) { return write_to_child(input_, data, size); }
    bool write(const std::string& data) { return write(data.data(), data.size()); }
    void close_input() { close_fd(input_); }
    // Whether the child has read everything written to its input so far.
    bool input_taken() const {
        int unread = 0;
        return input_ >= 0 && ioctl(input_, FIONREAD, &unread) == 0 && unread == 0;
    }

    // The next output line without its "\n"; nothing at the end of the output
    // or when none came in time (the time only guards against a hang).
    std::optional<std::string> read_line(Milliseconds timeout = kHangGuard) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return line;
            }
            if (!read_some(output_, pending_, deadline)) return std::nullopt;
        }
    }
    // Exactly `size` output bytes, or nothing when the output ended or they
    // did not come in time.
    std::optional<std::string> read_bytes(std::size_t size, Milliseconds timeout = kHangGuard) {
        const auto deadline = Clock::now() + timeout;
        while (pending_.size() < size)
            if (!read_some(output_, pending_, deadline)) return std::nullopt;
        std::string bytes = pending_.substr(0, size);
        pending_.erase(0, size);
        return bytes;
    }
    // Everything still to come on the output until it ends.
    std::string rest_of_output(Milliseconds timeout = kHangGuard) {
        const auto deadline = Clock::now() + timeout;
        while (read_some(output_, pending_, deadline)) {
        }
        return std::exchange(pending_, {});
    }
    // Everything on the error stream until it ends.
    std::string rest_of_error(Milliseconds timeout = kHangGuard) {
        std::string all;
        const auto deadline = Clock::now() + timeout;
        while (read_some(error_, all, deadline)) {
        }
        return all;
    }

    // Whether the child has a handler installed for `signal` (its caught-signal mask in /proc).
    bool catches(int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }

    void signal(int number) const {
        if (pid_ > 0 && !code_) ::kill(pid_, number);
    }
    // Whether it has ended, without waiting.
    bool ended() {
        wait(Milliseconds(0));
        return code_.has_value();
    }
    // The exit code (or 128 + signal), or -1 while it has not ended in time
    // (or when something else reaped it).
    int wait(Milliseconds timeout = kHangGuard) {
        if (pid_ <= 0) return -1;
        const auto deadline = Clock::now() + timeout;
        while (!code_) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                code_ = exit_code_of(status);
                break;
            }
            if (done < 0 && errno != EINTR) {
                code_ = -1;  // reaped elsewhere: how it ended is not known
                break;
            }
            const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return -1;
            if (pidfd_ >= 0) {
                pollfd end{pidfd_, POLLIN, 0};
                poll(&end, 1, int(std::min<long long>(left, 1 << 30)));
            } else {
                usleep(2000);  // no process descriptors on this kernel
            }
        }
        return *code_;
    }
    // SIGTERM, and SIGKILL when it has not ended after `grace`.
    int stop(Milliseconds grace = Milliseconds(5000)) {
        signal(SIGTERM);
        if (const int code = wait(grace); code >= 0) return code;
        signal(SIGKILL);
        return wait();
    }

    // How a finished run went: the exit code (-1 when it was killed for
    // hanging), and everything it wrote on piped streams.
    struct Result {
        int code = -1;
        std::string output;
        std::string error;
    };
    // Reads the piped streams together until both end, then waits for the
    // end; a child that outlives `timeout` is killed and reads as -1.
    Result finish(Milliseconds timeout = kHangGuard) {
        const auto deadline = Clock::now() + timeout;
        Result result;
        result.output = std::exchange(pending_, {});
        close_input();
        while (output_ >= 0 || error_ >= 0) {
            pollfd fds[2] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}};
            const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || poll(fds, 2, int(left)) < 0) break;
            drain_ready(fds[0], output_, result.output);
            drain_ready(fds[1], error_, result.error);
        }
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        result.code = wait(std::max(left, Milliseconds(0)));
        if (result.code < 0) {
            signal(SIGKILL);
            wait();
        }
        return result;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kClose = -2;

    ChildProcess() = default;
    explicit ChildProcess(const std::function<int()>& body) {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            end_with(parent);
            _exit(body());
        }
        if (pid_ < 0) throw std::runtime_error("fork");
        watch_end();
    }

    static std::vector<std::string> merged_environment(const std::vector<std::string>& over,
                                                       const std::vector<std::string>& unset) {
        std::vector<std::string> all;
        for (char** entry = environ; *entry; ++entry) {
            const std::string inherited(*entry);
            const std::string name = inherited.substr(0, inherited.find('=') + 1);
            const bool replaced =
                std::any_of(over.begin(), over.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }) ||
                std::any_of(unset.begin(), unset.end(), [&](const std::string& u) { return u + "=" == name; });
            if (!replaced) all.push_back(inherited);
        }
        all.insert(all.end(), over.begin(), over.end());
        return all;
    }
    static std::vector<char*> pointers(std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (auto& s : strings) result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    }
    static int source_for(Stream stream, int piped, int null, int file) {
        switch (stream) {
        case Stream::Pipe: return piped;
        case Stream::Null: return null;
        case Stream::File: return file;
        case Stream::Closed: return kClose;
        case Stream::Inherit: break;
        }
        return -1;
    }
    // What the child needs before its exec, prepared beforehand: the child
    // shares the test's memory until then and may allocate nothing.
    struct ChildSetup {
        pid_t parent;
        bool ownGroup;
        const char* folder;  // nullptr: the test's own
        int sources[3];
        const std::vector<std::pair<int, int>>& passed;
        char* const* argv;
        char* const* envp;
        bool search;
        volatile int* failure;  // why the exec failed, 0 when it did not
    };
    // Like posix_spawn, the child borrows the test's memory until its exec (a
    // fork of a large test costs many times more), and the test's thread waits
    // until then, so a failed exec is known when this returns. Signals stay
    // blocked meanwhile: no handler of the test may run in the child.
    [[gnu::noinline]] static pid_t start_child(const ChildSetup& setup) {
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        const pid_t pid = vfork();
        if (pid == 0) exec_child(setup, previous);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return pid;
    }
    // In the child: killed when the test process ends, also when it already has.
    static void end_with(pid_t parent) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
    }
    // How a child ended: its exit code, or 128 + the signal that ended it.
    static int exit_code_of(int waitStatus) {
        return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    }
    [[noreturn]] static void exec_child(const ChildSetup& setup, const sigset_t& mask) {
        end_with(setup.parent);
        if (setup.ownGroup) setpgid(0, 0);
        if (setup.folder && chdir(setup.folder) != 0) fail_child(setup);
        for (int target = 0; target < 3; ++target) {
            const int source = setup.sources[target];
            if (source == kClose)
                close(target);
            else if (source >= 0 && !hand_on(source, target))
                fail_child(setup);
        }
        for (const auto& [target, source] : setup.passed)
            if (!hand_on(source, target)) fail_child(setup);
        // Handlers the test installed end with the exec; its blocked signals would not.
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        if (setup.search)
            execvpe(setup.argv[0], setup.argv, setup.envp);
        else
            execve(setup.argv[0], setup.argv, setup.envp);
        fail_child(setup);
    }
    [[noreturn]] static void fail_child(const ChildSetup& setup) {
        *setup.failure = errno != 0 ? errno : EINVAL;
        _exit(127);
    }
    // Makes `source` the child's descriptor `target`, kept across exec (a
    // dup2 onto itself would keep close-on-exec).
    static bool hand_on(int source, int target) {
        return source == target ? fcntl(target, F_SETFD, 0) == 0 : dup2(source, target) == target;
    }

    void watch_end() { pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0)); }

    // Appends what the descriptor has; false at its end or at the deadline.
    static bool read_some(int fd, std::string& into, Clock::time_point deadline) {
        if (fd < 0) return false;
        for (;;) {
            const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
            if (left < 0) return false;
            pollfd ready{fd, POLLIN, 0};
            const int polled = poll(&ready, 1, int(left));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return false;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            into.append(buffer, std::size_t(n));
            return true;
        }
    }
    static void drain_ready(const pollfd& polled, int& fd, std::string& into) {
        if (fd < 0 || !(polled.revents & (POLLIN | POLLHUP | POLLERR))) return;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            into.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            close_fd(fd);
    }
    static void close_fd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void close_all() {
        close_fd(input_);
        close_fd(output_);
        close_fd(error_);
    }
    void swap(ChildProcess& other) noexcept {
        std::swap(pid_, other.pid_);
        std::swap(pidfd_, other.pidfd_);
        std::swap(input_, other.input_);
        std::swap(output_, other.output_);
        std::swap(error_, other.error_);
        std::swap(pending_, other.pending_);
        std::swap(code_, other.code_);
    }

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string pending_;
    std::optional<int> code_;
};

}  // namespace vn::test_support
