// Temporary skeleton so that callers can build against the stand-in headers;
// every call answers "nothing there" until the real stand-in lands.
#include "standin/macos.h"
#include "standin/world.h"

const CFArrayCallBacks kCFTypeArrayCallBacks{0};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};
const CFBooleanRef kCFBooleanTrue = nullptr;
const CFBooleanRef kCFBooleanFalse = nullptr;
const CFRunLoopMode kCFRunLoopDefaultMode = nullptr;
const CFRunLoopMode kCFRunLoopCommonModes = nullptr;

CFTypeRef CFRetain(CFTypeRef cf) { return cf; }
void CFRelease(CFTypeRef) {}
CFIndex CFGetRetainCount(CFTypeRef) { return 1; }
CFTypeID CFGetTypeID(CFTypeRef) { return 0; }
Boolean CFEqual(CFTypeRef a, CFTypeRef b) { return a == b; }
CFTypeID CFStringGetTypeID() { return 1; }
CFTypeID CFArrayGetTypeID() { return 2; }
CFTypeID CFDictionaryGetTypeID() { return 3; }
CFTypeID CFNumberGetTypeID() { return 4; }
CFTypeID CFBooleanGetTypeID() { return 5; }
CFTypeID CFRunLoopSourceGetTypeID() { return 6; }
CFTypeID CFMachPortGetTypeID() { return 7; }
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char*, CFStringEncoding) { return nullptr; }
CFIndex CFStringGetLength(CFStringRef) { return 0; }
Boolean CFStringGetCString(CFStringRef, char*, CFIndex, CFStringEncoding) { return false; }
CFArrayRef CFArrayCreate(CFAllocatorRef, const void**, CFIndex, const CFArrayCallBacks*) { return nullptr; }
CFIndex CFArrayGetCount(CFArrayRef) { return 0; }
const void* CFArrayGetValueAtIndex(CFArrayRef, CFIndex) { return nullptr; }
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void**, const void**, CFIndex, const CFDictionaryKeyCallBacks*,
                                   const CFDictionaryValueCallBacks*) { return nullptr; }
CFIndex CFDictionaryGetCount(CFDictionaryRef) { return 0; }
const void* CFDictionaryGetValue(CFDictionaryRef, const void*) { return nullptr; }
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType, const void*) { return nullptr; }
Boolean CFNumberGetValue(CFNumberRef, CFNumberType, void*) { return false; }
Boolean CFBooleanGetValue(CFBooleanRef) { return false; }
CFRunLoopRef CFRunLoopGetCurrent() { return nullptr; }
void CFRunLoopAddSource(CFRunLoopRef, CFRunLoopSourceRef, CFRunLoopMode) {}
void CFRunLoopRemoveSource(CFRunLoopRef, CFRunLoopSourceRef, CFRunLoopMode) {}
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode, CFTimeInterval, Boolean) { return kCFRunLoopRunFinished; }
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef, CFMachPortRef, CFIndex) { return nullptr; }
void CFMachPortInvalidate(CFMachPortRef) {}
Boolean CFMachPortIsValid(CFMachPortRef) { return false; }
long vn::standin::liveObjectCount() { return 0; }

CGError CGGetEventTapList(uint32_t, CGEventTapInformation*, uint32_t*) { return kCGErrorFailure; }
CFMachPortRef CGEventTapCreate(CGEventTapLocation, CGEventTapPlacement, CGEventTapOptions, CGEventMask, CGEventTapCallBack,
                               void*) { return nullptr; }
bool CGEventTapIsEnabled(CFMachPortRef) { return false; }
CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID) { return nullptr; }
bool CGEventSourceKeyState(CGEventSourceStateID, CGKeyCode) { return false; }
CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID) { return 0; }
CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef, CGKeyCode, bool) { return nullptr; }
CGEventType CGEventGetType(CGEventRef) { return 0; }
void CGEventSetType(CGEventRef, CGEventType) {}
CGEventFlags CGEventGetFlags(CGEventRef) { return 0; }
void CGEventSetFlags(CGEventRef, CGEventFlags) {}
int64_t CGEventGetIntegerValueField(CGEventRef, CGEventField) { return 0; }
void CGEventSetIntegerValueField(CGEventRef, CGEventField, int64_t) {}
CGEventTimestamp CGEventGetTimestamp(CGEventRef) { return 0; }
void CGEventSetTimestamp(CGEventRef, CGEventTimestamp) {}
void CGEventPost(CGEventTapLocation, CGEventRef) {}
bool CGRequestPostEventAccess() { return false; }
bool AXIsProcessTrusted() { return false; }

EventTargetRef GetApplicationEventTarget() { return nullptr; }
OSStatus RegisterEventHotKey(UInt32, UInt32, EventHotKeyID, EventTargetRef, OptionBits, EventHotKeyRef*) { return eventInternalErr; }
OSStatus UnregisterEventHotKey(EventHotKeyRef) { return eventInternalErr; }
OSStatus CopySymbolicHotKeys(CFArrayRef*) { return eventInternalErr; }
Boolean IsSecureEventInputEnabled() { return false; }

