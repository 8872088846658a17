#include "src/sequence_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/fd_io.h"
#include "base/unique_fd.h"
#include "platform/macos.h"

namespace vn {

namespace fs = std::filesystem;

namespace {

std::string system_error_text(int error) { return std::strerror(error); }

// Opens a file by its known path without waiting on a FIFO. A link is
// followed (the user may keep the file in a dotfiles folder); anything but a
// regular file at its end is refused (errno kept for a missing file).
// The kernel's own limit on a chain of links.
constexpr int kMaxLinkHops = 40;
// New files as the user's umask allows.
constexpr mode_t kNewFileMode = 0666;
constexpr uint64_t kMicrosecondsPerSecond = 1000000;

Result<UniqueFd> open_regular(const fs::path& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, kNewFileMode));
    if (!fd) return Result<UniqueFd>::failure(system_error_text(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd.reset();
        auto refused = Result<UniqueFd>::failure("Not a regular file");
        errno = EINVAL;
        return refused;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Start time of a process in microseconds since the epoch; 0 when it does not run.
uint64_t process_start(pid_t pid) {
    proc_bsdinfo info{};
    if (proc_pidinfo(int(pid), PROC_PIDTBSDINFO, 0, &info, int(sizeof info)) != int(sizeof info)) return 0;
    return info.pbi_start_tvsec * kMicrosecondsPerSecond + info.pbi_start_tvusec;
}

// Under the lock: removes the temporary files of writers that no longer run
// (killed mid-save); their names carry the writer's id and start time.
void remove_stale_temporaries(const fs::path& history) {
    const std::string prefix = history.stem().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(history.parent_path(), ec), last; !ec && it != last; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "<pid>-<start>", or "<pid>" alone as earlier versions wrote it.
        const char* digits = name.c_str() + prefix.size();
        if (*digits < '0' || *digits > '9') continue;
        char* end = nullptr;
        const unsigned long long pid = std::strtoull(digits, &end, 10);
        std::optional<unsigned long long> start;
        if (*end == '-' && end[1] >= '0' && end[1] <= '9') start = std::strtoull(end + 1, &end, 10);
        if (*end != '\0' || pid == 0 || pid > uint64_t(std::numeric_limits<pid_t>::max())) continue;
        const uint64_t running = process_start(pid_t(pid));
        if (running != 0 && (!start || *start == running)) continue;
        ::unlink(it->path().c_str());
    }
}

// The file at the end of the links from `path` (`path` itself when it is no
// link, or when nothing is there yet). A save writes and renames there, so the
// user's links survive it.
Result<fs::path> final_target(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)) || ec) return current;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) return Result<fs::path>::failure(ec.message());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return Result<fs::path>::failure(system_error_text(ELOOP));
}

Failure create_history_folder(const fs::path& path) {
    const fs::path folder = path.parent_path();
    if (folder.empty()) return "History directory is unavailable";
    std::error_code ec;
    fs::create_directories(folder, ec);  // 0777 before the file-creation mask
    if (ec) return ec.message();
    return std::nullopt;
}

// Below the user's folder, as on macOS.
constexpr const char* kHistoryUnderHome = "Library/Application Support/Vornacle/sequence-history.bin";

}  // namespace

Result<fs::path> history_path() {
    const char* home = std::getenv("HOME");
    if (!home) return Result<fs::path>::failure("HOME is not set");
    // An empty or relative HOME would put the history below whatever folder
    // the program was started in.
    if (*home != '/') return Result<fs::path>::failure("HOME is not an absolute path (\"" + std::string(home) + "\")");
    return fs::path(home) / kHistoryUnderHome;
}

namespace {

enum class HistoryAccess { Read, Save };

void report_history_failure(HistoryAccess access, const std::string& reason) {
    const auto path = history_path();
    const std::string file = path ? path->string() : "$HOME/" + std::string(kHistoryUnderHome);
    std::fprintf(stderr, "vornacle: history could not be %s %s: %s\n",
                 access == HistoryAccess::Read ? "read from" : "saved to", file.c_str(), reason.c_str());
    std::fflush(stderr);
}

}  // namespace

Result<PlanList> load_stored_history() {
    auto path = history_path();
    auto stored = path ? load_sequence_history(*path) : Result<PlanList>::failure(path.error());
    if (!stored) report_history_failure(HistoryAccess::Read, stored.error());
    return stored;
}

fs::path history_lock_path(const fs::path& history) {
    fs::path p = history;
    return p.replace_extension("lock");
}

fs::path history_temp_path(const fs::path& history) {
    fs::path p = history;
    const pid_t self = ::getpid();
    return p.replace_extension("tmp-" + std::to_string(self) + "-" + std::to_string(process_start(self)));
}

