#pragma once
// The names of the window's fixed messages, and what a check hands on to be
// shown. The texts themselves live in one table of the page layer
// (src/pages/messages_table.cpp), which gives every name its Chinese, English
// and Japanese text; the checks name a message and never write its text, so a
// message that is not a row of the table does not compile. Plain standard
// C++: the checks and the child modes use it without Qt.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace vn {

// One row of the message table each, in the table's order.
enum class Message : std::uint8_t {
    AccessibilityLostReleaseUnconfirmed,
    SequenceIdleDetail,
    SequenceCountdownDetail,
    TesterDiedReleaseUnconfirmed,
    TestStopped,
    TesterDiedStateUnknown,
    SendingStepsDetail,
    StepsCompleted,
    BuildKeySequence,
    ActionsWillRunHint,
    TestSequence,
    TestAgain,
    CancelTest,
    PreparingTest,
    CountdownWhenReady,
    SequenceStartsSoon,
    SwitchToTargetApp,
    SecondsUntilSending,
    TestingSequence,
    WaitingForResponses,
    CancelingAndReleasing,
    TestDidNotComplete,
    SomeStepsNotSent,
    TestCanceled,
    StoppedSendingSequence,
    TestResultsIncomplete,
    FullSequenceUnconfirmed,
    AppResponseLinked,
    BindingMatchesNotExclusive,
    AppResponsesObserved,
    ResponsesRecordedLinkUnconfirmed,
    NoAppResponseObserved,
    NoResponseRulesNothingOut,
    CouldNotStartTest,
    AddKeyStepsFirst,
    AtMost32Steps,
    WaitOutOfRange,
    SelectValidKey,
    KeyAlreadyHeld,
    SystemReservedNotTestable,
    KeyDownBeforeKeyUp,
    SequenceOver5Seconds,
    AddOneKeyStep,
    AddKeyUpForHeldKeys,
    SequenceComponentsMissing,
    CannotStartTester,
    TesterExitedEarly,
    TesterNotReady,
    SequenceTestCanceled,
    CannotSendSequence,
    SequenceTestTimedOut,
    TesterInconsistentSteps,
    ReleaseHeldKeysBeforeTest,
    CannotSendKeys,
    KeysMayRemainHeld,
    AdminAccessNotApproved,
    CannotStartAdminObserver,
    AdminObserverNoAccess,
    AdminObserverUnsupported,
    AppResponsesRecorded,
    ReceivedCombinationsListed,
    KeyDownsNotObservedTitle,
    KeyDownsNotObservedDetail,
    CannotStartKeyboardRecorder,
    KeyboardRecorderExitedEarly,
    KeyboardRecorderTimedOut,
    ShortcutInputLinked,
    BindingMatchesInput,
    ProfessionalComponentsMissing,
    CheckComponentsOrPermissions,
    KeysAndResponsesRecorded,
    ResponsesDoNotProveOwner,
    RecordingIncomplete,
    OtherRecordingRunning,
    CannotStartResponseObservers,
    ResponseObserverExitedEarly,
    ResponseObserversTimedOut,
    RecordKeySequence,
    RecordHint,
    StartRecording,
    StopRecording,
    RecordAgain,
    RecordingKeys,
    RecordingInProgressHint,
    CannotStartRecording,
    CheckSystemPermissions,
    AllowAccessibilityTryAgain,
    CannotStartGlobalRecording,
    CannotStartLocalRecording,
    RecordingStopped,
    RecordingInterrupted,
    RecordingLimitReached,
    NoKeysRecorded,
    KeySequenceRecorded,
    RecordingDoesNotIdentifyApp,
    RestoringListeners,
    NoListenerCandidates,
    CandidatesOnly,
    AllowThenStartCheck,
    CheckingListeners,
    ListenerCheckDetail,
    SelectedAppsOnly,
    ListenerCheckIncomplete,
    NoAttribution,
    AppsChangedDelivery,
    HotkeyReceivers,
    SelectedAppsChangedNothing,
    ListenerCheckComplete,
    NoAffectingAppConfirmed,
    ListenerCheckFinished,
    ListenerStateChanged,
    ListenersNotRestored,
    CannotStartListenerCheck,
    CannotListListeners,
    ListenerCheckUnsupported,
    SecureInputEnabled,
    AllowAccessibilityRetry,
    SelectOneToSixApps,
    StillBlocked,
    ChecksInconsistent,
    ShortcutInSystemSettings,
    NoReceiverObserved,
    AvailableDetail,
    AccessibilityRequired,
    AllowThenLocate,
    NothingSentBeforePermission,
    ObservingReceiver,
    ShortcutEvents,
    HotkeyReceiverMatched,
    ShortcutEventsNoMatch,
    NoMatchingHotkeyEvent,
    ReleaseKeysBeforeLocating,
    CannotObserveShortcutEvents,
    CannotCreateObserver,
    CannotCreateShortcutInput,
    ObservationInterrupted,
    TemporaryRegistrationSucceeded,
    RegistrationReleased,
    ChooseModifiersDetail,
    ReservedDetail,
    SystemShortcutNotRegistered,
    CannotReadSystemShortcuts,
    CannotReleaseTestHotkey,
    RegistrationRejected,
    SystemReservedShortcut,
    TargetKeyNotRecognized,
    PleaseTryAgain,
    LocalInputNote,
    ChooseAgain,
    NoConflictToLocate,
    CannotOpenFileLocation,
    NoRegistrationConflict,
    OtherAppsMayListen,
    CheckAnother,
    RegistrationConflictFound,
    LocateApp,
    CheckDidNotComplete,
    RunAgain,
    OccupiedDetail,
    LocatingApp,
    CheckingAutomaticallyWindows,
    DeepScanNote,
    Locating,
    InUseNoAppObserved,
    MayUseLowLevelHook,
    DeepScanNotObserved,
    LocationDidNotComplete,
    UnknownApp,
    DeepScanError,
    RegistrationCheckNote,
    WindowsRuleNote,
    ProbeEvidenceUnavailable,
    ChooseModifiers,
    ChooseModifiersWindowsDetail,
    WaitingForKey,
    SafeInputNote,
    StartCheck,
    PressOneTargetKey,
    PressTargetKeyDetail,
    Cancel,
    PressAKey,
    UnknownProcess,
    DeepScanReturnedError,
    CtrlAltDeleteReserved,
    WinLReserved,
    F12Reserved,
    PressTargetKeyExample,
    ChooseModifiersWithTags,
    TesterLeftKeysReleased,
    KeyPickCanceled,
    ClockBefore1970,
    Count,  // the number of rows, not a message
};

