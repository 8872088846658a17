#pragma once
// Being told that a file may have changed, instead of asking about it again
// and again.
#include <string>
#include <vector>

namespace vn::platform {

// One folder on a watched path, with its entry on the path.
struct PathFolder {
    std::string folder;
    std::string entry;
};

// The folders of a path the watch takes (absolute, not a link itself), from
// the file's own up to "/"; empty for any other path.
std::vector<PathFolder> watched_folders(const std::string& path);

// A descriptor that turns readable once the file at a path may have changed:
// written, its attributes changed, replaced, moved or removed, or a folder on
// its path moved, removed or its attributes changed. A wait that sleeps on
// other descriptors anyway adds it, and asks about the file only after a wake
// on it. The path must hold no link (a path the system resolved).
class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches `path` from now on, in place of what was watched before; false,
    // with nothing watched, when the system does not give the watch.
    bool watch(const std::string& path);
    // What to wait on; -1 while nothing is watched.
    int descriptor() const { return queue_; }
    // Takes in what woke the descriptor: true when it may tell of a change of
    // the file, or could not be read. Waits for nothing.
    bool take_changes();

private:
    void stop();
    int queue_ = -1;
    std::vector<int> watched_;        // the folders' and the file's own handles, where the system needs them
    std::vector<std::string> names_;  // each folder's entry on the path, in the order of watched_
};

}  // namespace vn::platform
