// The global-listener check's page: listing the candidates, the selection,
// the check's start on a worker thread and its outcome written to the window.
#include "src/pages/listener_page.h"

#include <QColor>
#include <QStringList>
#include <string>
#include <thread>

#include "src/key_names.h"
#include "src/macos/filters_messages.h"
#include "src/macos/owner_probe.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"
#include "src/pages/openers.h"
#include "src/pages/posting_check.h"
#include "ui/contract/SharedValues.h"

namespace vn {

void list_listener_candidates(const WindowRef& windowRef, const CandidateEntries& entries) {
    AppWindow* window = windowRef.get();
    if (!window) return;
    if (window->checkState() == check_state::locating) return;
    if (!window->combinationReady()) return;
    const LanguageIndex language = window_language_index(*window);

    window->setAppPanelOpen(true);
    window->setSelectedAppCount(0);
    window->listenerCandidates()->clear();
    entries->clear();

    const auto show_status = [&](Message text) { window->setAppPanelStatus(translate_message(language, text)); };
    auto result = list_candidates();
    if (!result) {
        show_status(result.error().message);
        return;
    }
    auto& accepted = *result;
    show_status(accepted.empty() ? Message::NoListenerCandidates : Message::CandidatesOnly);

    QList<ListenerCandidateRow> rows;
    for (const auto& entry : accepted) rows.push_back({entry.name, entry.path, int(entry.pid), false});
    window->listenerCandidates()->setRows(std::move(rows));
    *entries = std::move(accepted);
}

void toggle_candidate_selection(const WindowRef& windowRef, int index, bool ticked) {
    AppWindow* window = windowRef.get();
    if (!window) return;
    CandidateModel* rows = window->listenerCandidates();
    if (index < 0 || index >= rows->rowCount()) return;
    if (ticked && window->selectedAppCount() >= limit::maxListenerApps) return;
    ListenerCandidateRow row = rows->at(index);
    row.selected = ticked;
    rows->setRow(index, row);
    int count = 0;
    for (const auto& r : rows->rows()) count += r.selected ? 1 : 0;
    window->setSelectedAppCount(count);
}

std::vector<CandidateEntry> selected_candidates(const std::vector<CandidateEntry>& entries,
                                                const CandidateModel& rows) {
    std::vector<CandidateEntry> chosen;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (int(i) < rows.rowCount() && rows.at(int(i)).selected) chosen.push_back(entries[i]);
    }
    return chosen;
}

void run_listener_check(const ListenerCheckJob& job, const WindowRef& window, ListenerCheckBody check) {
    // The guardians were released on the way out, but nothing confirmed that
    // every listener is back on.
    run_check_then_show(job, window, check, ListenerCheckOutcome::failed(listener_error(ListenerFault::NotRestored)),
                        show_listener_result);
}

void show_listener_result(const ListenerCheckOutcome& outcome, const CancelFlag& cancel, const WindowRef& windowRef) {
    AppWindow* window = windowRef.get();
    if (!window) return;
    // The combination's label, shown since the check started.
    const QString label = window->combinationLabel();
    window->setListenerCheckRunning(false);
    const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
    if (cancel->load() && !(failed && failed->fault == ListenerFault::NotRestored)) {
        reset_check_status(*window);
        return;
    }
    if (failed) {
        if (failed->fault == ListenerFault::AllowListening) open_input_monitoring_settings();
        set_check_status(*window, check_state::error, Message::ListenerCheckIncomplete, failed->message,
                         shown_as_is(label), Message::NoAttribution, Message::RunAgain,
                         QColor::fromRgb(status_color::failure));
        return;
    }
    const auto& done = std::get<ListenerCheckOutcome::Done>(outcome.value);
    const LanguageIndex language = window_language_index(*window);
    QStringList lines;
    const auto section = [&](Message heading, const std::vector<ProcessRef>& programs) {
        if (programs.empty()) return;
        lines << translate_message(language, heading);
        for (const auto& program : programs)
            lines << app_display_name(program.path) + QStringLiteral(" · PID ") + QString::number(program.pid) +
                         QLatin1Char('\n') + program.path;
        lines << QString();
    };
    section(Message::AppsChangedDelivery, done.changed);
    section(Message::HotkeyReceivers, done.receivers);
    Message title = Message::ListenerCheckComplete;
    if (lines.isEmpty()) {
        lines << translate_message(language, Message::SelectedAppsChangedNothing);
        title = Message::NoAffectingAppConfirmed;
    }
    set_check_status(*window, check_state::filterResult, title, Message::ListenerCheckFinished, shown_as_is(label),
                     Message::SelectedAppsOnly, Message::RunAgain, QColor::fromRgb(status_color::success));
    window->setResultDetails(lines.join(QLatin1Char('\n')));
}

void start_listener_check(const WindowRef& windowRef, const CapturedCell& captured, const CandidateEntries& entries,
                          const CancelCell& checkCancel, const WorkerCell& checkWorker) {
    AppWindow* window = windowRef.get();
    if (!window) return;
    if (window->checkState() == check_state::locating) return;
    if (!window->appPanelOpen()) return;
    if (!captured->has_value()) return;
    const LanguageIndex language = window_language_index(*window);
    const bool trusted = accessibility_gate(
        [&] { window->setAppPanelStatus(translate_message(language, Message::AllowThenStartCheck)); },
        Access::PostAndListen);
    if (!trusted) return;

    std::vector<CandidateEntry> chosen = selected_candidates(*entries, *window->listenerCandidates());
    if (chosen.empty() || chosen.size() > size_t(limit::maxListenerApps)) return;

    window->setAppPanelOpen(false);
    window->setListenerCheckRunning(true);
    const CapturedCombination combination = **captured;
    const QString label = hotkey_label(combination.modifiers, combination.keyName);
    set_check_status(*window, check_state::locating, Message::CheckingListeners, Message::ListenerCheckDetail,
                     shown_as_is(label), Message::SelectedAppsOnly, Message::Cancel,
                     QColor::fromRgb(status_color::caution));

    CancelFlag cancel = make_cancel_flag();
    *checkCancel = cancel;
    take_and_join_worker(checkWorker);
    ListenerCheckJob job{combination.modifiers, combination.keyCode, combination.keyName, std::move(chosen), cancel};
    *checkWorker = std::thread(run_listener_check, std::move(job), windowRef, check_listeners);
}

}  // namespace vn
