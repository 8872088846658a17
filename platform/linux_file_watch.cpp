// The file watch on Linux: inotify, with a watch on the file and one on each
// folder of its path.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_watch.h"

namespace vn::platform {

namespace {
// What the watched thing itself undergoes; a folder also tells these of its
// entries, which carry a name.
constexpr uint32_t kSelf = IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;
}  // namespace

FileWatch::~FileWatch() { stop(); }

void FileWatch::stop() {
    if (queue_ >= 0) ::close(queue_);
    queue_ = -1;
    watched_.clear();
    names_.clear();
}

bool FileWatch::watch(const std::string& path) {
    stop();
    const std::vector<PathFolder> folders = watched_folders(path);
    if (folders.empty()) return false;
    queue_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (queue_ < 0) return false;
    const auto add = [this](const std::string& what, uint32_t mask, const std::string& name) {
        const int id = ::inotify_add_watch(queue_, what.c_str(), mask);
        if (id < 0) return false;
        watched_.push_back(id);
        names_.push_back(name);
        return true;
    };
    bool ok = add(path, kSelf | IN_MODIFY | IN_CLOSE_WRITE, "");
    // The file's own folder also tells of the file replaced or removed by
    // name; the folders above it, of themselves moved, removed or closed.
    for (size_t i = 0; ok && i < folders.size(); ++i) {
        const uint32_t entries = i == 0 ? IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO : 0;
        ok = add(folders[i].folder, kSelf | IN_ONLYDIR | entries, folders[i].entry);
    }
    if (!ok) stop();
    return ok;
}

bool FileWatch::take_changes() {
    if (queue_ < 0) return true;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(queue_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return changed || errno != EAGAIN;
        if (n == 0) return true;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            // An entry of a folder counts only when it is the one on the path.
            const auto it = std::find(watched_.begin(), watched_.end(), event.wd);
            const bool ofEntry = event.len > 0;
            const char* name = buffer + at + sizeof(inotify_event);
            if (it == watched_.end() || (event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) || !ofEntry ||
                names_[std::size_t(it - watched_.begin())] == std::string(name, strnlen(name, event.len)))
                changed = true;
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
}

}  // namespace vn::platform
