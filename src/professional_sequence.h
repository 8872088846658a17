#pragma once
// The sequence test's shared vocabulary: plan steps and their validation, the
// PlanRecord byte form, and the wire of the sequence host (command line, records,
// statuses). Plain standard C++: the host uses it before any Qt object exists.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/key_classes.h"
#include "base/result.h"
#include "src/message_names.h"

namespace vn {

// The step editor's vocabulary. QML reads the same numbers through
// ui/contract/StepVocabulary.h, which the page layer checks against these.

// What a plan step does. The number is the step's word in a PlanRecord (and
// so in the history file) and the row of the editor's action list.
enum class StepAction : uint32_t { Tap = 0, KeyDown = 1, KeyUp = 2, Wait = 3 };

// What a step row's buttons ask of `editStep`.
enum class StepEditOp : int { MoveUp = -1, Remove = 0, MoveDown = 1 };

// The action a PlanRecord word names; nothing for a number out of range.
std::optional<StepAction> step_action_from(uint32_t word);

struct SequenceStep {
    StepAction action = StepAction::Tap;
    uint32_t key_code = 0;
    uint32_t parameter = 0;
    bool operator==(const SequenceStep&) const = default;
};

using SequencePlan = std::vector<SequenceStep>;

inline constexpr std::size_t kMaxPlanSteps = 32;
inline constexpr uint32_t kPlanBudgetMs = 5000;
inline constexpr uint32_t kMinWaitMs = 20;
inline constexpr uint32_t kMaxWaitMs = 2000;
inline constexpr uint32_t kCapsLockKey = keys::kVK_CapsLock;

// The first rule a plan breaks; nothing when the steps form a valid plan.
using PlanFault = std::optional<Message>;

// Nothing when the steps form a valid plan, else the message of the first
// rule that fails.
PlanFault validate_plan(std::span<const SequenceStep> steps);

// Whether a key code has a row of the key-name table.
bool is_plan_key(uint32_t key_code);

// --- little-endian words -----------------------------------------------------

inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint32_t magic_word(const char (&m)[5]) {  // NOLINT(readability-magic-numbers): four letters and the NUL
    return uint32_t(uint8_t(m[0])) | uint32_t(uint8_t(m[1])) << 8 | uint32_t(uint8_t(m[2])) << 16 |
           uint32_t(uint8_t(m[3])) << 24;
}

// --- PlanRecord ----------------------------------------------------------------

inline constexpr uint32_t kPlanMagic = magic_word("VSP1");

// Appends the PlanRecord of a plan; an invalid plan is refused with its message
// and nothing is appended.
PlanFault append_plan_record(std::vector<uint8_t>& out, std::span<const SequenceStep> steps);

// Reads the next word of a record into the argument; a failure text when the
// source cannot give four more bytes.
using WordSource = std::function<Failure(uint32_t&)>;

// The words of `bytes` from `offset` on, each read moving `offset` past it; a
// failure when fewer than four bytes remain, `offset` then at the end. Both
// refer to the caller's objects, which must outlive the source.
WordSource words_from_bytes(const std::vector<uint8_t>& bytes, std::size_t& offset);

// Reads one PlanRecord word by word, stopping at the first failure.
Result<SequencePlan> read_plan_record(const WordSource& next_word);

// --- sequence host wire ----------------------------------------------------------

inline constexpr const char* kHostFlag = "--professional-sequence";
inline constexpr uint32_t kHostMagic = magic_word("VST1");
inline constexpr uint8_t kStartByte = 0x01;
inline constexpr std::size_t kHostRecordSize = 20;

enum class HostRecordKind : uint32_t { Ready = 1, KeyPosted = 2, End = 3, StepFinished = 5 };

// The status an End record carries in its first word.
enum class HostStatus : uint32_t {
    Completed = 0,
    Stopped = 1,
    SendFailed = 2,
    KeysHeld = 3,
    NoAccessibility = 5,
    AccessibilityLost = 6,
};

// KeyPosted state bits.
inline constexpr uint32_t kPostedDown = 1;
inline constexpr uint32_t kPostedEndOfRun = 2;

// What a KeyPosted record tells: the key, its state bits, and the sequence
// clock read just before and just after the post.
struct PostedKey {
    uint32_t key_code = 0;
    uint32_t state = 0;  // kPosted* bits
    uint32_t clock_before = 0;
    uint32_t clock_after = 0;

    bool down() const { return (state & kPostedDown) != 0; }
    bool end_of_run() const { return (state & kPostedEndOfRun) != 0; }
    // Bits no writer sets: such a record is not believed.
    bool unknown_bits() const { return (state & ~(kPostedDown | kPostedEndOfRun)) != 0; }
    bool operator==(const PostedKey&) const = default;
};

// One record of the host's output: a kind and four words, whose meaning
// depends on the kind. Code builds and reads them by name only.
class HostRecord {
public:
    HostRecord() = default;
    // Any word is kept: the reader judges unknown kinds.
    explicit HostRecord(HostRecordKind kind, std::array<uint32_t, 4> words = {}) : kind_(kind), words_(words) {}

    static HostRecord ready() { return HostRecord(HostRecordKind::Ready); }
    static HostRecord key_posted(const PostedKey& key) {
        return HostRecord(HostRecordKind::KeyPosted, {key.key_code, key.state, key.clock_before, key.clock_after});
    }
    static HostRecord step_finished(uint32_t step) { return HostRecord(HostRecordKind::StepFinished, {step}); }
    static HostRecord end(HostStatus status) { return HostRecord(HostRecordKind::End, {uint32_t(status)}); }

    HostRecordKind kind() const { return kind_; }
    // KeyPosted only.
    PostedKey posted_key() const { return {words_[0], words_[1], words_[2], words_[3]}; }
    // StepFinished only: the index of the step.
    uint32_t finished_step() const { return words_[0]; }
    // End only: the HostStatus word, as sent.
    uint32_t end_status() const { return words_[0]; }

    std::array<uint8_t, kHostRecordSize> encode() const;
    static HostRecord decode(const uint8_t* bytes);
    bool operator==(const HostRecord&) const = default;

private:
    HostRecordKind kind_{};
    std::array<uint32_t, 4> words_{};
};

struct HostArguments {
    uint32_t parent = 0;
    int64_t marker = 0;
};

// Parses the parent id and marker (the words after the flag); nothing when
// either is missing or malformed.
std::optional<HostArguments> parse_host_arguments(std::span<const std::string_view> after_flag);

// The events a plan must produce, in order: a tap gives a down and an up.
struct ExpectedEvent {
    uint32_t key_code = 0;
    bool down = false;
    bool operator==(const ExpectedEvent&) const = default;
};
std::vector<ExpectedEvent> expand_expected_events(std::span<const SequenceStep> steps);

}  // namespace vn
