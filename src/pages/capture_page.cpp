#include "src/pages/capture_page.h"

#include <QColor>
#include <QGuiApplication>
#include <QStringList>

#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"

namespace vn {

namespace {

// What the page shows of a verdict, badge and note aside.
struct VerdictTexts {
    QString state;
    Message title;
    Message detail;
    Message action;
    QRgb colour;
};

VerdictTexts verdict_texts(const CaptureOutcome& outcome) {
    constexpr Message kLocate = Message::LocateApp;
    switch (outcome.kind) {
    case CaptureOutcome::Kind::Reserved:
        return {check_state::reserved, Message::ShortcutInSystemSettings, Message::ReservedDetail, kLocate,
                status_color::caution};
    case CaptureOutcome::Kind::Occupied:
        return {check_state::occupied, Message::RegistrationConflictFound, Message::OccupiedDetail, kLocate,
                status_color::waiting};
    case CaptureOutcome::Kind::Available:
        return {check_state::available, Message::TemporaryRegistrationSucceeded, Message::AvailableDetail, kLocate,
                status_color::success};
    case CaptureOutcome::Kind::Failed: break;
    }
    return {check_state::error, Message::CheckDidNotComplete, outcome.message, Message::RunAgain,
            status_color::failure};
}

}  // namespace

MessageText verdict_note_text(const CaptureOutcome& outcome) {
    switch (outcome.kind) {
    case CaptureOutcome::Kind::Reserved: return Message::SystemShortcutNotRegistered;
    case CaptureOutcome::Kind::Occupied: return MessageText::runtime_probe_error(outcome.status);
    case CaptureOutcome::Kind::Available: return Message::RegistrationCheckNote;
    case CaptureOutcome::Kind::Failed: return MessageText::macos_system_error(outcome.status);
    }
    return {};
}

void show_capture_verdict(AppWindow* window, const CapturedCell& captured, const CaptureOutcome& outcome,
                          const QString& keyName, uint32_t modifiers, uint16_t keyCode) {
    if (outcome.kind == CaptureOutcome::Kind::Failed)
        captured->reset();
    else
        *captured = CapturedCombination{keyName, modifiers, keyCode};

    const MessageText badge = shown_as_is(hotkey_label(modifiers, keyName));
    const VerdictTexts texts = verdict_texts(outcome);
    set_check_status(*window, texts.state, texts.title, texts.detail, badge, verdict_note_text(outcome), texts.action,
                     QColor(texts.colour));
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
    const MessageText badge = glyphs.isEmpty()
                                  ? MessageText(Message::PressAKey)
                                  : shown_as_is(glyphs.join(QStringLiteral(" + ")) + QStringLiteral(" + …"));
    set_check_status(*window, check_state::waitingKey, Message::PressOneTargetKey, Message::PressTargetKeyDetail, badge,
                     {}, Message::Cancel, QColor(status_color::waiting));
}

bool handle_capture_key_event(CaptureMonitorState& state, const platform::KeyPress& key) {
    const uint16_t code = key.keyCode;
    if (key.keyUp) {
        state.down_keys.erase(code);
        return state.held_keys.erase(code) == 0;
    }
    // A key already down began its press before this event: the event is a
    // repeat, or the same press handed on again (a screen reader's bridge
    // sends each key event on anew), whatever its repeat mark says. The press
    // that opened the wait is never the key it waits for.
    const bool pressed_before = !state.down_keys.insert(code).second;
    if (key.repeat && state.held_keys.count(code)) return false;
    state.held_keys.erase(code);
    AppWindow* window = state.window.get();
    if (!window) return true;
    if (window->checkState() != check_state::waitingKey) return true;

    // From here on the key press belongs to the check: its repeats and its
    // key-up are taken as well, whether or not a verdict follows.
    state.held_keys.insert(code);
    if (pressed_before || reject_capture_key(code, key.modifierFlags, key.repeat)) return false;

    window = state.window.get();
    if (!window) return false;
    const uint32_t modifiers = hotkey_modifiers(window->controlSelected(), window->optionSelected(),
                                                window->shiftSelected(), window->commandSelected());
    const QString keyName = target_key_name(code, QString::fromStdU16String(key.characters));
    show_capture_verdict(window, state.captured, check_combination(code, modifiers), keyName, modifiers, code);
    return false;
}

void forget_keys_down(CaptureMonitorState& state) { state.down_keys.clear(); }

std::shared_ptr<CaptureMonitorState> make_capture_monitor_state(const WindowRef& window, const CapturedCell& captured) {
    auto state = std::make_shared<CaptureMonitorState>(CaptureMonitorState{window, captured, {}, {}});
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                     [weak = std::weak_ptr<CaptureMonitorState>(state)](Qt::ApplicationState now) {
                         const auto held = weak.lock();
                         if (held && now != Qt::ApplicationActive) forget_keys_down(*held);
                     });
    return state;
}

}  // namespace vn
