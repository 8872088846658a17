// Plan validation, the PlanRecord reader and the host wire's encodings.
#include <gtest/gtest.h>

#include <random>

#include "src/professional_sequence.h"
#include "tests/support/message_printers.h"
#include "tests/support/plan_bytes.h"
#include "tests/support/plan_steps.h"

namespace vn {
namespace {

constexpr uint32_t A = 0, B = 11, Shift = 56, Cmd = 55;
using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

constexpr Message kNoSteps = Message::AddKeyStepsFirst;
constexpr Message kTooMany = Message::AtMost32Steps;
constexpr Message kBadWait = Message::WaitOutOfRange;
constexpr Message kBadKey = Message::SelectValidKey;
constexpr Message kAlreadyHeld = Message::KeyAlreadyHeld;
constexpr Message kNotHeld = Message::KeyDownBeforeKeyUp;
constexpr Message kTooLong = Message::SequenceOver5Seconds;
constexpr Message kNoKeyStep = Message::AddOneKeyStep;
constexpr Message kLeftHeld = Message::AddKeyUpForHeldKeys;

TEST(ValidatePlan, RulesInTheirOrder) {
    const SequencePlan taps32(32, tap(A));
    SequencePlan taps33(33, tap(A));
    SequencePlan pairs16;
    for (int i = 0; i < 16; ++i) pairs16.insert(pairs16.end(), {down(A), up(A)});
    struct Case {
        const char* name;
        SequencePlan steps;
        PlanFault fault;  // nothing: valid
    };
    const Case cases[] = {
        {"empty", {}, kNoSteps},
        {"33 taps, judged before any step",
         [] {
             SequencePlan p(33, tap(A));
             p[0] = wait(1);
             return p;
         }(),
         kTooMany},
        {"32 taps", taps32, std::nullopt},
        {"16 down/up pairs", pairs16, std::nullopt},
        {"wait 20", {wait(20), tap(A)}, std::nullopt},
        {"wait 2000", {wait(2000), tap(A)}, std::nullopt},
        {"wait 19", {wait(19), tap(A)}, kBadWait},
        {"wait 2001", {wait(2001), tap(A)}, kBadWait},
        {"wait with a key code", {{StepAction::Wait, A + 1, 100}, tap(A)}, kBadWait},
        {"key step with a parameter", {{StepAction::Tap, A, 5}}, kBadKey},
        {"key code without a name", {tap(127)}, kBadKey},
        {"bad wait reported before a later bad key", {wait(5), tap(127)}, kBadWait},
        {"down A, down A", {down(A), down(A)}, kAlreadyHeld},
        {"down A, tap A", {down(A), tap(A)}, kAlreadyHeld},
        {"tap A, tap A", {tap(A), tap(A)}, std::nullopt},
        {"up first", {up(A)}, kNotHeld},
        {"released twice", {down(A), up(A), up(A)}, kNotHeld},
        {"released in any order", {down(A), down(B), up(A), up(B)}, std::nullopt},
        {"exactly 5000 ms", {wait(2000), wait(2000), wait(940), tap(A)}, std::nullopt},
        {"5001 ms fails at the tap", {wait(2000), wait(2000), wait(941), tap(A)}, kTooLong},
        {"over budget before a later bad key", {wait(2000), wait(2000), wait(2000), tap(127)}, kTooLong},
        {"waits only", {wait(100), wait(100)}, kNoKeyStep},
        {"key left held", {down(Shift), tap(A)}, kLeftHeld},
        {"modifier chord", {down(Cmd), down(Shift), tap(A), up(Shift), up(Cmd)}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validate_plan(c.steps), c.fault) << c.name;
    }
}

std::vector<uint8_t> record_of(uint32_t magic, uint32_t count, const std::vector<SequenceStep>& steps) {
    return test_support::plan_bytes(magic, count, steps);
}

TEST(PlanRecord, WritesTheDocumentedBytesAndReadsThemBack) {
    const SequencePlan plan{tap(A), wait(100), down(Shift), up(Shift)};
    std::vector<uint8_t> bytes;
    ASSERT_FALSE(append_plan_record(bytes, plan));
    ASSERT_EQ(bytes.size(), 8u + 12 * plan.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VSP1");
    EXPECT_EQ(bytes[4], 4);
    // Each step opens with its action's number: tap 0, wait 3, key down 1, key up 2.
    EXPECT_EQ((std::array{bytes[8], bytes[20], bytes[32], bytes[44]}), (std::array<uint8_t, 4>{0, 3, 1, 2}));
    EXPECT_EQ(bytes, record_of(kPlanMagic, 4, plan));
    std::size_t offset = 0;
    auto read = read_plan_record(words_from_bytes(bytes, offset));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, plan);
    EXPECT_EQ(offset, bytes.size());

    std::vector<uint8_t> untouched;
    EXPECT_EQ(append_plan_record(untouched, {}), kNoSteps);
    EXPECT_TRUE(untouched.empty());
}

TEST(PlanRecord, ReaderRefusals) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    auto cut = [](std::vector<uint8_t> v, std::size_t n) {
        v.resize(n);
        return v;
    };
    const Case cases[] = {
        {"wrong magic", record_of(magic_word("VSH1"), 1, {tap(A)}), "Invalid sequence plan"},
        {"count 0", record_of(kPlanMagic, 0, {}), "Invalid sequence length"},
        {"count 33", record_of(kPlanMagic, 33, SequencePlan(33, tap(A))), "Invalid sequence length"},
        {"action 4 in a well-formed record", record_of(kPlanMagic, 2, {tap(A), {StepAction(4), A, 0}}),
         "Invalid sequence action"},
        {"action 4 refused before its other fields", cut(record_of(kPlanMagic, 1, {{StepAction(4), A, 0}}), 12),
         "Invalid sequence action"},
        {"cut inside a step", cut(record_of(kPlanMagic, 1, {tap(A)}), 14), "failed to fill whole buffer"},
        {"count promises more steps", record_of(kPlanMagic, 2, {tap(A)}), "failed to fill whole buffer"},
        {"decodes but breaks a rule", record_of(kPlanMagic, 1, {up(A)}), "Invalid sequence plan"},
        {"empty", {}, "failed to fill whole buffer"},
    };
    for (const Case& c : cases) {
        std::size_t offset = 0;
        auto read = read_plan_record(words_from_bytes(c.bytes, offset));
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error(), c.error) << c.name;
    }
}

