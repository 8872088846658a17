#include "src/macos/sequence_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "base/child_process.h"
#include "base/fd_io.h"
#include "base/key_classes.h"
#include "platform/macos.h"
#include "platform/process.h"
#include "src/macos/accessibility.h"
#include "src/macos/sequence_host.h"

namespace vn {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

Clock::time_point now(const SteadyClockSource& clock) { return clock ? clock() : Clock::now(); }

constexpr std::size_t kMaxRecordsAfterReady = 98;
constexpr std::chrono::milliseconds kReaderStartReap{2000};

// Reader thread: the magic, Ready, then at most 98 records ending with End.
void read_host_records(UniqueFd input, Channel<HostEvent>::Sender events) {
    const int fd = input.get();
    auto forward_failure = [&] { events.send({true, {}}); };
    uint8_t bytes[kHostRecordSize];
    // NOLINTNEXTLINE(bugprone-branch-clone): a bad opening and a first record other than Ready fail alike
    if (read_exact(fd, bytes, 4) || get_u32(bytes) != kHostMagic || read_exact(fd, bytes, kHostRecordSize)) {
        forward_failure();
    } else if (HostRecord ready = HostRecord::decode(bytes); ready.kind() != HostRecordKind::Ready) {
        forward_failure();
    } else if (events.send({false, ready})) {
        for (std::size_t count = 1;; ++count) {
            if (read_exact(fd, bytes, kHostRecordSize)) {
                forward_failure();
                break;
            }
            const HostRecord record = HostRecord::decode(bytes);
            const bool known = record.kind() == HostRecordKind::KeyPosted || record.kind() == HostRecordKind::End ||
                               record.kind() == HostRecordKind::StepFinished;
            if (!known || (count == kMaxRecordsAfterReady && record.kind() != HostRecordKind::End)) {
                forward_failure();
                break;
            }
            if (!events.send({false, record}) || record.kind() == HostRecordKind::End) break;
        }
    }
}

}  // namespace

Result<std::unique_ptr<HostProcess>, Message> start_host(const std::string& executable, int64_t marker) {
    using R = Result<std::unique_ptr<HostProcess>, Message>;
    const std::string path = executable.empty() ? platform::own_executable_path() : executable;
    if (path.empty()) return R::failure(Message::CannotStartTester);

    auto child = spawn_piped_child(path, {kHostFlag, std::to_string(::getpid()), std::to_string(marker)});
    if (!child) return R::failure(Message::CannotStartTester);

    auto host = std::make_unique<HostProcess>();
    host->pid = child->pid;
    host->stdin_fd = std::move(child->input);
    auto [sender, receiver] = Channel<HostEvent>::make();
    host->events = std::move(receiver);
    try {
        host->reader = std::thread(read_host_records, std::move(child->output), std::move(sender));
    } catch (const std::system_error&) {
        reap_host_process(*host, kReaderStartReap);
        return R::failure(Message::CannotStartTester);
    }
    return host;
}

void reap_host_process(HostProcess& host, std::chrono::milliseconds wait, const SteadyClockSource& clock) {
    host.close_stdin();
    bool exited = host.pid <= 0;  // already reaped: never wait on a reused id
    const auto deadline = now(clock) + wait;
    while (!exited) {
        int status = 0;
        const pid_t rc = ::waitpid(host.pid, &status, WNOHANG);
        // A failed wait (ECHILD above all) means there is no child of ours left
        // under that id; signalling it could hit an unrelated process.
        if (rc == host.pid || rc < 0) {
            exited = true;
            break;
        }
        if (now(clock) >= deadline) break;
        std::this_thread::sleep_for(5ms);
    }
    if (!exited) {
        int status = 0;
        if (::waitpid(host.pid, &status, WNOHANG) == 0) {
            ::kill(host.pid, SIGKILL);
            while (::waitpid(host.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    host.pid = -1;
    if (host.reader.joinable()) host.reader.join();
    host.events = {};
}

HostProcess::~HostProcess() {
    if (reader.joinable()) reap_host_process(*this, kReaderStartReap);
}

// --- the response observer ---------------------------------------------------

bool ResponseObserver::open(int64_t marker) {
    native_ = vn_sequence_observer(marker);
    stopped_ = native_ == nullptr;
    return native_ != nullptr;
}

uint32_t ResponseObserver::arm() {
    origin_ = vn_sequence_clock();
    vn_sequence_activate(native_);
    return vn_sequence_clock();
}

void ResponseObserver::stop() {
    if (!stopped_) vn_sequence_observer_stop(native_);
    stopped_ = true;
}

ResponseObserver::~ResponseObserver() {
    stop();
    if (native_) vn_sequence_observer_free(native_);
}

void ResponseObserver::drain(const std::function<void(const ReceiverRecord&)>& take) {
    if (!native_) return;
    if (!stopped_) vn_sequence_pump(native_);
    auto record = std::make_unique<ReceiverRecord>();
    while (vn_sequence_take(native_, record.get())) take(*record);
}

bool ResponseObserver::incomplete() const { return native_ && vn_sequence_incomplete(native_); }

// --- releases after the host -------------------------------------------------

void post_key_releases(std::vector<uint32_t>& held, int64_t marker,
                       const std::function<void(uint32_t, uint32_t, uint32_t)>& posted) {
    if (held.empty() || !accessibility_trusted()) return;
    CGEventSourceRef source = vn_sequence_source();
    if (!source) return;
    const uint64_t base_flags = vn_sequence_flags() & kCGEventFlagMaskAlphaShift;
    std::vector<uint32_t> order(held.rbegin(), held.rend());
    std::stable_partition(order.begin(), order.end(), [](uint32_t key) { return !keys::is_modifier_key(key); });
    for (const uint32_t key : order) {
        CGEventRef up = vn_sequence_event(source, key, 0);
        if (!up) break;
        std::erase(held, key);
        uint64_t flags = base_flags | key_class_flags(key);
        for (const uint32_t still : held) flags |= modifier_flag_bits(still);
        const uint32_t before = vn_sequence_clock();
        vn_sequence_post(up, flags, marker, key, 0);
        const uint32_t after = vn_sequence_clock();
        vn_sequence_release(up);
        posted(key, before, after);
    }
    vn_sequence_release(source);
}

}  // namespace vn
