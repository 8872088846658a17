#pragma once
// The JSON texts of the global-listener check as the native library, the
// guardian and the application exchange them: the field names and fixed
// values of the candidate record, the observation, the guardian's lines and
// the native errors, and what makes a tap active. Every side reads and writes
// them through these names.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/macos.h"

namespace vn::filter_records {

// A CandidateRecord: one listening process.
inline constexpr char kPid[] = "pid";
inline constexpr char kPath[] = "path";
inline constexpr char kSeconds[] = "seconds";  // the process's start time
inline constexpr char kMicroseconds[] = "microseconds";
inline constexpr char kName[] = "name";
inline constexpr char kTaps[] = "taps";

// One tap of a record.
inline constexpr char kId[] = "id";
inline constexpr char kTarget[] = "target";
inline constexpr char kLocation[] = "location";
inline constexpr char kOptions[] = "options";
inline constexpr char kMask[] = "mask";  // also the observation's mask of the taps that saw the key
inline constexpr char kEnabled[] = "enabled";

// The candidate listing and the observation (whose receivers carry kPid and kPath).
inline constexpr char kCandidates[] = "candidates";
inline constexpr char kReceivers[] = "receivers";

// A native error, and the guardian's lines.
inline constexpr char kError[] = "error";
inline constexpr char kKind[] = "kind";
inline constexpr char kMutated[] = "mutated";  // 1 when the guardian switched some tap off
inline constexpr char kOk[] = "ok";
inline constexpr char kReason[] = "reason";

// Values of kKind.
inline constexpr char kKindReady[] = "ready";
inline constexpr char kKindError[] = "error";
inline constexpr char kKindRestored[] = "restored";

// Values of kError.
inline constexpr char kErrorList[] = "list";
inline constexpr char kErrorPermission[] = "permission";
inline constexpr char kErrorSecure[] = "secure";
inline constexpr char kErrorKeys[] = "keys";
inline constexpr char kErrorCancelled[] = "cancelled";
inline constexpr char kErrorObservation[] = "observation";
inline constexpr char kErrorChanged[] = "changed";
inline constexpr char kErrorUnsupported[] = "unsupported";
inline constexpr char kErrorControl[] = "control";

// Values of kReason: what ended the guardian's hold.
inline constexpr char kReasonControl[] = "control";  // the taps were never all off
inline constexpr char kReasonDeadline[] = "deadline";
inline constexpr char kReasonSignal[] = "signal";
inline constexpr char kReasonReleased[] = "released";
inline constexpr char kReasonPipe[] = "pipe";
inline constexpr char kReasonChanged[] = "changed";

// An active tap: one that may change or drop what it receives (not listen-only)
// and is switched on. These are the taps a guardian switches off.
constexpr bool tap_is_active(CGEventTapOptions options, bool enabled) {
    return options == kCGEventTapOptionDefault && enabled;
}

// The same of a tap in a record; a tap whose fields are missing or of the
// wrong kind is not active.
inline bool tap_is_active(const nlohmann::json& tap) {
    if (!tap.is_object()) return false;
    const auto options = tap.find(kOptions);
    const auto enabled = tap.find(kEnabled);
    if (options == tap.end() || !options->is_number_integer() || enabled == tap.end() || !enabled->is_boolean())
        return false;
    const auto value = options->get<int64_t>();
    return value >= 0 && value <= int64_t(UINT32_MAX) && tap_is_active(CGEventTapOptions(value), enabled->get<bool>());
}

}  // namespace vn::filter_records
