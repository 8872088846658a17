#pragma once
// The receiver probe: posts the captured combination once, marked, and watches
// the system hand the hot key over to the processes that registered it. Its
// page is src/pages/owner_probe_page.h.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include "src/macos/process_ref.h"
#include "src/message_names.h"
#include "src/worker_cells.h"

namespace vn {

// The name a program is shown under, from its executable path: the stem of the
// innermost ".app" component, else the last component; empty for an empty path.
QString app_display_name(const QByteArray& path);
QString app_display_name(const QString& path);

// Executable paths of the given processes, in the same order.
std::vector<ProcessRef> process_paths(const std::set<uint32_t>& pids);

struct OwnerProbeOutcome {
    struct Found {
        std::vector<ProcessRef> receivers;
    };
    struct NothingObserved {};
    struct NoPermission {};
    struct Cancelled {};
    struct Failed {
        Message message;
    };
    std::variant<Found, NothingObserved, NoPermission, Cancelled, Failed> value;
};

// What the worker receives.
struct OwnerProbeJob {
    QString keyName;
    uint32_t modifiers = 0;
    uint16_t keyCode = 0;
    CancelFlag cancel;
};

// The probe itself, on the calling (worker) thread; returns the outcome
// without handing it over.
OwnerProbeOutcome probe_receivers(const OwnerProbeJob& job);

// What runs the probe on the worker thread: probe_receivers but in tests.
using OwnerProbeBody = OwnerProbeOutcome (*)(const OwnerProbeJob&);

}  // namespace vn
