// Where the project's own files are: beside the installed executable, else
// where the build put them.
#include <unistd.h>

#include <climits>
#include <string>

#include "standin/internal.h"

std::string vn::standin::detail::ownExecutable() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, size_t(n)) : std::string();
}

std::string vn::standin::detail::projectFile(const char* installed, const char* built) {
    std::string path = ownExecutable();
    if (!path.empty()) {
        path.erase(path.rfind('/') + 1);
        path += installed;
        if (access(path.c_str(), F_OK) == 0) return path;
    }
    return built;
}
