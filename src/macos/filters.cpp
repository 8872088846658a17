// The global-listener check's parsing of the native texts and its run.
#include "src/macos/filters.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "native/filter_records.h"
#include "native/text.h"
#include "native/vornacle_native.h"
#include "src/key_names.h"

namespace vn {

using namespace filter_records;

namespace {

constexpr int kMaxDepth = 128;

std::atomic<EarlyObservationEndTold> g_earlyEndTold{nullptr};

bool is_uint32_value(const json& v) {
    return v.is_number_integer() && (v.is_number_unsigned() || v.get<int64_t>() >= 0) &&
           v.get<uint64_t>() <= UINT32_MAX;
}

QString json_qstring(const json& v) { return QString::fromStdString(v.get<std::string>()); }

}  // namespace

std::optional<json> parse_json_text(std::string_view text) {
    if (!native::valid_utf8(text)) return std::nullopt;
    bool tooDeep = false;
    json value = json::parse(
        text.begin(), text.end(),
        [&](int depth, json::parse_event_t event, json&) {
            // `depth` counts the containers around the event, so a container
            // opened at depth 128 would be the 129th level.
            const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
            if (depth > kMaxDepth || (opens && depth >= kMaxDepth)) tooDeep = true;
            return true;
        },
        false);
    if (value.is_discarded() || tooDeep) return std::nullopt;
    return value;
}

Result<json, ListenerError> parse_native_json(char* text) {
    using R = Result<json, ListenerError>;
    if (!text) return R::failure(listener_error(ListenerFault::CannotStart));
    auto value = parse_json_text(text);
    vn_filter_free(text);
    if (!value) return R::failure(listener_error(ListenerFault::CannotStart));
    return std::move(*value);
}

Result<std::vector<CandidateEntry>, ListenerError> parse_candidates(const json& candidates) {
    using R = Result<std::vector<CandidateEntry>, ListenerError>;
    std::vector<CandidateEntry> entries;
    for (const json& element : candidates) {
        if (!element.is_object()) return R::failure(listener_error(ListenerFault::CannotStart));
        const auto name = element.find(kName);
        const auto path = element.find(kPath);
        const auto pid = element.find(kPid);
        if (name == element.end() || !name->is_string() || path == element.end() || !path->is_string() ||
            pid == element.end() || !is_uint32_value(*pid))
            return R::failure(listener_error(ListenerFault::CannotStart));
        entries.push_back({json_qstring(*name), json_qstring(*path), element, pid->get<uint32_t>()});
    }
    return entries;
}

Result<std::vector<CandidateEntry>, ListenerError> list_candidates() {
    using R = Result<std::vector<CandidateEntry>, ListenerError>;
    const auto parsed = parse_native_json(vn_filter_candidates());
    if (!parsed) return R::failure(parsed.error());
    const json& value = *parsed;
    const auto list = value.is_object() ? value.find(kCandidates) : value.end();
    if (!value.is_object() || list == value.end() || !list->is_array())
        return R::failure(listener_error(ListenerFault::CannotList));
    return parse_candidates(*list);
}

// ---- the check run ----

namespace {

using Slots = std::vector<std::unique_ptr<GuardianChild>>;

// A guardian of the check that ended on its own without its restore: what it
// held off is back on, and the check cannot finish.
bool a_guardian_was_lost(const Slots& guardians) {
    return std::any_of(guardians.begin(), guardians.end(), [](const auto& child) { return child && child->lost(); });
}

// A guardian of the check that ended before its release, by its own restore
// or the application's: its program's listeners are on again, so what is
// being observed is no longer what the check set up.
bool a_guardian_ended(const Slots& guardians) {
    return std::any_of(guardians.begin(), guardians.end(),
                       [](const auto& child) { return child && child->ended_before_release(); });
}

// What ends an observation of the check early: a cancel, or a guardian that
// ended; and which of them did.
struct ObservationStop {
    const CancelFlag& cancel;
    const Slots* guardians;
    std::optional<EarlyObservationEnd> endedBy;
};

vn_bool observe_stop_poll(void* context) {
    auto* stop = static_cast<ObservationStop*>(context);
    if (!stop->endedBy && stop->cancel->load()) stop->endedBy = EarlyObservationEnd::Cancelled;
    if (!stop->endedBy && stop->guardians && a_guardian_ended(*stop->guardians))
        stop->endedBy = EarlyObservationEnd::GuardianEnded;
    return stop->endedBy ? 1 : 0;
}

Result<json, ListenerError> observe_until(uint32_t modifiers, uint16_t keyCode, ObservationStop stop);

// Every program's listeners as expected (off where a guardian holds them),
// one observation, and the same check again.
Result<json, ListenerError> verify_listener_states(const std::vector<CandidateEntry>& entries, const Slots& guardians,
                                                   const ListenerCheckJob& job) {
    using R = Result<json, ListenerError>;
    std::vector<bool> held(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) held[i] = guardians[i] != nullptr;
    // A lost guardian's listeners read on again: the program changed nothing.
    const auto changed = [&] {
        return R::failure(listener_error(a_guardian_was_lost(guardians) ? ListenerFault::ObservationBroken
                                                                        : ListenerFault::StateChanged));
    };
    const auto states_hold = [&] { return candidates_still_match(entries, held); };
    if (!states_hold()) return changed();
    auto observation = observe_until(job.modifiers, job.keyCode, ObservationStop{job.cancel, &guardians, {}});
    if (!observation) return observation;
    if (!states_hold()) return changed();
    return observation;
}

// One bit for each of the observation's six taps.
constexpr int64_t kAllTapsMask = 0x3F;
// The first two of them are at the HID level.
constexpr int64_t kHidTapsMask = 0x3;

int64_t taps_that_saw_key(const json& observation) {
    const auto mask = observation.find(kMask);
    return mask != observation.end() && mask->is_number_integer() ? mask->get<int64_t>() : 0;
}

bool all_taps_saw_key(const json& observation) { return taps_that_saw_key(observation) == kAllTapsMask; }

// Keyboard listen-only taps need the listen grant (Input Monitoring) on
// 10.15 and later, which Accessibility may not carry: without it the
// HID-level taps see nothing, and the check could tell nothing apart.
bool listen_grant_missing(const json& baseline) {
    if ((taps_that_saw_key(baseline) & kHidTapsMask) != 0 || CGPreflightListenEventAccess()) return false;
    CGRequestListenEventAccess();
    return true;
}

}  // namespace

void set_early_observation_end_told(EarlyObservationEndTold told) { g_earlyEndTold = told; }

bool candidates_still_match(const std::vector<CandidateEntry>& entries, const std::vector<bool>& expectDisabled) {
    json records = json::array();
    std::vector<vn_bool> flags;
    for (size_t i = 0; i < entries.size(); ++i) {
        records.push_back(entries[i].record);
        flags.push_back(i < expectDisabled.size() && expectDisabled[i] ? 1 : 0);
    }
    const std::string text = records.dump(-1, ' ', false, json::error_handler_t::replace);
    return vn_filter_validate_all(text.c_str(), flags.data(), uint32_t(flags.size())) == 0;
}

Result<json, ListenerError> observe_combination(uint32_t modifiers, uint16_t keyCode, const CancelFlag& cancel) {
    return observe_until(modifiers, keyCode, ObservationStop{cancel, nullptr, {}});
}

namespace {

Result<json, ListenerError> observe_until(uint32_t modifiers, uint16_t keyCode, ObservationStop stop) {
    using R = Result<json, ListenerError>;
    const uint64_t flags = hotkey_event_flags(modifiers, keyCode);
    auto parsed = parse_native_json(vn_filter_observe(keyCode, flags, observe_stop_poll, &stop));
    if (const EarlyObservationEndTold told = g_earlyEndTold.load(); told && stop.endedBy) told(*stop.endedBy);
    if (!parsed) return parsed;
    const json& value = *parsed;
    if (value.is_object()) {
        const auto error = value.find(kError);
        if (error != value.end() && error->is_string()) {
            const std::string code = error->get<std::string>();
            if (code == kErrorKeys) return R::failure(listener_error(ListenerFault::ReleaseKeys));
            if (code == kErrorSecure) return R::failure(listener_error(ListenerFault::SecureInput));
            if (code == kErrorPermission) return R::failure(listener_error(ListenerFault::AllowAccessibility));
            return R::failure(listener_error(ListenerFault::ObservationBroken));
        }
    }
    return parsed;
}

}  // namespace

std::vector<ProcessRef> read_observe_receivers(const json& observation) {
    std::vector<ProcessRef> receivers;
    if (!observation.is_object()) return receivers;
    const auto list = observation.find(kReceivers);
    if (list == observation.end() || !list->is_array()) return receivers;
    for (const json& element : *list) {
        if (!element.is_object()) continue;
        const auto pid = element.find(kPid);
        const auto path = element.find(kPath);
        if (pid == element.end() || !is_uint32_value(*pid) || path == element.end() || !path->is_string()) continue;
        receivers.push_back({json_qstring(*path), pid->get<uint32_t>()});
    }
    return receivers;
}

namespace {

// One listener check's state, shared by its steps.
struct ListenerCheckRun {
    const ListenerCheckJob& job;
    Slots guardians;            // the guardian holding each program's listeners off
    std::vector<bool> started;  // each program whose listeners were ever switched off
    std::vector<ProcessRef> changed;
    json allOff;  // the observation with every listener off

