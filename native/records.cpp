// Candidate listing, process records and their comparison with the live system.
#include "native/records.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include "base/fd_io.h"
#include "native/vornacle_native.h"

namespace vn::native {

using namespace filter_records;

namespace {

std::string parent_dir(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string last_component(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool has_app_extension(const std::string& name) {
    const auto dot = name.find_last_of('.');
    return dot != std::string::npos && dot > 0 && name.compare(dot + 1, std::string::npos, "app") == 0;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// This process's user, asked of the kernel once: nothing here changes it.
uid_t own_uid() {
    static const uid_t uid = getuid();
    return uid;
}

}  // namespace

std::string bundle_directory(const std::string& executable) {
    std::string dir = parent_dir(executable);
    while (dir.size() >= 2 && !has_app_extension(last_component(dir))) dir = parent_dir(dir);
    return dir;
}

bool candidate_path_allowed(const std::string& path) {
    return !path.empty() && valid_utf8(path) && path.find(".app/") != std::string::npos &&
           !starts_with(path, "/System/") && !starts_with(path, "/usr/") && !starts_with(path, "/Library/Apple/");
}

std::optional<std::vector<CGEventTapInformation>> read_tap_list() {
    // Read into room on the stack: the list is a few entries, and a room-sized
    // block taken from the heap and given back at every pass of a guardian
    // makes the allocator sweep its free lists each time.
    CGEventTapInformation room[kTapListRoom];
    uint32_t count = 0;
    if (CGGetEventTapList(kTapListRoom, room, &count) != kCGErrorSuccess) return std::nullopt;
    if (count >= kTapListRoom) return std::nullopt;
    return std::vector<CGEventTapInformation>(room, room + count);
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    const FileTimes times = file_times(st);
    return FileIdentity{uint64_t(st.st_dev),       uint64_t(st.st_ino),  int64_t(st.st_size),     times.modifiedSeconds,
                        times.modifiedNanoseconds, times.changedSeconds, times.changedNanoseconds};
}

std::optional<FileIdentity> WatchedIdentity::operator()(const std::string& file) {
    if (!stale_ && file == file_) return identity_;
    if (file == unwatched_) return file_identity(file);
    stale_ = true;
    file_.clear();
    // Watched before the look: a change after it wakes the descriptor.
    const bool watching = watch_.watch(file);
    identity_ = file_identity(file);
    if (!watching) {
        unwatched_ = file;
    } else if (identity_) {
        file_ = file;
        stale_ = false;
    }
    return identity_;
}

void WatchedIdentity::woke() {
    if (watch_.take_changes()) stale_ = true;
}

OwnIds OwnIds::now() { return OwnIds{int32_t(getpid()), int32_t(getppid())}; }

BundleCache::BundleCache(Identify identify, Open open) : identify_(std::move(identify)), open_(std::move(open)) {}

std::optional<BundleInfo> BundleCache::open(const std::string& directory) { return find(directory); }

const std::string* BundleCache::bundle_of(const std::string& executable) {
    if (executable != executable_ || executable_.empty()) {
        executable_ = executable;
        bundleOf_.reset();
        if (candidate_path_allowed(executable)) bundleOf_ = bundle_directory(executable);
    }
    return bundleOf_ ? &*bundleOf_ : nullptr;
}

const std::optional<BundleInfo>& BundleCache::find(const std::string& directory) {
    // Taken before the read: a file written during the read reads as changed next time.
    const auto identity = identify_(directory + "/Contents/Info.plist");
    if (!identity) {
        // Without an identity nothing tells a change: read every time.
        kept_.erase(directory);
        unkept_ = open_(directory);
        return unkept_;
    }
    if (const auto it = kept_.find(directory); it != kept_.end() && it->second.identity == *identity)
        return it->second.bundle;
    // A guardian asks for one bundle; anything beyond a few is not worth keeping.
    constexpr std::size_t kKeptLimit = 16;
    if (kept_.size() >= kKeptLimit) kept_.clear();
    return kept_.insert_or_assign(directory, Kept{*identity, open_(directory)}).first->second.bundle;
}

json tap_record(const CGEventTapInformation& entry) {
    return json{
        {kId, uint32_t(entry.eventTapID)},         {kTarget, int32_t(entry.processBeingTapped)},
        {kLocation, uint32_t(entry.tapPoint)},     {kOptions, uint32_t(entry.options)},
        {kMask, uint64_t(entry.eventsOfInterest)}, {kEnabled, bool(entry.enabled)},
    };
}

json record_json(const ProcessRecord& record) {
    json taps = json::array();
    for (const auto& tap : record.taps)
        taps.push_back(json{
            {kId, tap.id},
            {kTarget, tap.target},
            {kLocation, tap.location},
            {kOptions, tap.options},
            {kMask, tap.mask},
            {kEnabled, tap.enabled},
        });
    return json{
        {kPid, record.pid},         {kPath, record.path},
        {kSeconds, record.seconds}, {kMicroseconds, record.microseconds},
        {kName, record.name},       {kTaps, std::move(taps)},
    };
}

namespace {

// The field `key` of `object` as an integer of type T, in its range.
template <typename T>
bool read_integer(const json& object, const char* key, T& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        if (value > uint64_t(std::numeric_limits<T>::max())) return false;
        out = T(value);
        return true;
    }
    const auto value = it->get<int64_t>();
    if (value < int64_t(std::numeric_limits<T>::min()) ||
        (value >= 0 && uint64_t(value) > uint64_t(std::numeric_limits<T>::max())))
        return false;
    out = T(value);
    return true;
}

std::optional<TapRecord> stored_tap(const json& tap) {
    constexpr std::size_t kTapFields = 6;
    if (!tap.is_object() || tap.size() != kTapFields) return std::nullopt;
    TapRecord read;
    const auto enabled = tap.find(kEnabled);
    if (!read_integer(tap, kId, read.id) || !read_integer(tap, kTarget, read.target) ||
        !read_integer(tap, kLocation, read.location) || !read_integer(tap, kOptions, read.options) ||
        !read_integer(tap, kMask, read.mask) || enabled == tap.end() || !enabled->is_boolean())
        return std::nullopt;
    read.enabled = enabled->get<bool>();
    return read;
}

}  // namespace

std::optional<ProcessRecord> stored_record(const json& stored) {
    if (!stored.is_object()) return std::nullopt;
    ProcessRecord read;
    const auto path = stored.find(kPath);
    const auto taps = stored.find(kTaps);
    if (!read_integer(stored, kPid, read.pid) || !read_integer(stored, kSeconds, read.seconds) ||
        !read_integer(stored, kMicroseconds, read.microseconds) || path == stored.end() || !path->is_string() ||
        taps == stored.end() || !taps->is_array())
        return std::nullopt;
    read.path = path->get<std::string>();
    if (const auto name = stored.find(kName); name != stored.end() && name->is_string())
        read.name = name->get<std::string>();
    read.taps.reserve(taps->size());
    for (const auto& tap : *taps) {
        auto plain = stored_tap(tap);
        if (!plain) return std::nullopt;
        read.taps.push_back(*plain);
    }
    return read;
}

std::optional<ProcessRecord> read_process(int32_t pid, BundleCache* bundles) {
    const auto list = read_tap_list();
    if (!list) return std::nullopt;
    return read_process(pid, *list, bundles);
}

namespace {

std::string display_name(const BundleInfo& bundle, const std::string& directory) {
    if (bundle.displayName) return lossy_utf8(*bundle.displayName);
    if (bundle.name) return lossy_utf8(*bundle.name);
    return lossy_utf8(last_component(directory));
}

// The global key taps that `pid` holds, in id order, equal ids as listed: an
// insertion into a list of a few taps, which takes no buffer as a stable sort does.
void key_taps(int32_t pid, const std::vector<CGEventTapInformation>& list, std::vector<TapRecord>& taps) {
    for (const auto& entry : list) {
        if (int32_t(entry.tappingProcess) != pid || entry.processBeingTapped != 0 ||
            !(entry.eventsOfInterest & kKeyMask))
            continue;
        const TapRecord tap{uint32_t(entry.eventTapID), int32_t(entry.processBeingTapped), uint32_t(entry.tapPoint),
                            uint32_t(entry.options),    uint64_t(entry.eventsOfInterest),  bool(entry.enabled)};
        const auto at = std::upper_bound(taps.begin(), taps.end(), tap.id,
                                         [](uint32_t id, const TapRecord& t) { return id < t.id; });
        taps.insert(at, tap);
    }
}

// The process `pid` as its information tells it: its id and start time.
void started_as(int32_t pid, const proc_bsdinfo& info, ProcessRecord& record) {
    record.pid = pid;
    record.seconds = uint64_t(info.pbi_start_tvsec);
    record.microseconds = uint64_t(info.pbi_start_tvusec);
}

// The record of one process, its name only when `named`: no comparison reads it.
std::optional<ProcessRecord> read_live(int32_t pid, const std::vector<CGEventTapInformation>& list,
                                       BundleCache* bundles, bool* could_not_look, const OwnIds* own, bool named) {
    if (could_not_look) *could_not_look = false;
    const OwnIds ids = own ? *own : OwnIds::now();
    if (pid <= 0 || pid == ids.self || pid == ids.parent) return std::nullopt;
    // Only a process that is gone, or another user's, is left out for failing
    // to be read.
    const auto unread = [&] {
        if (could_not_look && errno != ESRCH && errno != EPERM) *could_not_look = true;
        return std::nullopt;
    };

    // The system gives the full record of another user's process to no one
    // but root (EPERM); the short one tells whose it is.
    proc_bsdshortinfo brief{};
    if (proc_pidinfo(pid, PROC_PIDT_SHORTBSDINFO, 0, &brief, int(sizeof brief)) != int(sizeof brief)) return unread();
    if (brief.pbsi_uid != own_uid()) return std::nullopt;
    proc_bsdinfo info{};
    if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, int(sizeof info)) != int(sizeof info)) return unread();
    if (info.pbi_uid != own_uid()) return std::nullopt;

    char buffer[4096] = {};
    if (proc_pidpath(pid, buffer, sizeof buffer) <= 0) return unread();
    ProcessRecord record;
    record.path.assign(buffer, strnlen(buffer, sizeof buffer));
    // A process read again and again through the cache (a guardian's) keeps
    // its executable's bundle directory and its bundle as found last time.
    std::string readDir;
    std::optional<BundleInfo> readBundle;
    const std::string* bundleDir = nullptr;
    if (bundles) {
        bundleDir = bundles->bundle_of(record.path);
    } else if (candidate_path_allowed(record.path)) {
        readDir = bundle_directory(record.path);
        bundleDir = &readDir;
    }
    if (!bundleDir) return std::nullopt;
    const auto& bundle = bundles ? bundles->find(*bundleDir) : (readBundle = open_bundle(*bundleDir));
    if (!bundle) return std::nullopt;
    if (bundle->identifier && starts_with(*bundle->identifier, "com.apple.")) return std::nullopt;

    key_taps(pid, list, record.taps);
    if (named) record.name = display_name(*bundle, *bundleDir);
    started_as(pid, info, record);
    return record;
}

}  // namespace

std::optional<ProcessRecord> read_process(int32_t pid, const std::vector<CGEventTapInformation>& list,
                                          BundleCache* bundles, bool* could_not_look, const OwnIds* own) {
    return read_live(pid, list, bundles, could_not_look, own, true);
}

std::optional<ProcessRecord> read_session(int32_t pid, const std::vector<CGEventTapInformation>& list) {
    proc_bsdinfo info{};
    if (pid <= 0 || proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, int(sizeof info)) != int(sizeof info))
        return std::nullopt;
    // Its executable is read though not compared: a process on its way out
    // has none left while its record and taps still read, and is no process
    // to restore or to call restored.
    char path[PROC_PIDPATHINFO_MAXSIZE] = {};
    if (proc_pidpath(pid, path, sizeof path) <= 0) return std::nullopt;
    ProcessRecord session;
    started_as(pid, info, session);
    key_taps(pid, list, session.taps);
    return session;
}

