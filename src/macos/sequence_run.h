#pragma once
// The macOS calls of a sequence test on the application's side: the host child
// process with the thread that reads its records, the native observer of the
// programs' responses, the event clock, and the key releases this process
// posts once the host is gone. The runner (src/sequence_runner.h) judges what
// they report.
#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "base/unique_fd.h"
#include "native/vornacle_native.h"
#include "src/professional_sequence.h"

namespace vn {

// The clock every wait of a run is measured on; empty: the steady clock.
using SteadyClockSource = std::function<std::chrono::steady_clock::time_point()>;

// One record of the host, or the end of its output that no record explains.
struct HostEvent {
    bool failure = false;
    HostRecord record;
};

// The running host: its input, and the records its reader thread forwards (the
// magic and Ready checked, then at most 98 records ending with End).
struct HostProcess {
    pid_t pid = -1;
    UniqueFd stdin_fd;
    Channel<HostEvent>::Receiver events;
    std::thread reader;

    void close_stdin() { stdin_fd.reset(); }
    ~HostProcess();  // reaps the host when a path forgot to
};

// Starts `executable` (empty: this program) as the host of the run with
// `marker`, and its reader thread.
Result<std::unique_ptr<HostProcess>, Message> start_host(const std::string& executable, int64_t marker);

// Ends the host: closes its input, waits up to `wait` for it, kills it only
// while it provably still runs, then joins the reader.
void reap_host_process(HostProcess& host, std::chrono::milliseconds wait, const SteadyClockSource& clock = {});

// The native observer of the programs' responses to the run's marked events. It
// lives on the run loop of the thread that opened it.
class ResponseObserver {
public:
    ResponseObserver() = default;
    ~ResponseObserver();
    ResponseObserver(const ResponseObserver&) = delete;
    ResponseObserver& operator=(const ResponseObserver&) = delete;

    // False when the system refuses the observation.
    bool open(int64_t marker);
    // Starts observing; returns the event clock just after. origin() is the
    // clock just before, which the responses' times are measured from.
    uint32_t arm();
    void stop();
    // Hands every response seen so far to `take`, pumping the run loop first
    // while the observer still runs.
    void drain(const std::function<void(const ReceiverRecord&)>& take);
    bool incomplete() const;
    uint32_t origin() const { return origin_; }

private:
    SequenceObserver* native_ = nullptr;
    uint32_t origin_ = 0;
    bool stopped_ = true;
};

// Posts a key-up of every key in `held` (in the order they were pressed) with
// the run's marker, as a person lets go: the last pressed first, the modifiers
// after every other key, each release with the flags of the modifiers still
// held; `posted(key, clock_before, clock_after)` for each. Keys it could not
// post stay in `held`; nothing is posted without the Accessibility permission.
void post_key_releases(std::vector<uint32_t>& held, int64_t marker,
                       const std::function<void(uint32_t, uint32_t, uint32_t)>& posted);

}  // namespace vn
