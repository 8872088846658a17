// Candidate listing, process records and their comparison with the live system.
#include "native/records.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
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

bool is_uint32(const json& v) {
    return v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<uint64_t>() <= UINT32_MAX;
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

BundleCache::BundleCache(Identify identify, Open open) : identify_(std::move(identify)), open_(std::move(open)) {}

std::optional<BundleInfo> BundleCache::open(const std::string& directory) {
    // Taken before the read: a file written during the read reads as changed next time.
    const auto identity = identify_(directory + "/Contents/Info.plist");
    if (!identity) {
        // Without an identity nothing tells a change: read every time.
        kept_.erase(directory);
        return open_(directory);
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

bool compare_tap_ids(const json& a, const json& b) { return a.at(kId).get<uint64_t>() < b.at(kId).get<uint64_t>(); }

std::optional<json> process_record(int32_t pid, BundleCache* bundles) {
    const auto list = read_tap_list();
    if (!list) return std::nullopt;
    return process_record(pid, *list, bundles);
}

std::optional<json> process_record(int32_t pid, const std::vector<CGEventTapInformation>& list, BundleCache* bundles) {
    if (pid <= 0 || pid == int32_t(getpid()) || pid == int32_t(getppid())) return std::nullopt;

    proc_bsdinfo info{};
    if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, int(sizeof info)) != int(sizeof info)) return std::nullopt;
    if (info.pbi_uid != own_uid()) return std::nullopt;

    char buffer[4096] = {};
    if (proc_pidpath(pid, buffer, sizeof buffer) <= 0) return std::nullopt;
    const std::string path(buffer, strnlen(buffer, sizeof buffer));
    if (!candidate_path_allowed(path)) return std::nullopt;

    const std::string bundleDir = bundle_directory(path);
    const auto bundle = bundles ? bundles->open(bundleDir) : open_bundle(bundleDir);
    if (!bundle) return std::nullopt;
    if (bundle->identifier && starts_with(*bundle->identifier, "com.apple.")) return std::nullopt;

    json taps = json::array();
    for (const auto& entry : list) {
        if (int32_t(entry.tappingProcess) == pid && entry.processBeingTapped == 0 &&
            (entry.eventsOfInterest & kKeyMask))
            taps.push_back(tap_record(entry));
    }
    std::stable_sort(taps.begin(), taps.end(), compare_tap_ids);

    std::string name;
    if (bundle->displayName)
        name = *bundle->displayName;
    else if (bundle->name)
        name = *bundle->name;
    else
        name = last_component(bundleDir);

    return json{
        {kPid, pid},
        {kPath, path},
        {kSeconds, uint64_t(info.pbi_start_tvsec)},
        {kMicroseconds, uint64_t(info.pbi_start_tvusec)},
        {kName, lossy_utf8(name)},
        {kTaps, std::move(taps)},
    };
}

bool same_process(const json& fresh, const json& stored, bool with_pid) {
    for (const char* key : {kPid, kPath, kSeconds, kMicroseconds}) {
        if (!with_pid && std::strcmp(key, kPid) == 0) continue;
        const auto it = stored.find(key);
        if (it == stored.end() || *it != fresh.at(key)) return false;
    }
    return true;
}

bool record_matches(const json& stored, bool expect_disabled, BundleCache* bundles) {
    const auto list = read_tap_list();
    return list && record_matches(stored, expect_disabled, *list, bundles);
}

bool record_matches(const json& stored, bool expect_disabled, const std::vector<CGEventTapInformation>& list,
                    BundleCache* bundles) {
    if (!stored.is_object()) return false;
    const auto pid = stored.find(kPid);
    if (pid == stored.end() || !pid->is_number()) return false;
    if (!pid->is_number_integer() || pid->get<int64_t>() < INT32_MIN || pid->get<int64_t>() > INT32_MAX) return false;

    const auto fresh = process_record(int32_t(pid->get<int64_t>()), list, bundles);
    return fresh && record_describes(stored, *fresh, expect_disabled);
}

bool record_describes(const json& stored, const json& fresh, bool expect_disabled) {
    if (!stored.is_object() || !same_process(fresh, stored, true)) return false;
    const auto taps = stored.find(kTaps);
    if (taps == stored.end() || !taps->is_array()) return false;
    // The fresh taps equal the stored ones, each active one read switched off
    // when expect_disabled; compared in place, without copies of the stored taps.
    const json& freshTaps = fresh.at(kTaps);
    bool equal = freshTaps.is_array() && freshTaps.size() == taps->size();
    for (std::size_t i = 0; i < taps->size(); ++i) {
        const json& tap = (*taps)[i];
        if (!tap.is_object()) return false;
        const auto options = tap.find(kOptions);
        const auto enabled = tap.find(kEnabled);
        if (options == tap.end() || !is_uint32(*options) || enabled == tap.end() || !enabled->is_boolean())
            return false;
        if (!equal) continue;  // every stored tap is still checked for its form
        const json& other = freshTaps[i];
        const bool switchedOff = expect_disabled && tap_is_active(tap);
        // Objects with as many keys, each of the stored ones present with its
        // value, hold the same keys and values.
        equal = other.is_object() && other.size() == tap.size();
        for (auto it = tap.begin(); equal && it != tap.end(); ++it) {
            const auto there = other.find(it.key());
            equal = there != other.end() &&
                    (switchedOff && it.key() == kEnabled ? *there == json(false) : *there == it.value());
        }
    }
    return equal;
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
            if (auto record = process_record(pid, *list)) candidates.push_back(std::move(*record));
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
        // One read of the tap list serves every record of the pass.
        const auto list = read_tap_list();
        if (!list) return 1;
        for (uint32_t i = 0; i < count; ++i)
            if (!record_matches((*parsed)[i], expect_disabled[i] != 0, *list)) return 1;
        return 0;
    } catch (...) {
        return 1;
    }
}
}
