#include "src/macos/capture.h"

#include <QList>
#include <array>

#include "base/cf_ref.h"
#include "base/key_classes.h"
#include "platform/macos.h"
#include "src/key_names.h"

namespace vn {

namespace {

using keys::function_key_number;

// NOLINTBEGIN(readability-magic-numbers): the macOS virtual key codes of the named keys, written here only
const char* fixed_key_name(uint16_t keyCode) {
    switch (keyCode) {
    case 36: return "Return";
    case 48: return "Tab";
    case 49: return "Space";
    case 51: return "Delete";
    case 53: return "Esc";
    case 115: return "Home";
    case 116: return "Page Up";
    case 117: return "Forward Delete";
    case 119: return "End";
    case 121: return "Page Down";
    case 123: return "←";
    case 124: return "→";
    case 125: return "↓";
    case 126: return "↑";
    case 65: return "Num .";
    case 67: return "Num *";
    case 69: return "Num +";
    case 75: return "Num /";
    case 76: return "Num Enter";
    case 78: return "Num -";
    case 81: return "Num =";
    case 71: return "Clear";
    case 82: return "Num 0";
    case 83: return "Num 1";
    case 84: return "Num 2";
    case 85: return "Num 3";
    case 86: return "Num 4";
    case 87: return "Num 5";
    case 88: return "Num 6";
    case 89: return "Num 7";
    case 91: return "Num 8";
    case 92: return "Num 9";
    default: return nullptr;
    }
}
// NOLINTEND(readability-magic-numbers)

// Characters that cannot name a key: control characters and the private range
// in which AppKit reports function keys.
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1Control = 0x9F;
constexpr char32_t kFirstFunctionKeyCharacter = 0xF700;
constexpr char32_t kLastFunctionKeyCharacter = 0xF8FF;

bool unnameable(const QString& characters) {
    if (characters.isEmpty()) return true;
    for (char32_t c : characters.toUcs4()) {
        if (c < kFirstPrintable || (c >= kDelete && c <= kLastC1Control) ||
            (c >= kFirstFunctionKeyCharacter && c <= kLastFunctionKeyCharacter))
            return true;
    }
    return false;
}

constexpr Message kShortcutReadFailed = Message::CannotReadSystemShortcuts;
constexpr Message kRegistrationRejected = Message::RegistrationRejected;
constexpr Message kReleaseFailed = Message::CannotReleaseTestHotkey;

constexpr int64_t kParamErr = -50;

// The signature of the temporary registration: the four characters "VNrh",
// built byte by byte (a multi-character literal's value is the compiler's choice).
constexpr OSType four_char_code(const char (&code)[5]) {  // NOLINT(readability-magic-numbers): four letters and the NUL
    return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) | (OSType(uint8_t(code[2])) << 8) |
           OSType(uint8_t(code[3]));
}
constexpr OSType kRegistrationSignature = four_char_code("VNrh");

// The value of a CFNumber; nothing for anything else.
std::optional<int64_t> number_value(CFTypeRef value) {
    int64_t out = 0;
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return std::nullopt;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &out)) return std::nullopt;
    return out;
}

CFRef<CFStringRef> make_cf_string(const char* text) {
    return CFRef<CFStringRef>(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8));
}

}  // namespace

CaptureOutcome CaptureOutcome::occupied() { return {Kind::Occupied, eventHotKeyExistsErr}; }

QString target_key_name(uint16_t keyCode, const QString& characters) {
    if (const int f = function_key_number(keyCode)) return QStringLiteral("F%1").arg(f);
    if (const char* name = fixed_key_name(keyCode)) return QString::fromUtf8(name);
    if (unnameable(characters))
        return QStringLiteral("Key 0x%1").arg(QString::number(keyCode, 16).toUpper().rightJustified(2, u'0'));
    return characters.toUpper();
}

