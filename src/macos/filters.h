#pragma once
// The global-listener check: reading the programs that hold active global key
// taps, the check that switches the selected ones' taps off and on through
// guardian child processes, and the application side of those guardians. Its
// page is src/pages/listener_page.h.
#include <sys/types.h>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/channel.h"
#include "base/result.h"
#include "base/unique_fd.h"
#include "src/macos/filters_messages.h"
#include "src/macos/process_ref.h"
#include "src/worker_cells.h"

namespace vn {

using nlohmann::json;

// One listed program, beside its row of `listenerCandidates`.
struct CandidateEntry {
    QString name;
    QString path;
    json record;  // the whole CandidateRecord, sent back unchanged
    uint32_t pid = 0;
};

// The listed candidates' entries in the order of the window's rows, shared by
// the listing and the start handlers of the page (UI thread only).
using CandidateEntries = std::shared_ptr<std::vector<CandidateEntry>>;
inline CandidateEntries make_candidate_entries() { return std::make_shared<std::vector<CandidateEntry>>(); }

// ---- candidates and selection ----

// One JSON value followed by nothing but JSON white space, at most 128 levels
// deep, from valid UTF-8.
std::optional<json> parse_json_text(std::string_view text);

// Parses a native text and releases it; CannotStart otherwise.
Result<json, ListenerError> parse_native_json(char* text);

// The entries of a "candidates" array; CannotStart at the first element that
// is not a valid candidate.
Result<std::vector<CandidateEntry>, ListenerError> parse_candidates(const json& candidates);

// The programs that hold active global key taps, from the native library; the
// failure message when they cannot be read.
Result<std::vector<CandidateEntry>, ListenerError> list_candidates();

// ---- guardian child processes ----

struct GuardianEnd;

// The application's handle of one running guardian. Destroying it releases the
// guardian first, so no started guardian is ever left holding taps off. A
// guardian that ends on its own without its restore (killed, crashed) has
// what it held off restored by the application as it ends.
class GuardianChild {
public:
    // `request` is the record the guardian holds off, as sent to it.
    GuardianChild(pid_t pid, UniqueFd input, Channel<json>::Receiver messages, std::string request);
    ~GuardianChild();  // NOLINT(bugprone-exception-escape): only allocation can throw in it, and that ends us anyway
    GuardianChild(const GuardianChild&) = delete;
    GuardianChild& operator=(const GuardianChild&) = delete;

    pid_t pid() const { return pid_; }
    std::optional<int> wait_status() const { return waitStatus_; }
    // The guardian ended before its release without its own restore: the
    // check it served could not finish. Any thread.
    bool lost() const;
    // The guardian ended before its release, however (its own restore
    // included): the observations it served no longer hold. Any thread.
    bool ended_before_release() const;
    // Once released: it was ended by a signal, before or during its release,
    // one it could not catch or one it caught and then restored after, or
    // while it still came to its request (it gave up on a request written
    // whole at its start).
    bool killed() const;

private:
    friend ListenerFailure finish_listener_guardian(GuardianChild& child);
    friend Result<std::unique_ptr<GuardianChild>, ListenerError> start_listener_guardian(const CandidateEntry&,
                                                                                         const CancelFlag&);
    Channel<json>::Receiver messages_;
    std::string request_;
    pid_t pid_;
    std::optional<int> waitStatus_;
    UniqueFd input_;
    std::shared_ptr<GuardianEnd> end_;
    bool finished_ = false;
    bool signalled_ = false;  // its restored line said a signal ended its hold
};

// Starts a guardian for the entry and waits until it reports ready.
Result<std::unique_ptr<GuardianChild>, ListenerError> start_listener_guardian(const CandidateEntry& entry,
                                                                              const CancelFlag& cancel);

// Releases the guardian and judges its restore; nothing on success. A second
// call succeeds at once.
ListenerFailure finish_listener_guardian(GuardianChild& child);

// Body of a guardian's reader thread: one JSON value per output line.
void read_guardian_lines(UniqueFd input, Channel<json>::Sender sender);

// Tests only: a function every guardian's reader thread calls before each
// read of the guardian's output, to hold the reader as a busy machine does;
// none by default.
using GuardianReaderHold = void (*)();
void set_guardian_reader_hold(GuardianReaderHold hold);

// ---- the check run ----

// What ended an observation of the check before its time.
enum class EarlyObservationEnd {
    Cancelled,      // the user's cancel
    GuardianEnded,  // a guardian of the check ended before its release
};

struct ListenerCheckJob {
    uint32_t modifiers = 0;  // HotkeyModifiers
    uint16_t keyCode = 0;
    QString keyName;
    std::vector<CandidateEntry> entries;
    CancelFlag cancel;
};

// Tests only: a function told, on a check's worker thread, what ended one of
// its observations early; none by default.
using EarlyObservationEndTold = void (*)(EarlyObservationEnd);
void set_early_observation_end_told(EarlyObservationEndTold told);

struct ListenerCheckOutcome {
    struct Done {
        std::vector<ProcessRef> receivers;
        std::vector<ProcessRef> changed;
    };
    struct Failed {
        ListenerFault fault;
        Message message;
    };
    static ListenerCheckOutcome failed(const ListenerError& error) { return {Failed{error.code, error.message}}; }
    std::variant<Done, Failed> value;
};

// Whether every entry's record still describes its live process, entry i with
// its active taps reading switched off when expectDisabled[i] (missing: false).
bool candidates_still_match(const std::vector<CandidateEntry>& entries, const std::vector<bool>& expectDisabled);
Result<json, ListenerError> observe_combination(uint32_t modifiers, uint16_t keyCode, const CancelFlag& cancel);
std::vector<ProcessRef> read_observe_receivers(const json& observation);

// The check itself, on the calling (worker) thread, restoration included;
// returns the outcome without handing it over.
ListenerCheckOutcome check_listeners(const ListenerCheckJob& job);

// What runs the check on the worker thread: check_listeners but in tests.
using ListenerCheckBody = ListenerCheckOutcome (*)(const ListenerCheckJob&);

}  // namespace vn
