// The sequence host as a process through its pipes, against a fresh world.
#include <gtest/gtest.h>

#include <random>

#include "standin/CoreFoundation.h"
#include "standin/CoreGraphics.h"
#include "standin/world.h"
#include "tests/support/key_events.h"
#include "tests/support/plan_bytes.h"
#include "tests/support/plan_steps.h"
#include "tests/support/sequence_host.h"

namespace vn {
namespace {

using test_support::ChildProcess;
using test_support::HostProcess;
using test_support::Launch;
using test_support::Stream;
using namespace std::chrono_literals;

using test_support::down;
using test_support::tap;
using test_support::up;
using test_support::wait;

// The wire's numbers written out, so that a golden stream pins them whatever
// the enums say: record kinds, then End statuses.
constexpr uint32_t Ready = 1, KeyPosted = 2, End = 3, StepFinished = 5;
constexpr uint32_t Completed = 0, Stopped = 1, KeysHeld = 3, NoAccessibility = 5, AccessibilityLost = 6;

// What a golden stream compares: the kind and what the record names (not its clock readings).
struct Rec {
    uint32_t kind, a, b;
    bool operator==(const Rec&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Rec& r) {
        return os << "{" << r.kind << "," << r.a << "," << r.b << "}";
    }
};
// The record as a golden stream tells it: a posted key by its code and state
// bits, a finished step by its index, an end by its status.
Rec rec_of(const HostRecord& r) {
    const auto kind = uint32_t(r.kind());
    switch (r.kind()) {
    case HostRecordKind::KeyPosted: return {kind, r.posted_key().key_code, r.posted_key().state};
    case HostRecordKind::StepFinished: return {kind, r.finished_step(), 0};
    case HostRecordKind::End: return {kind, r.end_status(), 0};
    default: return {kind, 0, 0};
    }
}
std::vector<Rec> golden(const std::vector<HostRecord>& records) {
    std::vector<Rec> out;
    for (const auto& r : records) out.push_back(rec_of(r));
    return out;
}

class SequenceHost : public testing::Test {
protected:
    test_support::TempWorld world_;
};

// Everything the host writes after its magic, until it exits.
struct Outcome {
    std::vector<Rec> records;
    int exit_status;
};
Outcome finish(HostProcess& host, std::vector<HostRecord> seen) {
    for (const auto& r : test_support::records_of(host.rest_of_stdout())) seen.push_back(r);
    return {golden(seen), host.wait_exit()};
}

TEST_F(SequenceHost, GoldenStreams) {
    enum class Drive { StartByte, CloseAfterReady, WrongStartByte, CloseAfterFirstKey, CloseAfterTwoSteps };
    struct Case {
        const char* name;
        SequencePlan plan;
        Drive drive;
        std::vector<Rec> expected;
        // What the host may also do when the close comes late (the tap holds
        // its key only 30 ms, too short to be sure of on a busy machine).
        std::vector<Rec> late = {};
    };
    const Case cases[] = {
        {"tap A, wait 100 ms",
         {tap(0), wait(100)},
         Drive::StartByte,
         {{Ready, 0, 0},
          {KeyPosted, 0, 1},
          {KeyPosted, 0, 0},
          {StepFinished, 0, 0},
          {StepFinished, 1, 0},
          {End, 0, 0}}},
        {"input closed after Ready", {tap(0)}, Drive::CloseAfterReady, {{Ready, 0, 0}, {End, Stopped, 0}}},
        {"start byte 0x02", {tap(0)}, Drive::WrongStartByte, {{Ready, 0, 0}, {End, Stopped, 0}}},
        {"input closed during a tap's hold",
         {tap(0), wait(2000)},
         Drive::CloseAfterFirstKey,
         {{Ready, 0, 0}, {KeyPosted, 0, 1}, {KeyPosted, 0, 2}, {End, Stopped, 0}},
         {{Ready, 0, 0}, {KeyPosted, 0, 1}, {KeyPosted, 0, 0}, {StepFinished, 0, 0}, {End, Stopped, 0}}},
        {"keys 55 and 56 held at cancel",
         {down(55), down(56), wait(2000), up(56), up(55)},
         Drive::CloseAfterTwoSteps,
         {{Ready, 0, 0},
          {KeyPosted, 55, 1},
          {StepFinished, 0, 0},
          {KeyPosted, 56, 1},
          {StepFinished, 1, 0},
          {KeyPosted, 56, 2},
          {KeyPosted, 55, 2},
          {End, Stopped, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostProcess host = HostProcess::standard();
        host.send_plan(c.plan);
        ASSERT_TRUE(host.read_magic());
        std::vector<HostRecord> seen{*host.read_record()};
        switch (c.drive) {
        case Drive::StartByte: host.send({kStartByte}); break;
        case Drive::CloseAfterReady: host.close_stdin(); break;
        case Drive::WrongStartByte: host.send({0x02}); break;
        case Drive::CloseAfterFirstKey:
        case Drive::CloseAfterTwoSteps: {
            host.send({kStartByte});
            const std::size_t wanted = c.drive == Drive::CloseAfterFirstKey ? 1 : 4;
            while (seen.size() < 1 + wanted) seen.push_back(*host.read_record());
            host.close_stdin();
            break;
        }
        }
        const Outcome outcome = finish(host, seen);
        if (c.late.empty() || outcome.records != c.late) {
            EXPECT_EQ(outcome.records, c.expected);
        }
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_TRUE(host.all_of_stderr().empty());
    }
}

TEST_F(SequenceHost, FailuresBeforeTheHandshakeWriteNothing) {
    const std::string me = std::to_string(getpid());
    using test_support::plan_bytes;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::optional<std::vector<uint8_t>> input;
        bool ends_before_reading = false;  // the plan is sent only after the host ended
    };
    const std::vector<uint8_t> good = plan_bytes(kPlanMagic, 1, {tap(0)});
    const Case cases[] = {
        {"no parent id or marker", {kHostFlag}, good, true},
        {"no marker", {kHostFlag, me}, good, true},
        {"marker '-'", {kHostFlag, me, "-"}, good, true},
        {"empty marker", {kHostFlag, me, ""}, good, true},
        {"not our parent", {kHostFlag, "1", "5"}, good, true},
        {"wrong magic", {kHostFlag, me, "5"}, plan_bytes(magic_word("VSP2"), 1, {tap(0)})},
        {"count 0", {kHostFlag, me, "5"}, plan_bytes(kPlanMagic, 0, {})},
        {"count 33", {kHostFlag, me, "5"}, plan_bytes(kPlanMagic, 33, SequencePlan(33, tap(0)))},
        {"plan breaks a rule", {kHostFlag, me, "5"}, plan_bytes(kPlanMagic, 1, {up(0)})},
        {"plan cut short", {kHostFlag, me, "5"}, std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"no plan at all", {kHostFlag, me, "5"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostProcess host(c.args);
        // A host that ended before the plan came leaves a pipe without a reader.
        const int early_exit = c.ends_before_reading ? host.wait_exit() : 1;
        if (c.input) host.send(*c.input);
        host.close_stdin();
        EXPECT_TRUE(host.rest_of_stdout().empty());
        EXPECT_TRUE(host.all_of_stderr().empty());
        EXPECT_EQ(c.ends_before_reading ? early_exit : host.wait_exit(), 1);
    }
    // A marker with a sign is fine.
    for (const char* marker : {"-1", "+5"}) {
        HostProcess host({kHostFlag, "+" + me, marker});
        host.send(good);
        EXPECT_TRUE(host.read_magic()) << marker;
    }
}

TEST_F(SequenceHost, PostedFlags) {
    struct Case {
        const char* name;
        SequencePlan plan;
        std::vector<uint64_t> flags;  // of every posted event, in order
    };
    const Case cases[] = {
        {"Caps Lock persists", {tap(57), tap(0)}, {0x10000, 0x10000, 0x10000, 0x10000}},
        {"held Shift", {down(56), tap(0), up(56)}, {0x20002, 0x20002, 0x20002, 0}},
        {"right Control under Control", {down(59), tap(62), up(59)}, {0x40001, 0x42001, 0x40001, 0}},
        {"key classes",
         {tap(123), tap(122), tap(87), tap(114), tap(0)},
         {0xA00000, 0xA00000, 0x800000, 0x800000, 0x200000, 0x200000, 0x400000, 0x400000, 0, 0}},
    };
    int64_t marker = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::KeyEventRecorder posted;
        HostProcess host = HostProcess::standard(++marker);
        host.send_plan(c.plan);
        ASSERT_TRUE(host.read_magic());
        host.send({kStartByte});
        EXPECT_EQ(host.wait_exit(), 0);
        test_support::wait_for("the posted events", [&] { return posted.events(marker).size() >= c.flags.size(); });
        std::vector<uint64_t> flags;
        for (const auto& e : posted.events(marker)) flags.push_back(e.flags);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(SequenceHost, StatusesFromTheWorld) {
    struct Case {
        const char* name;
        std::function<void()> before_start;
        uint32_t status;
        std::size_t key_records;
    };
    const Case cases[] = {
        {"Shift held at start", [] { world::holdKey(56); }, KeysHeld, 0},
        {"a plan key held at start", [] { world::holdKey(0); }, KeysHeld, 0},
        {"Caps Lock held does not stop the run", [] { world::holdKey(57); }, Completed, 2},
        {"not trusted", [] { world::setTrusted(false); }, NoAccessibility, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world::reset();
        HostProcess host = HostProcess::standard();
        host.send_plan({tap(0)});
        ASSERT_TRUE(host.read_magic());
        c.before_start();
        host.send({kStartByte});
        auto records = test_support::records_of(host.rest_of_stdout());
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(uint32_t(records.back().kind()), End);
        EXPECT_EQ(records.back().end_status(), c.status);
        EXPECT_EQ(
            std::count_if(records.begin(), records.end(), [](auto& r) { return uint32_t(r.kind()) == KeyPosted; }),
            std::ptrdiff_t(c.key_records));
        EXPECT_EQ(host.wait_exit(), 0);
    }
}

TEST_F(SequenceHost, AccessibilityLostAfterAKeyWasPosted) {
    HostProcess host = HostProcess::standard();
    host.send_plan({tap(0), wait(300), tap(11)});
    ASSERT_TRUE(host.read_magic());
    ASSERT_EQ(uint32_t(host.read_record()->kind()), Ready);
    host.send({kStartByte});
    ASSERT_EQ(uint32_t(host.read_record()->kind()), KeyPosted);
    world::setTrusted(false);
    auto records = test_support::records_of(host.rest_of_stdout());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(golden({records.back()}), (std::vector<Rec>{{End, AccessibilityLost, 0}}));
    EXPECT_EQ(host.wait_exit(), 0);
}

TEST_F(SequenceHost, ParentGoneEndsALongWait) {
    // A go-between starts the host as its own child and then dies; this process
    // keeps the host's pipes, so only the parent check can end the wait. The
    // go-between is a shell: the host is its background job, which would read
    // /dev/null unless handed the shell's input (through descriptor 3).
    ChildProcess middle(
        Launch{.argv = {"/bin/sh", "-c", "exec 3<&0; \"$0\" \"$1\" $$ 7 <&3 3<&- & wait", VORNACLE_BIN, kHostFlag},
               .input = Stream::Pipe,
               .output = Stream::Pipe});
    std::vector<uint8_t> plan;
    ASSERT_FALSE(append_plan_record(plan, SequencePlan{down(56), wait(2000), up(56)}));
    plan.push_back(kStartByte);
    ASSERT_TRUE(middle.write(plan.data(), plan.size()));
    ASSERT_TRUE(middle.read_bytes(4 + 3 * kHostRecordSize));  // magic, Ready, Shift down, step 0
    middle.signal(SIGKILL);
    middle.wait();
    // Stopped, with Shift released at the end of the run rather than by its
    // step: the 2 s wait ended early.
    const auto rest = test_support::records_of(middle.read_bytes(2 * kHostRecordSize).value_or(""));
    EXPECT_EQ(golden(rest), (std::vector<Rec>{{KeyPosted, 56, 2}, {End, Stopped, 0}}));
}

TEST_F(SequenceHost, ArbitraryInputEndsCleanly) {
    std::mt19937 rng(5);
    std::vector<uint8_t> valid;
    ASSERT_FALSE(append_plan_record(valid, SequencePlan{tap(0)}));
    for (int round = 0; round < 24; ++round) {
        std::vector<uint8_t> input = valid;
        if (round % 2) {
            input.resize(rng() % 48);
            for (auto& b : input) b = uint8_t(rng());
        } else {
            input[4 + rng() % (input.size() - 4)] = uint8_t(rng());
            input.push_back(uint8_t(rng() % 3));  // a start byte, or not
        }
        HostProcess host = HostProcess::standard();
        host.send(input);
        host.close_stdin();
        const auto out = host.rest_of_stdout();
        const int status = host.wait_exit();
        ASSERT_TRUE(status == 0 || status == 1) << "round " << round << " status " << status;
        if (status == 1) {
            EXPECT_TRUE(out.empty());
        } else {
            EXPECT_EQ(uint32_t(test_support::records_of(out).back().kind()), End);
        }
        EXPECT_TRUE(host.all_of_stderr().empty());
    }
}

}  // namespace
}  // namespace vn