std::optional<ProcessRecord> read_session(int32_t pid) {
    const auto list = read_tap_list();
    if (!list) return std::nullopt;
    return read_session(pid, *list);
}

std::optional<json> process_record(int32_t pid, BundleCache* bundles) {
    const auto list = read_tap_list();
    if (!list) return std::nullopt;
    return process_record(pid, *list, bundles);
}

std::optional<json> process_record(int32_t pid, const std::vector<CGEventTapInformation>& list, BundleCache* bundles,
                                   bool* could_not_look) {
    const auto record = read_process(pid, list, bundles, could_not_look);
    if (!record) return std::nullopt;
    return record_json(*record);
}

bool same_process(const ProcessRecord& fresh, const ProcessRecord& stored) {
    return fresh.pid == stored.pid && fresh.seconds == stored.seconds && fresh.microseconds == stored.microseconds;
}

bool holds_tap(const ProcessRecord& fresh, const TapRecord& touched) {
    // A tap is known by its id with its other keys: exec keeps the pid and
    // start time but closes the old taps, and tap ids are not reused within a
    // login session. That last is read from how the system behaves (ids only
    // grow), not a documented promise, nor measured here.
    return std::any_of(fresh.taps.begin(), fresh.taps.end(), [&](TapRecord tap) {
        tap.enabled = touched.enabled;
        return tap == touched;
    });
}

