#include "src/pages/check_status.h"

#include "src/pages/messages.h"
#include "ui/contract/AppWindow.h"

namespace vn {

// NOLINTNEXTLINE(readability-function-size): the state, its five texts and its colour are set as one step
void set_check_status(AppWindow& window, const QString& state, const MessageText& title, const MessageText& detail,
                      const MessageText& badge, const MessageText& note, const MessageText& action,
                      const QColor& colour) {
    // One language for all five texts, and the state before any text, so the
    // window's bindings never see a text of the new state under the old one.
    const LanguageIndex language = window_language_index(window);
    window.setCheckState(state);
    window.setStatusTitle(translate_message(language, title));
    window.setStatusDetail(translate_message(language, detail));
    window.setCombinationLabel(translate_message(language, badge));
    window.setStatusNote(translate_message(language, note));
    window.setActionLabel(translate_message(language, action));
    window.setActionEnabled(true);
    window.setStatusColor(colour);
    window.setOwnerPath(QString());
    if (state == check_state::waitingKey || state == check_state::idle) {
        window.setCombinationReady(false);
        window.setAppPanelOpen(false);
    }
}

void reset_check_status(AppWindow& window) {
    if (window.professionalMode()) {
        reset_sequence_status(window);
        return;
    }
    set_check_status(window, check_state::idle, Message::ChooseModifiers, Message::ChooseModifiersDetail,
                     Message::WaitingForKey, Message::SafeInputNote, Message::StartCheck,
                     QColor::fromRgb(status_color::waiting));
}

void reset_sequence_status(AppWindow& window) {
    set_check_status(window, check_state::sequenceIdle, Message::BuildKeySequence, Message::SequenceIdleDetail, {}, {},
                     Message::TestSequence, QColor::fromRgb(status_color::success));
    window.setActionEnabled(window.planValid());
}

void cancel_running_check(const WindowRef& ref, const CancelCell& checkCancel) {
    take_and_set_cancel(checkCancel);
    AppWindow* window = ref.get();
    if (!window) return;
    if (window->listenerCheckRunning()) {
        // The listener check must switch the listeners back on before it ends;
        // its outcome writes the next state.
        window->setStatusTitle(translate_for_window(*window, Message::RestoringListeners));
        window->setActionEnabled(false);
        return;
    }
    reset_check_status(*window);
}

void reset_normal_check(const WindowRef& ref) {
    if (AppWindow* window = ref.get()) reset_check_status(*window);
}

}  // namespace vn
