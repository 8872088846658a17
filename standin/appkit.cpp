// NSEvent and NSApplication (the local key monitor, which needs the toolkit,
// is in appkit_monitor.cpp).
#include <cstdio>
#include <cstdlib>

#include "standin/AppKit.h"
#include "standin/internal.h"

using namespace vn::standin::detail;
using vn::world::Call;

namespace vn::standin::detail {
CGEventRef makeEvent(const WireEvent& w);
const WireEvent& wireOf(CGEventRef e);
}  // namespace vn::standin::detail

namespace {
[[noreturn]] void misuse(const char* what, NSEventType type) {
    std::fprintf(stderr, "NSEvent: %s is not valid for an event of type %lu\n", what, type);
    std::abort();
}
bool isKey(NSEventType t) { return t == NSEventTypeKeyDown || t == NSEventTypeKeyUp || t == NSEventTypeFlagsChanged; }
}  // namespace

NSEvent* NSEvent::eventWithCGEvent(CGEventRef cgEvent) {
    if (!cgEvent) return nullptr;
    if (faultFires(Call::NSEventWithCGEvent)) return nullptr;
    auto* e = new NSEvent(static_cast<CGEventRef>(const_cast<void*>(CFRetain(cgEvent))));
    e->repeat_ = wireOf(cgEvent).autorepeat != 0;
    e->autorelease();
    return e;
}

// NOLINTNEXTLINE(readability-function-size): the platform's own parameter list
NSEvent* NSEvent::otherEventWithType(NSEventType type, NSPoint, NSEventModifierFlags flags, NSTimeInterval time, long,
                                     void* context, short subtype, long data1, long data2) {
    if (type != NSEventTypeSystemDefined || context) return nullptr;
    if (faultFires(Call::NSEventOtherEventWithType)) return nullptr;
    WireEvent w{};
    w.type = uint32_t(type);
    w.subtype = subtype;
    w.flags = flags;
    w.timestamp = uint64_t(time * 1e9);
    w.data1 = data1;
    w.data2 = data2;
    auto* e = new NSEvent(makeEvent(w));
    e->autorelease();
    return e;
}

NSEvent::~NSEvent() { CFRelease(event_); }

NSEventType NSEvent::type() const { return wireOf(event_).type; }
short NSEvent::subtype() const {
    if (type() != NSEventTypeSystemDefined) misuse("subtype", type());
    return short(wireOf(event_).subtype);
}
long NSEvent::data1() const {
    if (type() != NSEventTypeSystemDefined) misuse("data1", type());
    return long(wireOf(event_).data1);
}
long NSEvent::data2() const {
    if (type() != NSEventTypeSystemDefined) misuse("data2", type());
    return long(wireOf(event_).data2);
}
unsigned short NSEvent::keyCode() const {
    if (!isKey(type())) misuse("keyCode", type());
    return (unsigned short)wireOf(event_).keycode;
}
bool NSEvent::isARepeat() const {
    if (type() != NSEventTypeKeyDown && type() != NSEventTypeKeyUp) misuse("isARepeat", type());
    return repeat_;
}
std::u16string NSEvent::charactersIgnoringModifiers() const {
    if (type() != NSEventTypeKeyDown && type() != NSEventTypeKeyUp) misuse("charactersIgnoringModifiers", type());
    return characters_;
}
NSEventModifierFlags NSEvent::modifierFlags() const { return wireOf(event_).flags; }
NSTimeInterval NSEvent::timestamp() const { return double(wireOf(event_).timestamp) / 1e9; }
CGEventRef NSEvent::CGEvent() const { return event_; }

// ---- NSApplication ----------------------------------------------------------------------

NSApplication* NSApplication::sharedApplication() {
    static NSApplication app;
    return &app;
}

bool NSApplication::setActivationPolicy(NSApplicationActivationPolicy policy) {
    if (policy < NSApplicationActivationPolicyRegular || policy > NSApplicationActivationPolicyProhibited) return false;
    policy_ = policy;
    return true;
}