TEST(PlanRecord, ArbitraryBytesNeverCrashTheReader) {
    std::mt19937 rng(7);
    std::vector<uint8_t> valid;
    ASSERT_FALSE(append_plan_record(valid, SequencePlan{down(Cmd), tap(A), wait(50), up(Cmd)}));
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes = valid;
        if (round % 2 == 0) {
            bytes.resize(rng() % 64);
            for (auto& b : bytes) b = uint8_t(rng());
            if (bytes.size() >= 8 && round % 4 == 0) {  // often get past the header
                std::copy_n(valid.begin(), 4, bytes.begin());
                bytes[4] = uint8_t(1 + rng() % 4);
                bytes[5] = bytes[6] = bytes[7] = 0;
            }
        } else {
            for (int flips = 1 + int(rng() % 4); flips > 0; --flips) bytes[rng() % bytes.size()] = uint8_t(rng());
            bytes.resize(rng() % (bytes.size() + 1));
        }
        std::size_t offset = 0;
        auto read = read_plan_record(words_from_bytes(bytes, offset));
        if (read) {
            EXPECT_FALSE(validate_plan(*read));
            std::vector<uint8_t> again;
            EXPECT_FALSE(append_plan_record(again, *read));
            EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
        } else {
            EXPECT_FALSE(read.error().empty());
        }
        EXPECT_LE(offset, bytes.size());
    }
}

TEST(HostWire, RecordBytesAreFiveLittleEndianWords) {
    const HostRecord record = HostRecord::key_posted({0x38, 0x3, 0x01020304, 0xFFFFFFFF});
    const auto bytes = record.encode();
    const uint8_t expected[20] = {2, 0, 0, 0, 0x38, 0, 0, 0, 3, 0, 0, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
    EXPECT_EQ(HostRecord::decode(bytes.data()), record);
    EXPECT_EQ(kHostMagic, get_u32(reinterpret_cast<const uint8_t*>("VST1")));
}

TEST(HostWire, CommandLineNumbers) {
    struct Case {
        std::vector<std::string_view> args;
        bool ok;
        uint32_t parent;
        int64_t marker;
    };
    const Case cases[] = {
        {{"123", "-1"}, true, 123, -1},
        {{"+123", "+5"}, true, 123, 5},
        {{"4294967295", "9223372036854775807"}, true, 4294967295u, INT64_MAX},
        {{"1", "-9223372036854775808"}, true, 1, INT64_MIN},
        {{"1", "0", "ignored"}, true, 1, 0},
        {{"1"}, false, 0, 0},
        {{}, false, 0, 0},
        {{"4294967296", "1"}, false, 0, 0},
        {{"-1", "1"}, false, 0, 0},
        {{" 1", "1"}, false, 0, 0},
        {{"1", "-"}, false, 0, 0},
        {{"1", "+"}, false, 0, 0},
        {{"1", ""}, false, 0, 0},
        {{"", "1"}, false, 0, 0},
        {{"+", "1"}, false, 0, 0},
        {{"1", "9223372036854775808"}, false, 0, 0},
        {{"1", "12x"}, false, 0, 0},
        {{"1", "--1"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto got = parse_host_arguments(c.args);
        ASSERT_EQ(got.has_value(), c.ok) << testing::PrintToString(c.args);
        if (got) {
            EXPECT_EQ(got->parent, c.parent);
            EXPECT_EQ(got->marker, c.marker);
        }
    }
}

TEST(HostWire, ExpectedEventsOfAPlan) {
    const SequencePlan plan{tap(A), wait(30), down(Shift), up(Shift)};
    const std::vector<ExpectedEvent> expected{{A, true}, {A, false}, {Shift, true}, {Shift, false}};
    EXPECT_EQ(expand_expected_events(plan), expected);
}

}  // namespace
}  // namespace vn
