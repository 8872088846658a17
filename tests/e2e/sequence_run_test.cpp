// The application's side of a sequence run: the host it starts and the
// records its reader forwards, the end of the host on a clock the test drives,
// and the key releases this process posts once the host is gone, as the
// simulated world receives them. The hosts here are small scripts, so each
// case says exactly what the host writes and how it ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/key_classes.h"
#include "src/macos/sequence_run.h"
#include "standin/CoreGraphics.h"
#include "standin/world.h"
#include "tests/support/temp_world.h"
#include "tests/support/wait_until.h"

namespace vn {

// A failing comparison shows a record's kind and words.
void PrintTo(const HostRecord& record, std::ostream* out) {
    const PostedKey words = record.posted_key();
    *out << "kind " << uint32_t(record.kind()) << " {" << words.key_code << ", " << words.state << ", "
         << words.clock_before << ", " << words.clock_after << "}";
}

namespace {

using namespace std::chrono_literals;
using test_support::kHangCeiling;
using test_support::wait_until;

constexpr int64_t kMarker = 0x5EED;
constexpr uint32_t kA = 0, kK = 40;

// The host's output: the opening magic, then the records.
std::string output_of(const std::vector<HostRecord>& records, const std::string& magic = "VST1") {
    std::string bytes = magic;
    for (const HostRecord& record : records) {
        const auto encoded = record.encode();
        bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    }
    return bytes;
}

// What the reader forwarded until it let go of its channel (nothing: the
// failure that ends it); `closed` false when it still held on.
std::vector<std::optional<HostRecord>> forwarded(HostProcess& host, bool& closed) {
    std::vector<std::optional<HostRecord>> seen;
    HostEvent event;
    Channel<HostEvent>::RecvStatus status;
    while ((status = host.events.recv_timeout(kHangCeiling, event)) == Channel<HostEvent>::RecvStatus::Value)
        seen.push_back(event.failure ? std::nullopt : std::optional(event.record));
    closed = status == Channel<HostEvent>::RecvStatus::Closed;
    return seen;
}

// The process has ended and has been reaped.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// reap_host_process on a thread of its own, on a clock that stands still until
// the test moves it, counting the clock's reads.
class Reaper {
public:
    Reaper(HostProcess& host, std::chrono::milliseconds wait)
        : pid_(host.pid), thread_([this, &host, wait] {
              reap_host_process(host, wait, [this] {
                  ++reads_;
                  return start_ + std::chrono::milliseconds(ahead_.load());
              });
              done_ = true;
          }) {}
    // A reaper still waiting is let go by the clock, or else by its host's end.
    ~Reaper() {
        move(24h);
        if (!wait_until([this] { return done(); })) ::kill(pid_, SIGKILL);
        thread_.join();
    }
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    void move(std::chrono::milliseconds by) { ahead_ += by.count(); }
    // Waits until the reaper has read its clock `count` more times; false
    // when it ended first.
    bool reads_clock(int count) {
        const int from = reads_;
        return wait_until([&] { return done_ || reads_ >= from + count; }) && !done_;
    }
    bool done() const { return done_; }

private:
    const pid_t pid_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<int64_t> ahead_{0};
    std::atomic<int> reads_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;  // last: it starts once the rest exists
};

class SequenceRun : public testing::Test {
protected:
    // As in every mode of the program: a closed pipe is an error, not a signal.
    void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }

    // Writes a host script named `name` that notes its arguments, writes what
    // output() holds at its start and ends its output there, then runs `then`;
    // returns its path.
    std::string host(const std::string& name, const std::string& then) {
        std::string path = file(name);
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << file("arguments") << "'\ncat '"
                            << file("output") << "'\nexec > /dev/null\n"
                            << then << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        output({});
        return path;
    }
    // Ends once its input closes (and so also with this process), leaving a
    // note that it ended by itself.
    std::string well_behaved_host() { return host("host", "cat > /dev/null\n: > '" + file("ended") + "'"); }
    void output(const std::string& bytes) { std::ofstream(file("output"), std::ios::binary) << bytes; }
    std::string file(const std::string& name) const { return world_.root() + "/" + name; }
    bool ended_by_itself() const { return std::filesystem::exists(file("ended")); }

