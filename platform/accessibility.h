#pragma once
// What the system's screen reader reads the window through, and whether it
// runs: the two readers read the same accessible interface through different
// bridges of the toolkit, and VoiceOver holds modifier keys of its own.

namespace vn::platform {

enum class AccessibilityBridge {
    // Qt's AT-SPI bridge (Orca): a notification node that is shown is
    // spoken by its name.
    AtSpi,
    // Qt's Cocoa bridge (VoiceOver): before Qt 6.8 it has no notification
    // role and passes no show on, so such a node is a silent group.
    Cocoa,
};

// The toolkit's bridge on this system: Cocoa's on a Mac (VoiceOver), AT-SPI's
// elsewhere (Orca).
inline constexpr AccessibilityBridge kAccessibilityBridge =
#if defined(__APPLE__)
    AccessibilityBridge::Cocoa;
#else
    AccessibilityBridge::AtSpi;
#endif

// Whether VoiceOver runs now (NSWorkspace's isVoiceOverEnabled); on the
// stand-in, whether $VORNACLE_VOICEOVER is 1. Asked afresh each time: the user
// turns it on and off with Command-F5 while the window is open.
bool voice_over_running();

}  // namespace vn::platform
