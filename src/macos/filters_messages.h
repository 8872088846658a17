#pragma once
// The codes of the global-listener check's failures, each with the message it
// shows.
#include "base/result.h"
#include "src/message_names.h"

namespace vn {

// Why the global-listener check, or one of its steps, did not succeed.
enum class ListenerFault {
    CannotStart,
    CannotList,
    StateChanged,
    ReleaseKeys,
    SecureInput,
    AllowAccessibility,
    AllowListening,  // the listen grant: refused as Accessibility is, shown with its texts
    ObservationBroken,
    StillBlocked,
    Inconsistent,
    NotRestored,  // some listener may still be off: the user must learn it, also after a cancel
    Unsupported,
};

using ListenerError = Error<ListenerFault, Message>;
using ListenerFailure = CodedFailure<ListenerFault, Message>;

// The fault with its message: the one place a fault gets its message.
inline ListenerError listener_error(ListenerFault fault) {
    switch (fault) {
    case ListenerFault::CannotStart: return {fault, Message::CannotStartListenerCheck};
    case ListenerFault::CannotList: return {fault, Message::CannotListListeners};
    case ListenerFault::StateChanged: return {fault, Message::ListenerStateChanged};
    case ListenerFault::ReleaseKeys: return {fault, Message::ReleaseKeysBeforeLocating};
    case ListenerFault::SecureInput: return {fault, Message::SecureInputEnabled};
    case ListenerFault::AllowAccessibility:
    case ListenerFault::AllowListening: return {fault, Message::AllowAccessibilityRetry};
    case ListenerFault::ObservationBroken: return {fault, Message::ObservationInterrupted};
    case ListenerFault::StillBlocked: return {fault, Message::StillBlocked};
    case ListenerFault::Inconsistent: return {fault, Message::ChecksInconsistent};
    case ListenerFault::NotRestored: return {fault, Message::ListenersNotRestored};
    case ListenerFault::Unsupported: return {fault, Message::ListenerCheckUnsupported};
    }
    return {ListenerFault::CannotStart, Message::CannotStartListenerCheck};
}

}  // namespace vn
