#include "src/pages/owner_probe_page.h"

#include <QColor>
#include <QStringList>
#include <thread>

#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"
#include "src/pages/posting_check.h"

namespace vn {

namespace {

void show_permission_texts(AppWindow& window, const QString& label) {
    set_check_status(window, check_state::occupied, Message::AccessibilityRequired, Message::AllowThenLocate,
                     shown_as_is(label), Message::NothingSentBeforePermission, Message::LocateApp,
                     QColor(status_color::caution));
}

}  // namespace

void run_owner_probe(const OwnerProbeJob& job, const WindowRef& window, OwnerProbeBody probe) {
    // Whatever ends the probe early, the page leaves "locating" with a failure.
    run_check_then_show(job, window, probe,
                        OwnerProbeOutcome{OwnerProbeOutcome::Failed{Message::ObservationInterrupted}},
                        show_owner_result);
}

void show_owner_result(const OwnerProbeOutcome& outcome, const CancelFlag& cancel, const WindowRef& ref) {
    if (cancel && cancel->load()) return;
    AppWindow* window = ref.get();
    if (!window) return;
    // The combination's label, shown since the probe started.
    const QString label = window->combinationLabel();
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::Found>) {
                QStringList names;
                QStringList lines;
                for (const ProcessRef& receiver : kind.receivers) {
                    const QString name = app_display_name(receiver.path);
                    names << (name.isEmpty() ? QStringLiteral("PID %1").arg(receiver.pid) : name);
                    lines << QStringLiteral("PID %1 · %2").arg(QString::number(receiver.pid), receiver.path);
                }
                set_check_status(*window, check_state::ownerFound,
                                 MessageText::using_it(names.join(QStringLiteral("、")).toStdString()),
                                 shown_as_is(lines.join(u'\n')), shown_as_is(label), Message::HotkeyReceiverMatched,
                                 Message::CheckAnother, QColor(status_color::success));
                if (kind.receivers.size() == 1) window->setOwnerPath(kind.receivers.front().path);
            } else if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::NothingObserved>) {
                set_check_status(*window, check_state::error, Message::NoReceiverObserved,
                                 Message::NoMatchingHotkeyEvent, shown_as_is(label), Message::ShortcutEventsNoMatch,
                                 Message::RunAgain, QColor(status_color::caution));
            } else if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::NoPermission>) {
                show_permission_texts(*window, label);
            } else if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::Cancelled>) {
                reset_check_status(*window);
            } else {
                set_check_status(*window, check_state::error, Message::LocationDidNotComplete, kind.message,
                                 shown_as_is(label), Message::ShortcutEvents, Message::RunAgain,
                                 QColor(status_color::failure));
            }
        },
        outcome.value);
}

void locate_owner_clicked(const WindowRef& ref, const CapturedCell& captured, const CancelCell& checkCancel,
                          const WorkerCell& checkWorker) {
    AppWindow* window = ref.get();
    if (!window) return;
    if (window->checkState() == check_state::locating) return;
    if (!captured->has_value()) return;
    const CapturedCombination combination = **captured;
    const QString label = hotkey_label(combination.modifiers, combination.keyName);

    if (!accessibility_gate([&] { show_permission_texts(*window, label); })) return;

    CancelFlag cancel = make_cancel_flag();
    *checkCancel = cancel;
    set_check_status(*window, check_state::locating, Message::LocatingApp, Message::ObservingReceiver,
                     shown_as_is(label), Message::ShortcutEvents, Message::Cancel, QColor(status_color::waiting));
    take_and_join_worker(checkWorker);
    OwnerProbeJob job{combination.keyName, combination.modifiers, combination.keyCode, cancel};
    *checkWorker = std::thread(run_owner_probe, std::move(job), ref, probe_receivers);
}

}  // namespace vn
