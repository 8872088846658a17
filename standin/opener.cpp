// The opener in place of /usr/bin/open.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "standin/opener.h"

namespace {
// Starts argv detached (a grandchild that init adopts); "" or the reason it failed.
std::string spawnDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::strerror(errno);
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        close(fds[0]);
        close(fds[1]);
        return std::strerror(e);
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(argv[0], argv.data());
            int e = errno;
            ssize_t ignored = write(fds[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        if (grandchild < 0) {
            int e = errno;
            ssize_t ignored = write(fds[1], &e, sizeof e);
            (void)ignored;
        }
        _exit(0);
    }
    close(fds[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(fds[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);
    return n == ssize_t(sizeof err) ? std::string(std::strerror(err)) : std::string();
}
}  // namespace

std::string vn::standin::openWithSystem(const std::vector<std::string>& args) {
    if (const char* opener = std::getenv("VORNACLE_OPENER"); opener && *opener) {
        std::vector<std::string> argv{opener};
        argv.insert(argv.end(), args.begin(), args.end());
        return spawnDetached(argv);
    }
    std::string target;
    if (args.size() == 2 && args[0] == "-R") {
        size_t slash = args[1].rfind('/');
        target = slash == std::string::npos ? "." : slash == 0 ? "/" : args[1].substr(0, slash);
    } else if (args.size() == 1 && args[0].rfind("x-apple.systempreferences:", 0) == 0) {
        std::fprintf(stderr, "vornacle: the system settings page %s does not exist here; nothing opened\n",
                     args[0].c_str());
        return {};
    } else if (args.size() == 1) {
        target = args[0];
    } else {
        return "unsupported arguments";
    }
    return spawnDetached({"xdg-open", target});
}