bool record_matches(const json& stored, bool expect_disabled, BundleCache* bundles) {
    const auto plain = stored_record(stored);
    return plain && record_matches(*plain, expect_disabled, bundles);
}

bool record_matches(const ProcessRecord& stored, bool expect_disabled, BundleCache* bundles, const OwnIds* own) {
    const auto list = read_tap_list();
    return list && record_matches(stored, expect_disabled, *list, bundles, own);
}

bool record_matches(const ProcessRecord& stored, bool expect_disabled, const std::vector<CGEventTapInformation>& list,
                    BundleCache* bundles, const OwnIds* own) {
    const auto fresh = read_live(stored.pid, list, bundles, nullptr, own, false);
    return fresh && record_describes(stored, *fresh, expect_disabled);
}

namespace {

// How a fresh tap's "enabled" is held against the stored tap's.
enum class Enabled { AsStored, ActiveOff, Any };

bool taps_read_as(const std::vector<TapRecord>& stored, const std::vector<TapRecord>& fresh, Enabled enabled) {
    if (fresh.size() != stored.size()) return false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        TapRecord expected = stored[i];
        if (enabled == Enabled::ActiveOff && expected.active()) expected.enabled = false;
        if (enabled == Enabled::Any) expected.enabled = fresh[i].enabled;
        if (!(fresh[i] == expected)) return false;
    }
    return true;
}

}  // namespace

