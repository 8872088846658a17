#pragma once
// A program a test starts ends with the test process: also when that process
// is killed (a test runner's time limit, a crash), the program does not live on
// holding the test's output open, which would keep the runner waiting.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace vn::test_support {

// In the child between fork and exec: killed when the test process ends.
inline void die_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test ended before we got here
}

// For a QProcess not started yet (from the test's main thread: the kernel ties
// the signal to the thread that started the program). With `ownGroup` the
// program leads a process group of its own, which a test can signal whole.
template <typename QtProcess>
void ends_with_test(QtProcess& process, bool ownGroup = false) {
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent, ownGroup] {
        if (ownGroup) setpgid(0, 0);
        die_with_parent(parent);
    });
}

// Children started by the test's own calls: each one still running when the
// guard goes (a failed assertion left the test early) is killed and reaped.
class EndsChildren {
public:
    EndsChildren() = default;
    EndsChildren(const EndsChildren&) = delete;
    EndsChildren& operator=(const EndsChildren&) = delete;
    ~EndsChildren() {
        for (const pid_t pid : pids_) {
            if (waitpid(pid, nullptr, WNOHANG) != 0) continue;  // reaped already, or not ours
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    void add(pid_t pid) {
        if (pid > 0) pids_.push_back(pid);
    }

private:
    std::vector<pid_t> pids_;
};

}  // namespace vn::test_support
