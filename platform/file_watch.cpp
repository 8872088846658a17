// What the watch does alike on every system: the folders of the path it takes.
#include <sys/stat.h>

#include "platform/file_watch.h"

namespace vn::platform {

std::vector<PathFolder> watched_folders(const std::string& path) {
    struct stat st {};
    if (path.size() < 2 || path.front() != '/' || ::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return {};
    std::vector<PathFolder> folders;
    for (std::string entry = path;;) {
        const auto slash = entry.find_last_of('/');
        folders.push_back({slash == 0 ? "/" : entry.substr(0, slash), entry.substr(slash + 1)});
        if (slash == 0) break;
        entry = folders.back().folder;
    }
    return folders;
}

}  // namespace vn::platform