inline constexpr std::size_t kMessageCount = static_cast<std::size_t>(Message::Count);

// The messages that carry one inserted value, in the table's order of patterns.
enum class MessagePattern : std::uint8_t {
    ResponseObserverFailed,  // the observer's own words after the message
    MacosSystemError,        // a status number
    WindowsReturnedError,    // a status number
    UsingIt,                 // the names of the programs that use a combination
    RuntimeProbeError,       // a status number
    WindowsSystemError,      // a status number
    Count,                   // the number of patterns, not a message
};

inline constexpr std::size_t kMessagePatternCount = static_cast<std::size_t>(MessagePattern::Count);

// A text to show: nothing, one row of the table, one pattern with its value,
// the unsupported-key message with the key's name, or a value shown as it is
// (a key's label, the system's own words for a failure).
class MessageText {
public:
    enum class Kind : std::uint8_t { Empty, Row, Pattern, UnsupportedKey, AsIs };

    MessageText() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a row is a text wherever one is asked for
    MessageText(Message row) : kind_(Kind::Row), row_(row) {}

    static MessageText with_value(MessagePattern pattern, std::string value) {
        return {Kind::Pattern, pattern, std::move(value)};
    }
    static MessageText macos_system_error(std::int64_t status) {
        return with_value(MessagePattern::MacosSystemError, std::to_string(status));
    }
    static MessageText runtime_probe_error(std::int64_t status) {
        return with_value(MessagePattern::RuntimeProbeError, std::to_string(status));
    }
    static MessageText using_it(std::string names) { return with_value(MessagePattern::UsingIt, std::move(names)); }
    static MessageText unsupported_key(std::string key) { return {Kind::UnsupportedKey, {}, std::move(key)}; }
    static MessageText as_is(std::string text) { return {Kind::AsIs, {}, std::move(text)}; }

    Kind kind() const { return kind_; }
    Message row() const { return row_; }
    MessagePattern pattern() const { return pattern_; }
    const std::string& value() const { return value_; }
    bool empty() const { return kind_ == Kind::Empty; }

    bool operator==(const MessageText&) const = default;

private:
    MessageText(Kind kind, MessagePattern pattern, std::string value)
        : kind_(kind), pattern_(pattern), value_(std::move(value)) {}

    Kind kind_ = Kind::Empty;
    Message row_ = Message::Count;
    MessagePattern pattern_ = MessagePattern::Count;
    std::string value_;
};

}  // namespace vn
