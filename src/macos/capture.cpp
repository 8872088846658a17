#include "src/macos/capture.h"

#include <array>

#include "base/cf_ref.h"
#include "src/key_classes.h"
#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "standin/macos.h"

namespace vn {

namespace {

using keys::function_key_number;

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

// Characters that cannot name a key: control characters and the private range
// in which AppKit reports function keys.
bool unnameable(const QString& characters) {
    if (characters.isEmpty()) return true;
    for (char32_t c : characters.toUcs4()) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xF700 && c <= 0xF8FF)) return true;
    }
    return false;
}

const QString kShortcutReadFailed = QStringLiteral("无法读取 macOS 系统快捷键，请重试。");
const QString kRegistrationRejected = QStringLiteral("macOS 无法注册此组合；请换用 ⌘ 或 ⌃ 后重试。");
const QString kReleaseFailed = QStringLiteral("临时热键释放失败，请退出 Vornacle 后重试。");

constexpr int64_t kParamErr = -50;
constexpr int64_t kHotKeyExistsErr = -9878;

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

// What the page shows of a verdict, badge and note aside.
struct VerdictTexts {
    QString state;
    QString title;
    QString detail;
    QString action;
    QRgb colour;
};

VerdictTexts verdict_texts(const CaptureOutcome& outcome) {
    const QString locate = QStringLiteral("定位占用软件");
    switch (outcome.kind) {
    case CaptureOutcome::Kind::Reserved:
        return {check_state::reserved, QStringLiteral("系统设置中有此组合"),
                QStringLiteral("系统设置中启用了此组合；仍可定位实际接收的软件。"), locate, status_color::caution};
    case CaptureOutcome::Kind::Occupied:
        return {check_state::occupied, QStringLiteral("已发现注册冲突"),
                QStringLiteral("冲突已确认；定位会真实触发组合，原动作可能执行。"), locate, status_color::waiting};
    case CaptureOutcome::Kind::Available:
        return {check_state::available, QStringLiteral("此组合可临时注册"),
                QStringLiteral("可临时注册；定位会触发组合，用于检查共享热键。"), locate, status_color::success};
    case CaptureOutcome::Kind::Failed: break;
    }
    return {check_state::error, QStringLiteral("检测没有完成"), outcome.message, QStringLiteral("重新检测"),
            status_color::failure};
}

}  // namespace

QString target_key_name(uint16_t keyCode, const QString& characters) {
    if (const int f = function_key_number(keyCode)) return QStringLiteral("F%1").arg(f);
    if (const char* name = fixed_key_name(keyCode)) return QString::fromUtf8(name);
    if (unnameable(characters))
        return QStringLiteral("Key 0x%1").arg(QString::number(keyCode, 16).toUpper().rightJustified(2, u'0'));
    return characters.toUpper();
}

bool reject_capture_key(uint16_t keyCode, uint64_t modifierFlags, bool isRepeat) {
    if ((modifierFlags & kFunctionKeyFlag) && function_key_number(keyCode) == 0) return true;
    return isRepeat || (modifierFlags & kModifierFlagsMask) != 0;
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
    const EventHotKeyID id{FourCC("VNrh"), 1};
    const OSStatus status =
        RegisterEventHotKey(keyCode, modifiers, id, GetApplicationEventTarget(), kEventHotKeyExclusive, &ref);
    if (status == kHotKeyExistsErr) return CaptureOutcome::occupied();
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

QString verdict_note_text(const CaptureOutcome& outcome) {
    switch (outcome.kind) {
    case CaptureOutcome::Kind::Reserved: return QStringLiteral("macOS 系统快捷键 · 未尝试注册");
    case CaptureOutcome::Kind::Occupied: return QStringLiteral("运行时探测 · 错误 %1 · owner 未知").arg(outcome.status);
    case CaptureOutcome::Kind::Available: return QStringLiteral("注册检测 · 不涵盖所有键盘监听");
    case CaptureOutcome::Kind::Failed: return QStringLiteral("macOS 系统错误 · %1").arg(outcome.status);
    }
    return {};
}

void show_capture_verdict(AppWindow* window, const CapturedCell& captured, const CaptureOutcome& outcome,
                          const QString& keyName, uint32_t modifiers, uint16_t keyCode) {
    if (outcome.kind == CaptureOutcome::Kind::Failed)
        captured->reset();
    else
        *captured = CapturedCombination{keyName, modifiers, keyCode};

    const QString badge = hotkey_label(modifiers, keyName);
    const QString note = verdict_note_text(outcome);
    const VerdictTexts texts = verdict_texts(outcome);
    set_check_status(*window, texts.state, texts.title, texts.detail, badge, note, texts.action, QColor(texts.colour));
    window->setCombinationReady(captured->has_value());
}

void start_normal_check(const WindowRef& ref, const CapturedCell& captured, bool control, bool option, bool shift,
                        bool command) {
    AppWindow* window = ref.get();
    if (!window) return;
    captured->reset();
    QStringList glyphs;
    if (control) glyphs << QStringLiteral("⌃");
    if (option) glyphs << QStringLiteral("⌥");
    if (shift) glyphs << QStringLiteral("⇧");
    if (command) glyphs << QStringLiteral("⌘");
    const QString badge =
        glyphs.isEmpty() ? QStringLiteral("按目标键…") : glyphs.join(QStringLiteral(" + ")) + QStringLiteral(" + …");
    set_check_status(*window, check_state::waitingKey, QStringLiteral("请按一个目标键"),
                     QStringLiteral("只按 A、F9、Space 等目标键；不要再按修饰键。"), badge, QString(),
                     QStringLiteral("取消"), QColor(status_color::waiting));
}

NSEvent* handle_capture_key_event(CaptureMonitorState& state, NSEvent* event) {
    const uint16_t code = event->keyCode();
    if (event->type() == NSEventTypeKeyUp) return state.held_keys.erase(code) ? nullptr : event;
    if (event->isARepeat() && state.held_keys.count(code)) return nullptr;
    state.held_keys.erase(code);
    AppWindow* window = state.window.get();
    if (!window) return event;
    if (window->checkState() != check_state::waitingKey) return event;

    // From here on the key press belongs to the check: its repeats and its
    // key-up are taken as well, whether or not a verdict follows.
    state.held_keys.insert(code);
    if (reject_capture_key(code, event->modifierFlags(), event->isARepeat())) return nullptr;

    const QString characters = QString::fromStdU16String(event->charactersIgnoringModifiers());
    window = state.window.get();
    if (!window) return nullptr;
    const uint32_t modifiers = hotkey_modifiers(window->controlSelected(), window->optionSelected(),
                                                window->shiftSelected(), window->commandSelected());
    const QString keyName = target_key_name(code, characters);
    show_capture_verdict(window, state.captured, check_combination(code, modifiers), keyName, modifiers, code);
    return nullptr;
}

}  // namespace vn
