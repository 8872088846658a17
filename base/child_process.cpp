#include "base/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "base/fd_io.h"

extern char** environ;

namespace vn {

std::optional<PipedChild> spawn_piped_child(const std::string& executable, const std::vector<std::string>& args,
                                            const std::vector<int>& blocked, ChildGroup group) {
    int ends[2];
    if (!make_pipe(ends)) return std::nullopt;
    UniqueFd childInput(ends[0]), input(ends[1]);
    if (!make_pipe(ends)) return std::nullopt;
    UniqueFd output(ends[0]), childOutput(ends[1]);
    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    pid_t pid = -1;
    if (rc == 0) {
        posix_spawn_file_actions_adddup2(&actions, childInput.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, childOutput.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> all{executable};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string parentEntry = std::string(kParentIdVariable) + "=" + std::to_string(::getpid());
        const std::size_t nameLength = parentEntry.find('=') + 1;
        std::vector<char*> envp;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, parentEntry.c_str(), nameLength) != 0) envp.push_back(*entry);
        envp.push_back(const_cast<char*>(parentEntry.c_str()));
        envp.push_back(nullptr);
        posix_spawnattr_t attributes;
        rc = posix_spawnattr_init(&attributes);
        short flags = 0;
        if (rc == 0 && !blocked.empty()) {
            sigset_t mask;
            sigemptyset(&mask);
            for (const int signal : blocked) sigaddset(&mask, signal);
            posix_spawnattr_setsigmask(&attributes, &mask);
            flags |= POSIX_SPAWN_SETSIGMASK;
        }
        if (rc == 0 && group == ChildGroup::Own) {
            posix_spawnattr_setpgroup(&attributes, 0);  // a group led by the child itself
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        if (rc == 0) posix_spawnattr_setflags(&attributes, flags);
        if (rc == 0) {
            rc = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
            posix_spawnattr_destroy(&attributes);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    if (rc != 0) return std::nullopt;
    return PipedChild{pid, std::move(input), std::move(output)};
}

int wait_status_of(int code, int status) {
    // The layout of a wait status: an exit code in the second byte; a signal
    // in the low seven bits, with the core-dump bit above them.
    constexpr int kExitMask = 0xff, kExitShift = 8, kSignalLimit = 0x7f, kCoreDumped = 0x80;
    if (code != CLD_KILLED && code != CLD_DUMPED) return (status & kExitMask) << kExitShift;
    const int signal = status > 0 && status < kSignalLimit ? status : SIGKILL;
    return signal | (code == CLD_DUMPED ? kCoreDumped : 0);
}

void reap_when_ended(pid_t pid, std::function<void(int status)> ended) {
    std::thread([pid, ended = std::move(ended)] {
        siginfo_t info{};
        int r;
        while ((r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
        }
        if (r == 0 && info.si_pid == pid && ended) {
            ended(wait_status_of(info.si_code, info.si_status));
        }
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace vn
