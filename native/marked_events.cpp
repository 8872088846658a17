#include "native/marked_events.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>

#include "native/platform.h"

namespace vn {

int64_t make_event_marker() {
    static std::atomic<uint32_t> counter{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nanos = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const uint32_t low = ((counter.fetch_add(1) + 1) << 16) | (uint32_t(nanos) & 0xFFFFu);
    return int64_t((uint64_t(uint32_t(getpid())) << 32) | low);
}

bool is_own_event_marker(int64_t marker) {
    return marker != 0 && uint32_t(uint64_t(marker) >> 32) == uint32_t(getpid());
}

MarkedEvent read_marked_event(CGEventType type, CGEventRef event, int64_t marker) {
    using Kind = MarkedEvent::Kind;
    if (uint32_t(type) == uint32_t(kCGEventTapDisabledByTimeout) ||
        uint32_t(type) == uint32_t(kCGEventTapDisabledByUserInput))
        return {Kind::TapSwitchedOff};
    if (!event || CGEventGetIntegerValueField(event, kCGEventSourceUserData) != marker) return {};
    if (type == kCGEventKeyDown) return {Kind::KeyDown};
    if (type != kSystemDefinedEvent) return {};
    {
        native::AutoreleasePool pool;
        if (native::system_event_subtype(event) != native::kHotKeySubtype) return {};
    }
    const int64_t target = CGEventGetIntegerValueField(event, kCGEventTargetUnixProcessID);
    if (target < 1 || target > INT32_MAX) return {};
    return {Kind::HotKeyHandedOver, uint32_t(target)};
}

}  // namespace vn
