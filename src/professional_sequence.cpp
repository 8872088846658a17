#include "src/professional_sequence.h"

#include <algorithm>
#include <limits>
#include <set>

#include "src/key_table.h"

namespace vn {

namespace {

// What a key-down or key-up step and a tap step add to the plan's running time, in ms.
constexpr uint64_t kKeyStepCost = 30;
constexpr uint64_t kTapStepCost = 60;
constexpr std::size_t kHostRecordWords = kHostRecordSize / sizeof(uint32_t);

}  // namespace

bool is_plan_key(uint32_t key_code) { return key_name_position(key_code) >= 0; }

std::optional<StepAction> step_action_from(uint32_t word) {
    if (word > uint32_t(StepAction::Wait)) return std::nullopt;
    return StepAction(word);
}

namespace {

// What one step adds to the plan's running time, or the first rule it breaks;
// `held` follows the keys held down so far.
Result<uint64_t, Message> step_cost(const SequenceStep& step, std::set<uint32_t>& held) {
    using R = Result<uint64_t, Message>;
    if (step.action == StepAction::Wait) {
        if (step.key_code != 0 || step.parameter < kMinWaitMs || step.parameter > kMaxWaitMs)
            return R::failure(Message::WaitOutOfRange);
        return uint64_t(step.parameter);
    }
    if (step.parameter != 0 || !is_plan_key(step.key_code)) return R::failure(Message::SelectValidKey);
    if (step.action == StepAction::KeyUp) {
        if (held.erase(step.key_code) == 0) return R::failure(Message::KeyDownBeforeKeyUp);
        return kKeyStepCost;
    }
    // Only 0..3 ever reach a plan; anything else is judged like a tap.
    if (held.contains(step.key_code)) return R::failure(Message::KeyAlreadyHeld);
    if (step.action != StepAction::KeyDown) return kTapStepCost;
    held.insert(step.key_code);
    return kKeyStepCost;
}

}  // namespace

PlanFault validate_plan(std::span<const SequenceStep> steps) {
    if (steps.empty()) return Message::AddKeyStepsFirst;
    if (steps.size() > kMaxPlanSteps) return Message::AtMost32Steps;

    uint64_t total_ms = 0;
    std::set<uint32_t> held;
    bool key_step_seen = false;
    for (const SequenceStep& step : steps) {
        const Result<uint64_t, Message> cost = step_cost(step, held);
        if (!cost) return cost.error();
        key_step_seen = key_step_seen || step.action != StepAction::Wait;
        total_ms += *cost;
        if (total_ms > kPlanBudgetMs) return Message::SequenceOver5Seconds;
    }
    if (!key_step_seen) return Message::AddOneKeyStep;
    if (!held.empty()) return Message::AddKeyUpForHeldKeys;
    return std::nullopt;
}

PlanFault append_plan_record(std::vector<uint8_t>& out, std::span<const SequenceStep> steps) {
    if (auto fault = validate_plan(steps)) return fault;
    put_u32(out, kPlanMagic);
    put_u32(out, uint32_t(steps.size()));
    for (const SequenceStep& step : steps) {
        put_u32(out, uint32_t(step.action));
        put_u32(out, step.key_code);
        put_u32(out, step.parameter);
    }
    return std::nullopt;
}

WordSource words_from_bytes(const std::vector<uint8_t>& bytes, std::size_t& offset) {
    return [&bytes, &offset](uint32_t& out) -> Failure {
        if (bytes.size() - offset < 4) {
            offset = bytes.size();
            return "failed to fill whole buffer";
        }
        out = get_u32(bytes.data() + offset);
        offset += 4;
        return std::nullopt;
    };
}

Result<SequencePlan> read_plan_record(const WordSource& next_word) {
    using R = Result<SequencePlan>;
    uint32_t word = 0;
    if (auto e = next_word(word)) return R::failure(*e);
    if (word != kPlanMagic) return R::failure("Invalid sequence plan");
    uint32_t count = 0;
    if (auto e = next_word(count)) return R::failure(*e);
    if (count == 0 || count > kMaxPlanSteps) return R::failure("Invalid sequence length");
    SequencePlan plan;
    plan.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        SequenceStep step;
        uint32_t action = 0;
        if (auto e = next_word(action)) return R::failure(*e);
        const auto known = step_action_from(action);
        if (!known) return R::failure("Invalid sequence action");
        step.action = *known;
        if (auto e = next_word(step.key_code)) return R::failure(*e);
        if (auto e = next_word(step.parameter)) return R::failure(*e);
        plan.push_back(step);
    }
    if (validate_plan(plan)) return R::failure("Invalid sequence plan");
    return plan;
}

std::array<uint8_t, kHostRecordSize> HostRecord::encode() const {
    std::array<uint8_t, kHostRecordSize> bytes{};
    const uint32_t words[kHostRecordWords] = {uint32_t(kind_), words_[0], words_[1], words_[2], words_[3]};
    for (std::size_t w = 0; w < kHostRecordWords; ++w)
        for (int i = 0; i < 4; ++i) bytes[w * 4 + i] = uint8_t(words[w] >> (8 * i));
    return bytes;
}

HostRecord HostRecord::decode(const uint8_t* bytes) {
    return HostRecord(HostRecordKind(get_u32(bytes)),
                      {get_u32(bytes + 4), get_u32(bytes + 8), get_u32(bytes + 12), get_u32(bytes + 16)});
}

namespace {

// Decimal digits with an optional sign; the magnitude must fit `limit`.
std::optional<uint64_t> parse_magnitude(std::string_view text, uint64_t limit) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const uint64_t digit = uint64_t(ch - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<HostArguments> parse_host_arguments(std::span<const std::string_view> after_flag) {
    if (after_flag.size() < 2) return std::nullopt;
    std::string_view parent = after_flag[0];
    if (!parent.empty() && parent.front() == '+') parent.remove_prefix(1);
    const auto parent_value = parse_magnitude(parent, std::numeric_limits<uint32_t>::max());
    if (!parent_value) return std::nullopt;

    std::string_view marker = after_flag[1];
    bool negative = false;
    if (!marker.empty() && (marker.front() == '+' || marker.front() == '-')) {
        negative = marker.front() == '-';
        marker.remove_prefix(1);
    }
    const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    const auto magnitude = parse_magnitude(marker, limit);
    if (!magnitude) return std::nullopt;
    const int64_t marker_value = negative ? int64_t(0 - *magnitude) : int64_t(*magnitude);
    return HostArguments{uint32_t(*parent_value), marker_value};
}

std::vector<ExpectedEvent> expand_expected_events(std::span<const SequenceStep> steps) {
    std::vector<ExpectedEvent> events;
    for (const SequenceStep& step : steps) {
        switch (step.action) {
        case StepAction::Tap:
            events.push_back({step.key_code, true});
            events.push_back({step.key_code, false});
            break;
        case StepAction::KeyDown: events.push_back({step.key_code, true}); break;
        case StepAction::KeyUp: events.push_back({step.key_code, false}); break;
        default: break;
        }
    }
    return events;
}

}  // namespace vn
