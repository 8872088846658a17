#pragma once
// The normal check: the combination of the ticked modifier tags and one target
// key is looked up among the system shortcuts and tried as a temporary hotkey.
// Its page (src/pages/capture_page.h) takes the key press and shows the verdict.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "src/message_names.h"

namespace vn {

// The combination of the last verdict, kept for the receiver probe and the
// global-listener check.
struct CapturedCombination {
    QString keyName;
    uint32_t modifiers = 0;  // HotkeyModifiers
    uint16_t keyCode = 0;
    bool operator==(const CapturedCombination&) const = default;
};

// Shared, UI-thread-only cell; empty when no combination is captured.
using CapturedCell = std::shared_ptr<std::optional<CapturedCombination>>;
inline CapturedCell make_captured_cell() { return std::make_shared<std::optional<CapturedCombination>>(); }

struct CaptureOutcome {
    enum class Kind { Reserved, Occupied, Available, Failed };
    Kind kind = Kind::Failed;
    int64_t status = 0;                              // eventHotKeyExistsErr for Occupied, the failing status for Failed
    Message message = Message::CheckDidNotComplete;  // Failed only

    static CaptureOutcome reserved() { return {Kind::Reserved, 0}; }
    static CaptureOutcome occupied();
    static CaptureOutcome available() { return {Kind::Available, 0}; }
    static CaptureOutcome failed(int64_t status, Message message) { return {Kind::Failed, status, message}; }
};

// The key's name in this check, from its virtual key code and its
// charactersIgnoringModifiers text.
QString target_key_name(uint16_t keyCode, const QString& characters);

// True when the key press is rejected by the capture filter (swallowed without a verdict).
bool reject_capture_key(uint16_t keyCode, uint64_t modifierFlags, bool isRepeat);

// HotkeyModifiers from the four tag flags.
uint32_t hotkey_modifiers(bool control, bool option, bool shift, bool command);

// Looks the combination up in the system shortcut table: Reserved or Failed when
// decided there, nothing when the registration has to decide.
std::optional<CaptureOutcome> lookup_system_shortcut(uint16_t keyCode, uint32_t modifiers);

// Registers the combination as a temporary exclusive hotkey and releases it at once.
CaptureOutcome try_temporary_registration(uint16_t keyCode, uint32_t modifiers);

// The lookup, then (when it did not decide) the registration.
CaptureOutcome check_combination(uint16_t keyCode, uint32_t modifiers);

}  // namespace vn