    test_support::TempWorld world_;
};

// The host is this run's (its flag, this process, the marker), and its reader
// forwards Ready and what follows it up to End, the 98 records after Ready at
// most, and stops at the first record or end of output it does not believe.
TEST_F(SequenceRun, TheReaderForwardsTheHostsRecordsWithinTheirLimits) {
    const std::string executable = well_behaved_host();
    const HostRecord ready = HostRecord::ready();
    const HostRecord key = HostRecord::key_posted({kK, kPostedDown, 5, 6});
    const HostRecord step = HostRecord::step_finished(0);
    const HostRecord end = HostRecord::end(HostStatus::Completed);
    const std::vector<HostRecord> keys97(97, key);
    const std::nullopt_t failure = std::nullopt;

    std::vector<HostRecord> fullRun{ready};
    fullRun.insert(fullRun.end(), keys97.begin(), keys97.end());
    fullRun.push_back(end);
    std::vector<HostRecord> overRun{ready};
    overRun.insert(overRun.end(), keys97.begin(), keys97.end());
    overRun.push_back(key);
    overRun.push_back(end);
    std::vector<std::optional<HostRecord>> fullRunSeen(fullRun.begin(), fullRun.end());
    std::vector<std::optional<HostRecord>> overRunSeen(overRun.begin(), overRun.end() - 2);
    overRunSeen.push_back(failure);

    const struct {
        const char* name;
        std::string output;
        std::vector<std::optional<HostRecord>> seen;
    } cases[] = {
        {"up to End, nothing after it", output_of({ready, key, step, end, key}), {ready, key, step, end}},
        {"a first record other than Ready", output_of({key, ready, end}), {failure}},
        {"output that ends before End", output_of({ready, key}), {ready, key, failure}},
        {"97 records and End fill the limit", output_of(fullRun), fullRunSeen},
        {"a 98th record that is not End", output_of(overRun), overRunSeen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        output(c.output);
        auto started = start_host(executable, kMarker);
        ASSERT_TRUE(started.ok());
        HostProcess& started_host = **started;
        bool closed = false;
        EXPECT_EQ(forwarded(started_host, closed), c.seen);
        EXPECT_TRUE(closed);
        reap_host_process(started_host, kHangCeiling);
    }

    std::ifstream noted(file("arguments"));
    std::vector<std::string> arguments;
    for (std::string line; std::getline(noted, line);) arguments.push_back(line);
    EXPECT_EQ(arguments, (std::vector<std::string>{kHostFlag, std::to_string(::getpid()), std::to_string(kMarker)}));
}

// A host that ignores its closed input is waited for on the run's clock, read
// again and again while it stands still, and killed only once the wait has run
// out on it; then the reader is joined.
TEST_F(SequenceRun, AHostThatDoesNotEndIsKilledWhenTheWaitRunsOutOnTheClock) {
    // Dies with this process should the test end first.
    auto started = start_host(host("stuck", "exec setpriv --pdeathsig KILL sleep 1000000"), kMarker);
    ASSERT_TRUE(started.ok());
    HostProcess& stuck = **started;
    const pid_t pid = stuck.pid;
    {
        Reaper reaper(stuck, 1h);
        ASSERT_TRUE(reaper.reads_clock(20));
        reaper.move(59min);
        ASSERT_TRUE(reaper.reads_clock(20));
        EXPECT_EQ(::kill(pid, 0), 0) << "killed before the wait ran out";

        reaper.move(1min);
        EXPECT_TRUE(wait_until([&] { return reaper.done(); }));
    }
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(stuck.pid, -1);
    EXPECT_FALSE(stuck.reader.joinable());
}

// A host that ends when its input closes is waited for however long the clock
// stands still (its input is closed for it), and is never killed; nor is a
// host that something else already reaped waited for. A handle dropped without
// a reap reaps its host too.
TEST_F(SequenceRun, AHostThatEndsIsWaitedForAndNeverKilled) {
    const std::string executable = well_behaved_host();
    const std::function<void(HostProcess&)> ends[] = {
        [](HostProcess& host) {
            Reaper reaper(host, 1h);
            EXPECT_TRUE(wait_until([&] { return reaper.done(); }));
        },
        [](HostProcess& host) {
            host.close_stdin();
            int status = 0;
            ASSERT_EQ(::waitpid(host.pid, &status, 0), host.pid);
            Reaper reaper(host, 1h);
            EXPECT_TRUE(wait_until([&] { return reaper.done(); })) << "waited for a child that is no longer ours";
        },
        [](HostProcess&) {},  // the handle's end reaps it
    };
    for (const auto& end : ends) {
        std::filesystem::remove(file("ended"));
        auto started = start_host(executable, kMarker);
        ASSERT_TRUE(started.ok());
        const pid_t pid = (*started)->pid;
        end(**started);
        started->reset();
        EXPECT_TRUE(gone(pid));
        EXPECT_TRUE(ended_by_itself());
    }
}

// One key event as the world's taps received it.
using Received = std::tuple<int64_t, std::string, uint64_t, int64_t>;  // key, direction, flags, marker

class KeyReleases : public SequenceRun {
protected:
    void SetUp() override {
        SequenceRun::SetUp();
        world::ProgramSetup counter;
        counter.name = "Counter";
        counter.taps.push_back(*world::parseTapRule("listen,at=hid,mask=7168"));  // down, up, flags changed
        counting_ = world::startProgram(counter);
    }
    std::vector<Received> received() const {
        std::vector<Received> events;
        for (const auto& t : world::taps())
            if (t.owner == counting_)
                for (const auto& d : world::deliveries(t.id))
                    events.emplace_back(d.keyCode, world::deliveryDirection(d), d.flags, d.marker);
        return events;
    }

private:
    pid_t counting_ = 0;
};

// The keys go up as a person lets go: the other keys last pressed first, the
// modifiers after them; each release carries the run's marker, the flags of
// the modifiers still held and Caps Lock as the keyboard has it, never a
// modifier held on the keyboard that the run did not press.
TEST_F(KeyReleases, GoUpAsAPersonLetsGo) {
    world::holdKey(keys::kVK_CapsLock);
    world::holdKey(keys::kVK_Option);
    std::vector<uint32_t> held{keys::kVK_Control, kK, keys::kVK_Shift, kA};
    std::vector<uint32_t> posted;
    post_key_releases(held, kMarker, [&](uint32_t key, uint32_t before, uint32_t after) {
        posted.push_back(key);
        EXPECT_LE(before, after);
    });
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(posted, (std::vector<uint32_t>{kA, kK, keys::kVK_Shift, keys::kVK_Control}));

    constexpr uint64_t kCaps = kCGEventFlagMaskAlphaShift;
    // Each with the device bit of the left key.
    constexpr uint64_t kControl = kCGEventFlagMaskControl | 0x1, kShift = kCGEventFlagMaskShift | 0x2;
    EXPECT_EQ(received(), (std::vector<Received>{
                              {kA, "up", kCaps | kControl | kShift, kMarker},
                              {kK, "up", kCaps | kControl | kShift, kMarker},
                              {keys::kVK_Shift, "up", kCaps | kControl, kMarker},
                              {keys::kVK_Control, "up", kCaps, kMarker},
                          }));
}

// Without the permission, or when the system gives no event source or no
// event, nothing is posted and every key stays held, for the caller to report.
TEST_F(KeyReleases, KeysThatCannotBePostedStayHeld) {
    const struct {
        const char* name;
        std::function<void()> refuse;
    } cases[] = {
        {"no Accessibility permission", [] { world::setTrusted(false); }},
        {"no event source", [] { world::setFault(world::Call::CGEventSourceCreate); }},
        {"no key event", [] { world::setFault(world::Call::CGEventCreateKeyboardEvent); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.refuse();
        std::vector<uint32_t> held{keys::kVK_Shift, kK};
        int posted = 0;
        post_key_releases(held, kMarker, [&](uint32_t, uint32_t, uint32_t) { ++posted; });
        world::setTrusted(true);
        world::clearFaults();
        EXPECT_EQ(held, (std::vector<uint32_t>{keys::kVK_Shift, kK}));
        EXPECT_EQ(posted, 0);
        EXPECT_TRUE(received().empty());
    }
}

}  // namespace
}  // namespace vn
