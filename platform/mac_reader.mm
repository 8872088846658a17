// The platform seam's screen reader on a Mac: VoiceOver is asked to speak
// through AppKit's announcement request, which Qt 6.4's bridge never makes.
#import <AppKit/AppKit.h>

#include "platform/reader.h"

namespace vn::platform {

void request_announcement(uintptr_t view, const std::string& text, AnnouncementPriority priority) {
    NSString* spoken = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
    if (spoken.length == 0) return;
    // The toolkit's window id on a Mac is its NSView; the block keeps it alive.
    NSView* nativeView = view ? (__bridge NSView*)reinterpret_cast<void*>(view) : nil;
    const NSAccessibilityPriorityLevel level =
        priority == AnnouncementPriority::High ? NSAccessibilityPriorityHigh : NSAccessibilityPriorityMedium;
    NSDictionary* info = @{NSAccessibilityAnnouncementKey : spoken, NSAccessibilityPriorityKey : @(level)};
    void (^post)(void) = ^{
      // The window the reader is in; the application while the view has none.
      id element = nativeView.window ?: NSApp;
      if (element)
          NSAccessibilityPostNotificationWithUserInfo(element, NSAccessibilityAnnouncementRequestedNotification, info);
    };
    // AppKit is the main thread's.
    if (NSThread.isMainThread)
        post();
    else
        [NSOperationQueue.mainQueue addOperationWithBlock:post];
}

}  // namespace vn::platform
