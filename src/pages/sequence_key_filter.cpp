// The window-event filter of key picking: while `pickingKey` is set it takes the
// next fresh key press in the main window and reports its macOS key code through
// `pickerKeyPressed`, keeping that key's repeats and release from the toolkit;
// and it keeps the keys this program posted away from every control.
#include <QKeyEvent>
#include <QQuickWindow>

#include "base/key_classes.h"
#include "platform/accessibility.h"
#include "platform/key_event.h"
#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/sequence_key_filter.h"
#include "src/professional_sequence.h"
#include "src/sequence_runner.h"
#include "ui/contract/SharedValues.h"

namespace vn {

KeyPickFilter::KeyPickFilter(AppWindow* window, QObject* parent, platform::System system)
    : QObject(parent), window_(window), keyUpsLostUnderCommand_(platform::key_ups_lost_under_command(system)) {}

bool KeyPickFilter::eventFilter(QObject*, QEvent* event) { return filter_test_window_event(event); }

bool KeyPickFilter::filter_test_window_event(QEvent* event) {
    AppWindow* window = window_.get();
    if (!window) return false;

    const bool picking_allowed =
        window->professionalMode() && !window->guideOpen() && window->sequenceTab() == sequence_tab::steps &&
        window->stepActionIndex() != int(StepAction::Wait) && window->checkState() != check_state::sequenceTesting;
    if (!picking_allowed) window->setPickingKey(false);

    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        held_keys_.clear();
        consumed_keys_.clear();
        window->setPickingKey(false);
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key_event = *static_cast<QKeyEvent*>(event);
        // The reader is asked only where its answer counts: a press while picking.
        const bool reader_asked = key_event.type() == QEvent::KeyPress && window->get_picking_key();
        return filter_key(key_event, {platform::source_user_data(key_event), platform::mac_key_code(key_event),
                                      reader_asked && platform::voice_over_running()});
    }
    default: return false;
    }
}

bool KeyPickFilter::filter_key(const QKeyEvent& key_event, const PlatformKeyFacts& facts) {
    AppWindow* window = window_.get();
    if (!window) return false;
    // The keys the sequence test posts reach the frontmost window, which may be
    // this one: they never act on a control, nor count as held or taken here.
    if (posted_by_this_program(facts.sourceUserData)) return true;

    // A key a Mac keyboard lacks (no code: only here, never on a Mac) keeps
    // its scan code apart from every code.
    constexpr quint32 kWithoutCode = 0x10000;
    const quint32 key = facts.keyCode ? quint32(*facts.keyCode) : kWithoutCode | key_event.nativeScanCode();
    if (key_event.type() == QEvent::KeyRelease) {
        // X11 reports a held key's repeats as release/press pairs marked as
        // repeats: the key is still down, and a taken key stays taken.
        if (key_event.isAutoRepeat()) return consumed_keys_.contains(key);
        held_keys_.remove(key);
        const bool taken = consumed_keys_.remove(key);
        // A key let go while Command is down sends no release, whether it went
        // down before Command or under it: Command's own release ends them all.
        if (keyUpsLostUnderCommand_ && (key == keys::kVK_Command || key == keys::kVK_RightCommand)) {
            held_keys_.clear();
            consumed_keys_.clear();
        }
        return taken;
    }
    const bool was_held = held_keys_.contains(key);
    held_keys_.insert(key);
    if (consumed_keys_.contains(key)) return true;
    if (!window->get_picking_key()) return false;
    // Each VoiceOver command begins with Control and Option held, and Control
    // alone silences it: while it runs, a modifier is the reader's, never the
    // picked key. The Key list still offers the four (the hint says so).
    if (facts.voiceOverRunning && facts.keyCode && keys::is_modifier_key(*facts.keyCode)) return false;
    if (was_held) return true;
    consumed_keys_.insert(key);
    // Only the platform tells a repeat: a screen reader's bridge hands
    // every key event back with time 0, so equal times prove nothing.
    if (key_event.isAutoRepeat()) return true;
    if (!facts.keyCode || key_name_position(*facts.keyCode) < 0) {
        window->setKeyNotListed(true);
        return true;
    }
    emit window->pickerKeyPressed(int(*facts.keyCode));
    return true;
}

Failure install_key_pick_filter(AppWindow& window) {
    QQuickWindow* quick = window.quickWindow();
    if (!quick) return std::string("the window has no Quick window yet");
    // Held keys must repeat as presses, or an unmarked release would end the
    // hold and let the next repeat through.
    platform::request_key_repeats_as_presses();
    quick->installEventFilter(new KeyPickFilter(&window, quick));
    return std::nullopt;
}

}  // namespace vn
