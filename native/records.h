#pragma once
// The records that describe a listening process, shared by the candidate
// listing, the validation and the guardian.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/filter_records.h"
#include "native/platform.h"
#include "native/text.h"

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

json tap_record(const CGEventTapInformation& entry);
bool compare_tap_ids(const json& a, const json& b);

// The CandidateRecord of one process, or nothing when any rule refuses it;
// with the tap list already read, or reading it.
std::optional<json> process_record(int32_t pid, const std::vector<CGEventTapInformation>& list);
std::optional<json> process_record(int32_t pid);

// Whether a stored CandidateRecord still describes the live process; with
// expect_disabled, with its active taps reading switched off.
bool record_matches(const json& stored, bool expect_disabled, const std::vector<CGEventTapInformation>& list);
bool record_matches(const json& stored, bool expect_disabled);
// The same test against a record already read.
bool record_describes(const json& stored, const json& fresh, bool expect_disabled);

// Same "pid", "path", "seconds" and "microseconds"; "pid" only when with_pid.
bool same_process(const json& fresh, const json& stored, bool with_pid);

}  // namespace vn::native