bool reject_capture_key(uint16_t keyCode, uint64_t modifierFlags, bool isRepeat) {
    // A key event's flags carry the Quartz event flags' bits (AppKit's modifier flags are the same).
    constexpr uint64_t kModifiers =
        kCGEventFlagMaskShift | kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand;
    if ((modifierFlags & kCGEventFlagMaskSecondaryFn) && function_key_number(keyCode) == 0) return true;
    return isRepeat || (modifierFlags & kModifiers) != 0;
}

uint32_t hotkey_modifiers(bool control, bool option, bool shift, bool command) {
    return (control ? kHotkeyControl : 0u) | (option ? kHotkeyOption : 0u) | (shift ? kHotkeyShift : 0u) |
           (command ? kHotkeyCommand : 0u);
}

std::optional<CaptureOutcome> lookup_system_shortcut(uint16_t keyCode, uint32_t modifiers) {
    CFArrayRef copied = nullptr;
    const OSStatus status = CopySymbolicHotKeys(&copied);
    const CFRef<CFArrayRef> table(copied);
    if (status != 0) return CaptureOutcome::failed(status, kShortcutReadFailed);
    if (!table || CFGetTypeID(table.get()) != CFArrayGetTypeID())
        return CaptureOutcome::failed(kParamErr, kShortcutReadFailed);

    const auto codeKey = make_cf_string("kHISymbolicHotKeyCode");
    const auto modifiersKey = make_cf_string("kHISymbolicHotKeyModifiers");
    const auto enabledKey = make_cf_string("kHISymbolicHotKeyEnabled");
    if (!codeKey || !modifiersKey || !enabledKey) return CaptureOutcome::failed(kParamErr, kShortcutReadFailed);

    // The whole table is checked as it is walked; a malformed entry fails the
    // check even when a later entry would match, so the table is never half-read.
    const CFIndex count = CFArrayGetCount(table.get());
    for (CFIndex i = 0; i < count; ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(table.get(), i);
        if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
            return CaptureOutcome::failed(kParamErr, kShortcutReadFailed);
        auto dict = static_cast<CFDictionaryRef>(entry);
        const auto code = number_value(CFDictionaryGetValue(dict, codeKey.get()));
        const auto mods = number_value(CFDictionaryGetValue(dict, modifiersKey.get()));
        if (!code || !mods) return CaptureOutcome::failed(kParamErr, kShortcutReadFailed);
        CFTypeRef enabled = CFDictionaryGetValue(dict, enabledKey.get());
        if (!enabled || CFGetTypeID(enabled) != CFBooleanGetTypeID())
            return CaptureOutcome::failed(kParamErr, kShortcutReadFailed);
        if (CFBooleanGetValue(static_cast<CFBooleanRef>(enabled)) && *code == keyCode && *mods == int64_t(modifiers))
            return CaptureOutcome::reserved();
    }
    return std::nullopt;
}

CaptureOutcome try_temporary_registration(uint16_t keyCode, uint32_t modifiers) {
    EventHotKeyRef ref = nullptr;
    const EventHotKeyID id{kRegistrationSignature, 1};
    const OSStatus status =
        RegisterEventHotKey(keyCode, modifiers, id, GetApplicationEventTarget(), kEventHotKeyExclusive, &ref);
    if (status == eventHotKeyExistsErr) return CaptureOutcome::occupied();
    if (status != 0) return CaptureOutcome::failed(status, kRegistrationRejected);
    if (!ref) return CaptureOutcome::failed(kParamErr, kRegistrationRejected);
    const OSStatus released = UnregisterEventHotKey(ref);
    if (released == 0) return CaptureOutcome::available();
    UnregisterEventHotKey(ref);
    return CaptureOutcome::failed(released, kReleaseFailed);
}

CaptureOutcome check_combination(uint16_t keyCode, uint32_t modifiers) {
    if (auto decided = lookup_system_shortcut(keyCode, modifiers)) return *decided;
    return try_temporary_registration(keyCode, modifiers);
}

}  // namespace vn
