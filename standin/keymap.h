#pragma once
// The windowing layer's key conversion: X11 scan codes (evdev code + 8, what
// QKeyEvent::nativeScanCode() reports under X11 and Xvfb) to macOS virtual key
// codes, and the AppKit view of a Qt key event. Qt's own synthetic key events
// carry scan code 0 and therefore have no macOS code.

#include <QString>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace vn::standin {

// macOS virtual key code of an X11 scan code, or nothing for keys a Mac
// keyboard does not have.
std::optional<uint16_t> macKeyCodeFromScanCode(uint32_t x11ScanCode);
// The same for a Qt key event (from its native scan code).
std::optional<uint16_t> macKeyCode(const QKeyEvent& event);

// True for the codes AppKit reports as modifier keys (54 to 63): their
// presses are flags-changed events, not key-downs.
bool isModifierKeyCode(uint16_t macKeyCode);

// The device-independent macOS modifier flags (Caps Lock, Shift, Control,
// Option = Alt, Command = Super/Meta) of a key event as they were before the
// key, plus the key's class flags: function-key flag 0x800000 for F1-F20,
// arrows, Home, End, Page Up/Down, Forward Delete and Help; numeric-pad flag
// 0x200000 for keypad keys and arrows.
uint64_t macModifierFlags(const QKeyEvent& event, uint16_t macKeyCode);

// AppKit's charactersIgnoringModifiers: the private-use character for the
// keys AppKit reports that way (arrows U+F700-F703, F1-F20 U+F704-F717, Help
// U+F746, Forward Delete U+F728, Home U+F729, End U+F72B, Page Up U+F72C,
// Page Down U+F72D, keypad Clear U+F739), the control character for Return,
// Tab, Delete, Esc and keypad Enter, the keypad's own characters, else the
// key's text without Control, Option and Command. Null when the key gives no
// character.
QString appKitCharacters(const QKeyEvent& event, uint16_t macKeyCode);

// Asks the X server to send a held key's repeats as presses without releases
// in between, as macOS does (the toolkit marks only some X11 release/press
// pairs as repeats). Anything that reads held keys calls it; it does nothing
// without an X connection.
void requestDetectableAutoRepeat();

}  // namespace vn::standin
