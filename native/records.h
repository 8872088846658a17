#pragma once
// The records that describe a listening process, shared by the candidate
// listing, the validation and the guardian.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native/filter_records.h"
#include "native/platform.h"
#include "native/text.h"
#include "platform/file_watch.h"

namespace vn::native {

// Room the tap list is read with; a list this long counts as unreadable.
constexpr uint32_t kTapListRoom = 512;
// Event-mask bits of key-down and key-up.
constexpr uint64_t kKeyMask = 0xC00;

// The system's tap list; nothing when the call fails or the list is full.
std::optional<std::vector<CGEventTapInformation>> read_tap_list();

// The innermost directory with the extension "app" above the executable; the
// root when there is none.
std::string bundle_directory(const std::string& executable);
// A valid UTF-8 path inside an application bundle and outside the system's folders.
bool candidate_path_allowed(const std::string& path);

// What the system tells of a file without reading it: a file whose identity
// is the same has not been written or replaced since.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    int64_t changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at `path` (its target when it is a link, as it is
// read); nothing when there is no such file.
std::optional<FileIdentity> file_identity(const std::string& path);

// Bundles kept as read, each read again only when the identity of its
// Info.plist changed. For a process that reads the same bundles again and
// again (a guardian's passes); one-off calls read the bundle afresh.
class BundleCache {
public:
    using Identify = std::function<std::optional<FileIdentity>(const std::string& file)>;
    using Open = std::function<std::optional<BundleInfo>(const std::string& directory)>;
    // The seams are for tests; by default the file system and the bundle reader.
    explicit BundleCache(Identify identify = file_identity, Open open = open_bundle);
    // As open_bundle(directory). Call inside an autorelease pool.
    std::optional<BundleInfo> open(const std::string& directory);
    // The same, as kept: valid until the next call.
    const std::optional<BundleInfo>& find(const std::string& directory);
    // The bundle directory of an executable allowed as a candidate's, or
    // nothing; the last executable's is kept: valid until the next call.
    const std::string* bundle_of(const std::string& executable);

private:
    struct Kept {
        FileIdentity identity;
        std::optional<BundleInfo> bundle;
    };
    Identify identify_;
    Open open_;
    std::map<std::string, Kept> kept_;
    std::optional<BundleInfo> unkept_;  // the last bundle read without an identity
    std::string executable_;            // the last executable asked about
    std::optional<std::string> bundleOf_;
};

// The identity of one file, asked of the system again only after a watch told
// of a change: for a process that looks at the same Info.plist every few
// milliseconds and sleeps on descriptors between the looks (a guardian's
// hold), which waits on descriptor() too and calls woke() after a wake on it.
// A file the system gives no watch for is asked about at every look.
class WatchedIdentity {
public:
    // As file_identity(file).
    std::optional<FileIdentity> operator()(const std::string& file);
    // What to wait on; -1 while nothing is watched.
    int descriptor() const { return watch_.descriptor(); }
    void woke();

private:
    platform::FileWatch watch_;
    std::string file_;       // the file whose identity is known and watched
    std::string unwatched_;  // a file the system gave no watch for
    std::optional<FileIdentity> identity_;
    bool stale_ = true;
};

// This process and its parent, which no record describes. Read once by a
// process whose parent's end ends it (a guardian); read at every look otherwise.
struct OwnIds {
    int32_t self = 0, parent = 0;
    static OwnIds now();
};

// One tap of a record, as plain data.
struct TapRecord {
    uint32_t id = 0;
    int32_t target = 0;
    uint32_t location = 0;
    uint32_t options = 0;
    uint64_t mask = 0;
    bool enabled = false;
    bool operator==(const TapRecord&) const = default;
    bool active() const { return filter_records::tap_is_active(CGEventTapOptions(options), enabled); }
};

// A CandidateRecord as plain data: what a pass reads and compares without
// building JSON.
struct ProcessRecord {
    int32_t pid = 0;
    std::string path;
    uint64_t seconds = 0, microseconds = 0;  // the process's start time
    std::string name;
    std::vector<TapRecord> taps;  // ordered by id
};

json tap_record(const CGEventTapInformation& entry);
json record_json(const ProcessRecord& record);
// A stored record in plain data: every field the comparison reads present
// with its type and range, each tap with exactly its six fields; nothing
// otherwise. The name is not compared and may be missing.
std::optional<ProcessRecord> stored_record(const json& stored);

// The record of one process, or nothing when any rule refuses it; with the
// tap list already read, or reading it. The bundle is read afresh, or
// through `bundles` when given. `could_not_look`, when given, tells a process
// whose details could not be read though it may live (no descriptor left, no
// memory) from one that is gone or refused.
std::optional<ProcessRecord> read_process(int32_t pid, const std::vector<CGEventTapInformation>& list,
                                          BundleCache* bundles = nullptr, bool* could_not_look = nullptr,
                                          const OwnIds* own = nullptr);
std::optional<ProcessRecord> read_process(int32_t pid, BundleCache* bundles = nullptr);
// The same as a CandidateRecord.
std::optional<json> process_record(int32_t pid, const std::vector<CGEventTapInformation>& list,
                                   BundleCache* bundles = nullptr, bool* could_not_look = nullptr);
std::optional<json> process_record(int32_t pid, BundleCache* bundles = nullptr);

// The process `pid` as what proves it the one a record was taken from,
// whatever became of its files: its start time and its key taps, read
// without the candidate rules; no path or name. Nothing when it cannot be read,
// nor when its executable cannot (a process in its exit).
std::optional<ProcessRecord> read_session(int32_t pid, const std::vector<CGEventTapInformation>& list);
std::optional<ProcessRecord> read_session(int32_t pid);

// Whether a stored record still describes the live process; with
// expect_disabled, with its active taps reading switched off.
bool record_matches(const ProcessRecord& stored, bool expect_disabled, const std::vector<CGEventTapInformation>& list,
                    BundleCache* bundles = nullptr, const OwnIds* own = nullptr);
bool record_matches(const ProcessRecord& stored, bool expect_disabled, BundleCache* bundles = nullptr,
                    const OwnIds* own = nullptr);
// The same of a stored CandidateRecord; one that is not well formed matches nothing.
bool record_matches(const json& stored, bool expect_disabled, BundleCache* bundles = nullptr);
// The same test against a record already read.
bool record_describes(const ProcessRecord& stored, const ProcessRecord& fresh, bool expect_disabled);
// Whether `fresh` (a record or a session) is the process `stored` was taken
// from: the same pid and start time (which exec keeps) and each tap the same
// (which exec does not keep), "enabled" compared only when with_enabled.
bool session_describes(const ProcessRecord& stored, const ProcessRecord& fresh, bool with_enabled);

// Same pid and start time.
bool same_process(const ProcessRecord& fresh, const ProcessRecord& stored);

// Whether `fresh` (a record or a session of the same process) still holds the
// tap `touched` itself: the same id, target, place, options and mask, read
// enabled or not.
bool holds_tap(const ProcessRecord& fresh, const TapRecord& touched);

}  // namespace vn::native
