// Key events as the key monitor makes them.
#include "standin/key_events.h"

#include <utility>

#include "standin/internal.h"

namespace vn::standin::detail {
CGEventRef makeEvent(const WireEvent& w);
}  // namespace vn::standin::detail

namespace {
// The event with what a monitored key carries beyond its Quartz event.
class MonitoredKey : public NSEvent {
public:
    MonitoredKey(CGEventRef event, bool repeat, std::u16string characters) : NSEvent(event) {
        repeat_ = repeat;
        characters_ = std::move(characters);
    }
};
}  // namespace

NSEvent* vn::standin::makeKeyEvent(NSEventType type, unsigned short keyCode, NSEventModifierFlags flags, bool repeat,
                                   std::u16string characters) {
    vn::standin::detail::WireEvent w{};
    w.type = uint32_t(type);
    w.keycode = keyCode;
    w.flags = flags;
    w.autorepeat = repeat;
    w.timestamp = vn::standin::detail::monotonicNs();
    auto* e = new MonitoredKey(vn::standin::detail::makeEvent(w), repeat, std::move(characters));
    e->autorelease();
    return e;
}
