// The platform seam's key events on a Mac: AppKit's local key monitor, and
// what a toolkit key event does not carry of the NSEvent it came from.
#import <AppKit/AppKit.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/accessibility.h"
#include "platform/key_event.h"
#include "platform/key_monitor.h"
#include "platform/system_rules.h"

namespace vn::platform {

static_assert(NSEventTypeKeyDown == kAppKitKeyDown && NSEventTypeKeyUp == kAppKitKeyUp &&
              NSEventTypeFlagsChanged == kAppKitFlagsChanged);

namespace {

// The source user data of the last NSEvent the toolkit makes key events from
// (a key's down and up, and flags changed: a modifier's press or release): it
// turns each into its key events at once, on the same thread, so the last one
// seen is the one being handled.
class KeySourceRecorder : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // Qt's Cocoa platform hands application filters every NSEvent as
        // "mac_generic_NSEvent" (qcocoaapplication.mm, qt_filterEvent); the
        // plain "NSEvent" is kept for any release that names it so.
        if (type != "mac_generic_NSEvent" && type != "NSEvent") return false;
        NSEvent* event = (__bridge NSEvent*)message;
        if (appkit_event_makes_key_events(uint64_t(event.type)))
            lastUserData = event.CGEvent ? CGEventGetIntegerValueField(event.CGEvent, kCGEventSourceUserData) : 0;
        return false;
    }
    int64_t lastUserData = 0;
};

KeySourceRecorder* recorder = nullptr;  // UI thread only

}  // namespace

std::optional<uint16_t> mac_key_code(const QKeyEvent& event) { return key_code_on(System::Mac, event, std::nullopt); }

int64_t source_user_data(const QKeyEvent&) { return recorder ? recorder->lastUserData : 0; }

// macOS sends a held key's repeats as presses already; what is set up here is
// the recorder of the posting program's user data.
void request_key_repeats_as_presses() {
    if (recorder || !QCoreApplication::instance()) return;
    recorder = new KeySourceRecorder;
    QCoreApplication::instance()->installNativeEventFilter(recorder);
}

// AppKit keeps the monitor object while it is installed; we hold a strong
// reference until removeMonitor: has taken it out.
struct LocalKeyMonitor::Installed {
    id monitor = nil;
};

std::unique_ptr<LocalKeyMonitor> LocalKeyMonitor::install(KeyPressHandler handler) {
    id monitor = [NSEvent
        addLocalMonitorForEventsMatchingMask:NSEventMaskKeyDown | NSEventMaskKeyUp
                                     handler:^NSEvent*(NSEvent* event) {
                                       NSString* text = event.charactersIgnoringModifiers;
                                       std::u16string characters(text.length, u'\0');
                                       if (text.length)
                                           [text getCharacters:reinterpret_cast<unichar*>(characters.data())
                                                         range:NSMakeRange(0, text.length)];
                                       const KeyPress key{std::move(characters), uint64_t(event.modifierFlags),
                                                          uint16_t(event.keyCode), event.type == NSEventTypeKeyUp,
                                                          bool(event.isARepeat)};
                                       return handler(key) ? event : nil;
                                     }];
    if (!monitor) return nullptr;
    auto installed = std::make_unique<Installed>();
    installed->monitor = monitor;
    return std::make_unique<LocalKeyMonitor>(std::move(installed));
}

LocalKeyMonitor::LocalKeyMonitor(std::unique_ptr<Installed> installed) : installed_(std::move(installed)) {}

LocalKeyMonitor::~LocalKeyMonitor() { [NSEvent removeMonitor:installed_->monitor]; }

bool voice_over_running() { return NSWorkspace.sharedWorkspace.isVoiceOverEnabled; }

}  // namespace vn::platform