    explicit ListenerCheckRun(const ListenerCheckJob& j)
        : job(j), guardians(j.entries.size()), started(j.entries.size(), false) {}
};

// Before anything is switched off: every listener is as listed, and the
// combination can be observed.
ListenerFailure check_before_start(const ListenerCheckJob& job) {
    if (job.cancel->load()) return listener_error(ListenerFault::CannotStart);
    if (!candidates_still_match(job.entries, {})) return listener_error(ListenerFault::StateChanged);
    auto baseline = observe_combination(job.modifiers, job.keyCode, job.cancel);
    if (!baseline) return baseline.error();
    if (listen_grant_missing(*baseline)) return listener_error(ListenerFault::AllowListening);
    return std::nullopt;
}

// Releases a guardian of the check. One that was lost before its release, or
// killed during it (its listeners back on, by itself or by the application,
// before it could say so), interrupted the check rather than changed a
// program.
ListenerFailure release_guardian(GuardianChild& child) {
    auto failure = finish_listener_guardian(child);
    if (failure == ListenerFault::StateChanged && (child.lost() || child.killed()))
        return listener_error(ListenerFault::ObservationBroken);
    return failure;
}

// Switches program i's listeners off through a guardian of its own.
ListenerFailure switch_off(ListenerCheckRun& run, size_t i) {
    auto startedChild = start_listener_guardian(run.job.entries[i], run.job.cancel);
    if (!startedChild) return startedChild.error();
    run.guardians[i] = std::move(*startedChild);
    run.started[i] = true;
    return std::nullopt;
}

// Every listener off, then one observation: the key must now get through.
ListenerFailure switch_all_off(ListenerCheckRun& run) {
    for (size_t i = 0; i < run.job.entries.size(); ++i)
        if (auto failure = switch_off(run, i)) return failure;
    auto off = verify_listener_states(run.job.entries, run.guardians, run.job);
    if (!off) return off.error();
    run.allOff = std::move(*off);
    if (!all_taps_saw_key(run.allOff) && read_observe_receivers(run.allOff).empty())
        return listener_error(ListenerFault::StillBlocked);
    return std::nullopt;
}

// Program i's listeners back on alone, observed twice (the two must agree):
// a difference from the all-off observation names the program. Then off
// again, which must give the all-off observation back.
ListenerFailure try_alone(ListenerCheckRun& run, size_t i) {
    const auto& entries = run.job.entries;
    std::unique_ptr<GuardianChild> child = std::move(run.guardians[i]);
    if (auto failure = release_guardian(*child)) return failure;
    child.reset();
    auto a = verify_listener_states(entries, run.guardians, run.job);
    if (!a) return a.error();
    auto b = verify_listener_states(entries, run.guardians, run.job);
    if (!b) return b.error();
    if (*a != *b) return listener_error(ListenerFault::Inconsistent);
    if (*a != run.allOff) run.changed.push_back({entries[i].path, entries[i].pid});
    if (auto failure = switch_off(run, i)) return failure;
    auto c = verify_listener_states(entries, run.guardians, run.job);
    if (!c) return c.error();
    if (*c != run.allOff) return listener_error(ListenerFault::Inconsistent);
    return std::nullopt;
}

// Every guardian still running is released, whatever happened before; then
// every listener that was switched off must be on again.
ListenerFailure restore_all(ListenerCheckRun& run) {
    ListenerFailure restoreError;
    for (auto& child : run.guardians) {
        if (!child) continue;
        if (auto failure = release_guardian(*child)) {
            if (restoreError != ListenerFault::NotRestored) restoreError = *failure;
        }
        child.reset();
    }
    if (restoreError) return restoreError;
    json switched = json::array();
    for (size_t i = 0; i < run.job.entries.size(); ++i)
        if (run.started[i]) switched.push_back(run.job.entries[i].record);
    // Nothing was switched off: there is nothing to verify, and a failed read
    // of the tap list must not hide why the check ended. The programs are
    // known by what proves them the same processes, not by their files: one
    // renamed or updated during the check has its listeners back all the same.
    const std::string text = switched.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!switched.empty() && vn_filter_verify_restored(text.c_str(), uint32_t(switched.size())) != 0)
        return listener_error(ListenerFault::NotRestored);
    return std::nullopt;
}

}  // namespace

ListenerCheckOutcome check_listeners(const ListenerCheckJob& job) {
    // The observations' posts need a child standing by; started now, the
    // first observation does not pay for it. One that cannot start now is
    // tried again with the first observation's post, which fails if it
    // still cannot.
    (void)vn_key_pair_stand_by();
    ListenerCheckRun run(job);
    // The check up to the restoration; a failure ends it early.
    const auto steps = [&]() -> ListenerFailure {
        if (auto failure = check_before_start(job)) return failure;
        if (auto failure = switch_all_off(run)) return failure;
        for (size_t i = 0; i < job.entries.size(); ++i)
            if (auto failure = try_alone(run, i)) return failure;
        return std::nullopt;
    };

    const ListenerFailure failure = steps();
    ListenerCheckOutcome result;
    if (failure)
        result = ListenerCheckOutcome::failed(*failure);
    else
        result.value = ListenerCheckOutcome::Done{read_observe_receivers(run.allOff), run.changed};
    if (auto restoreError = restore_all(run)) result = ListenerCheckOutcome::failed(*restoreError);
    return result;
}

}  // namespace vn