NSAutoreleasePool::NSAutoreleasePool() : mark_(0) {}
NSAutoreleasePool::~NSAutoreleasePool() {}
NSObject::NSObject() {}
NSObject::~NSObject() {}
NSObject* NSObject::autorelease() { return this; }
NSBundle* NSBundle::bundleWithPath(const std::string&) { return nullptr; }
std::optional<std::string> NSBundle::bundleIdentifier() const { return std::nullopt; }
CFTypeRef NSBundle::objectForInfoDictionaryKey(const std::string&) const { return nullptr; }
NSBundle::~NSBundle() {}
std::string vn::standin::stringFromCF(CFStringRef) { return {}; }

NSEvent* NSEvent::eventWithCGEvent(CGEventRef) { return nullptr; }
NSEvent* NSEvent::otherEventWithType(NSEventType, NSPoint, NSEventModifierFlags, NSTimeInterval, long, void*, short, long, long) {
  return nullptr;
}
NSEventMonitorRef NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMask, Handler) { return nullptr; }
void NSEvent::removeMonitor(NSEventMonitorRef) {}
NSEventType NSEvent::type() const { return 0; }
short NSEvent::subtype() const { return 0; }
long NSEvent::data1() const { return 0; }
long NSEvent::data2() const { return 0; }
unsigned short NSEvent::keyCode() const { return 0; }
bool NSEvent::isARepeat() const { return false; }
QString NSEvent::charactersIgnoringModifiers() const { return {}; }
NSEventModifierFlags NSEvent::modifierFlags() const { return 0; }
NSTimeInterval NSEvent::timestamp() const { return 0; }
CGEventRef NSEvent::CGEvent() const { return event_; }
NSEvent::~NSEvent() {}
NSEvent* NSEvent::makeKeyEvent(NSEventType, unsigned short, NSEventModifierFlags, bool, QString) { return nullptr; }
NSApplication* NSApplication::sharedApplication() { static NSApplication app; return &app; }
bool NSApplication::setActivationPolicy(NSApplicationActivationPolicy p) { policy_ = p; return true; }

int proc_pidinfo(int, int, uint64_t, void*, int) { return 0; }
int proc_pidpath(int, void*, uint32_t) { return 0; }
uint64_t mach_absolute_time() { return 0; }
kern_return_t mach_timebase_info(mach_timebase_info_t) { return KERN_FAILURE; }
const char* SkyLightFrameworkPath() { return "/nonexistent/SkyLight"; }
std::string vn::standin::openWithSystem(const std::vector<std::string>&) { return "not available yet"; }

namespace vn::standin {
std::optional<uint16_t> macKeyCodeFromScanCode(uint32_t) { return std::nullopt; }
std::optional<uint16_t> macKeyCode(const QKeyEvent&) { return std::nullopt; }
bool isModifierKeyCode(uint16_t c) { return c >= 54 && c <= 63; }
uint64_t macModifierFlags(const QKeyEvent&, uint16_t) { return 0; }
QString appKitCharacters(const QKeyEvent&, uint16_t) { return {}; }
}  // namespace vn::standin

namespace vn::world {
std::string location() { return {}; }
void useLocation(const std::string&) {}
void reset() {}
std::optional<Combo> parseCombo(const std::string&) { return std::nullopt; }
std::string formatCombo(const Combo&) { return {}; }
std::optional<uint16_t> parseKeyName(const std::string&) { return std::nullopt; }
void setTrusted(bool) {}
void setSecureInput(bool) {}
void setTapSwitch(TapSwitch) {}
void holdKey(uint16_t) {}
void releaseKey(uint16_t) {}
std::vector<Shortcut> shortcuts() { return {}; }
void addShortcut(const Shortcut&) {}
bool removeShortcut(uint16_t, uint32_t) { return false; }
void setShortcutTableShape(ShortcutTableShape) {}
void setFault(Call, int32_t, int) {}
void clearFaults() {}
std::optional<Call> parseCall(const std::string&) { return std::nullopt; }
void setTapListCount(std::optional<uint32_t>) {}
std::vector<TapInfo> taps() { return {}; }
bool setTapEnabled(uint32_t, bool) { return false; }
bool switchOffTap(uint32_t, bool) { return false; }
std::vector<Registration> registrations() { return {}; }
std::optional<TapSpec> parseTapSpec(const std::string&, std::string*) { return std::nullopt; }
pid_t startProgram(const ProgramSpec&) { throw WorldError("simulated programs are not available yet"); }
bool stopProgram(const std::string&) { return false; }
std::vector<ProgramInfo> programs() { return {}; }
nlohmann::json statusJson() { return nlohmann::json::object(); }
std::string worldToolPath() { return {}; }
int runProgram(const ProgramSpec&, int) { return 1; }
}  // namespace vn::world