Result<PlanList> decode_sequence_history(const std::vector<uint8_t>& bytes) {
    using R = Result<PlanList>;
    if (bytes.size() < 8 || bytes.size() > kMaxHistoryBytes || get_u32(bytes.data()) != kHistoryMagic)
        return R::failure("Invalid sequence history");
    const uint32_t count = get_u32(bytes.data() + 4);
    if (count > kMaxHistoryPlans) return R::failure("Invalid history length");

    std::size_t offset = 8;
    const WordSource read_history_u32 = words_from_bytes(bytes, offset);
    PlanList plans;
    for (uint32_t i = 0; i < count; ++i) {
        auto plan = read_plan_record(read_history_u32);
        if (!plan) return R::failure(plan.error());
        plans.push_back(std::move(*plan));
    }
    if (offset != bytes.size()) return R::failure("Unexpected history data");
    return plans;
}

Result<PlanList> load_sequence_history(const fs::path& path) {
    using R = Result<PlanList>;
    auto file = open_regular(path, O_RDONLY);
    if (!file) {
        if (errno == ENOENT) return PlanList{};
        return R::failure(file.error());
    }
    // One byte past the largest valid file is enough to recognise a too-long one.
    std::vector<uint8_t> bytes(kMaxHistoryBytes + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(file->get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return R::failure(system_error_text(errno));
        }
        if (n == 0) break;
        filled += std::size_t(n);
    }
    file->reset();
    bytes.resize(filled);
    return decode_sequence_history(bytes);
}

Failure save_sequence_history(const PlanList& plans, const fs::path& path) {
    if (plans.size() > kMaxHistoryPlans) return "Invalid history length";
    std::vector<uint8_t> bytes;
    put_u32(bytes, kHistoryMagic);
    put_u32(bytes, uint32_t(plans.size()));
    for (const SequencePlan& plan : plans)
        if (append_plan_record(bytes, plan)) return "Invalid sequence plan";

    if (auto e = create_history_folder(path)) return e;
    const auto target = final_target(path);
    if (!target) return target.error();
    // Renaming over a FIFO or a folder would replace what is not ours.
    struct stat st {};
    if (::lstat(target->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "Not a regular file";

    const fs::path temp = history_temp_path(*target);
    UniqueFd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (!file && errno == EEXIST) {
        // The name carries our process id and only one thread of ours writes, so
        // an existing file is a leftover of a crashed writer that had our id.
        if (::unlink(temp.c_str()) == 0 || errno == ENOENT)
            file.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
        else
            errno = EEXIST;
    }
    if (!file) return system_error_text(errno);

    Failure failure = write_all(file.get(), bytes.data(), bytes.size());
    if (!failure && ::fsync(file.get()) != 0) failure = system_error_text(errno);
    if (!failure) failure = file.close();
    if (!failure && ::rename(temp.c_str(), target->c_str()) != 0) failure = system_error_text(errno);
    if (failure) {
        file.reset();
        ::unlink(temp.c_str());
        return failure;
    }
    return std::nullopt;
}

namespace {

Result<PlanList> rewrite_history_locked_unreported(const std::function<PlanList(PlanList)>& change) {
    using R = Result<PlanList>;
    auto path = history_path();
    if (!path) return R::failure(path.error());
    if (auto e = create_history_folder(*path)) return R::failure(*e);

    const auto lock = open_regular(history_lock_path(*path), O_RDWR | O_CREAT);
    if (!lock) return R::failure(lock.error());
    int rc;
    do rc = ::flock(lock->get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) return R::failure("lock acquisition failed because the operation would block");
        return R::failure("lock acquisition failed due to I/O error");
    }

    if (const auto target = final_target(*path)) remove_stale_temporaries(*target);
    auto stored = load_sequence_history(*path);
    if (!stored) return stored;
    PlanList updated = change(std::move(*stored));
    if (auto e = save_sequence_history(updated, *path)) return R::failure(*e);
    return updated;  // the lock goes with the descriptor
}

}  // namespace

Result<PlanList> rewrite_history_locked(const std::function<PlanList(PlanList)>& change) {
    auto stored = rewrite_history_locked_unreported(change);
    if (!stored) report_history_failure(HistoryAccess::Save, stored.error());
    return stored;
}

PlanList history_without(PlanList stored, const SequencePlan& plan) {
    std::erase(stored, plan);
    return stored;
}

PlanList history_with_recorded(PlanList stored, const SequencePlan& plan) {
    PlanList updated{plan};
    for (SequencePlan& other : history_without(std::move(stored), plan)) {
        if (updated.size() == kMaxHistoryPlans) break;
        updated.push_back(std::move(other));
    }
    return updated;
}

}  // namespace vn