bool record_describes(const ProcessRecord& stored, const ProcessRecord& fresh, bool expect_disabled) {
    return same_process(fresh, stored) && fresh.path == stored.path &&
           taps_read_as(stored.taps, fresh.taps, expect_disabled ? Enabled::ActiveOff : Enabled::AsStored);
}

bool session_describes(const ProcessRecord& stored, const ProcessRecord& fresh, bool with_enabled) {
    return same_process(fresh, stored) &&
           taps_read_as(stored.taps, fresh.taps, with_enabled ? Enabled::AsStored : Enabled::Any);
}

}  // namespace vn::native

using namespace vn::native;

extern "C" {

void vn_filter_free(char* text) { std::free(text); }

char* vn_filter_candidates(void) {
    try {
        AutoreleasePool pool;
        const auto list = read_tap_list();
        if (!list) return json_c_string(native_error(kErrorList));
        std::set<int32_t> pids;
        for (const auto& entry : *list) {
            if (entry.processBeingTapped == 0 && (entry.eventsOfInterest & kKeyMask) &&
                tap_is_active(entry.options, entry.enabled))
                pids.insert(int32_t(entry.tappingProcess));
        }
        json candidates = json::array();
        for (const int32_t pid : pids) {
            // A listener that could not be looked at is no listener gone: the
            // list would be wrong without it.
            bool couldNotLook = false;
            if (auto record = process_record(pid, *list, nullptr, &couldNotLook))
                candidates.push_back(std::move(*record));
            else if (couldNotLook)
                return json_c_string(native_error(kErrorList));
        }
        return json_c_string(json{{kCandidates, std::move(candidates)}});
    } catch (...) {
        return nullptr;
    }
}

int32_t vn_filter_validate(const char* record, vn_bool expect_disabled) {
    try {
        AutoreleasePool pool;
        const auto parsed = parse_json_c_string(record);
        return parsed && record_matches(*parsed, expect_disabled != 0) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

int32_t vn_filter_validate_all(const char* records, const vn_bool* expect_disabled, uint32_t count) {
    try {
        AutoreleasePool pool;
        const auto parsed = parse_json_c_string(records);
        if (!parsed || !parsed->is_array() || parsed->size() != count || (count > 0 && !expect_disabled)) return 1;
        std::vector<ProcessRecord> stored;
        stored.reserve(count);
        for (const auto& record : *parsed) {
            auto plain = stored_record(record);
            if (!plain) return 1;
            stored.push_back(std::move(*plain));
        }
        // One read of the tap list serves every record of the pass.
        const auto list = read_tap_list();
        if (!list) return 1;
        // A check validates its programs some forty times: each program's
        // Info.plist is parsed once and again only when the file changed.
        static std::mutex bundlesInUse;
        static BundleCache& bundles = *new BundleCache;
        const std::lock_guard<std::mutex> lock(bundlesInUse);
        for (uint32_t i = 0; i < count; ++i)
            if (!record_matches(stored[i], expect_disabled[i] != 0, *list, &bundles)) return 1;
        return 0;
    } catch (...) {
        return 1;
    }
}
}
