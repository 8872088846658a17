// Listing the listener candidates, the selection, and the check's worker.
#include "src/macos/filters.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <thread>

#include "native/text.h"
#include "native/vornacle_native.h"
#include "src/check_status.h"
#include "src/key_names.h"
#include "src/macos/filters_messages.h"
#include "src/messages.h"

namespace vn {

using namespace filter_text;

namespace {

constexpr int kMaxSelected = 6;
constexpr int kMaxDepth = 128;

bool is_uint32_value(const json& v) {
    return v.is_number_integer() && (v.is_number_unsigned() || v.get<int64_t>() >= 0) &&
           v.get<uint64_t>() <= UINT32_MAX;
}

QString json_qstring(const json& v) { return QString::fromStdString(v.get<std::string>()); }

}  // namespace

std::optional<json> parse_json_text(std::string_view text) {
    if (!native::valid_utf8(text)) return std::nullopt;
    bool tooDeep = false;
    json value = json::parse(
        text.begin(), text.end(),
        [&](int depth, json::parse_event_t event, json&) {
            // `depth` counts the containers around the event, so a container
            // opened at depth 128 would be the 129th level.
            const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
            if (depth > kMaxDepth || (opens && depth >= kMaxDepth)) tooDeep = true;
            return true;
        },
        false);
    if (value.is_discarded() || tooDeep) return std::nullopt;
    return value;
}

std::variant<json, QString> parse_native_json(char* text) {
    if (!text) return kCannotStart;
    auto value = parse_json_text(text);
    vn_filter_free(text);
    if (!value) return kCannotStart;
    return std::move(*value);
}

std::variant<std::vector<CandidateEntry>, QString> parse_candidates(const json& candidates) {
    std::vector<CandidateEntry> entries;
    for (const json& element : candidates) {
        if (!element.is_object()) return kCannotStart;
        const auto name = element.find("name");
        const auto path = element.find("path");
        const auto pid = element.find("pid");
        if (name == element.end() || !name->is_string() || path == element.end() || !path->is_string() ||
            pid == element.end() || !is_uint32_value(*pid))
            return kCannotStart;
        entries.push_back({json_qstring(*name), json_qstring(*path), element, pid->get<uint32_t>()});
    }
    return entries;
}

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

    const auto parsed = parse_native_json(vn_filter_candidates());
    if (const auto* message = std::get_if<QString>(&parsed)) {
        window->setAppPanelStatus(translate_message(language, *message));
        return;
    }
    const json& value = std::get<json>(parsed);
    const auto list = value.is_object() ? value.find("candidates") : value.end();
    if (!value.is_object() || list == value.end() || !list->is_array()) {
        window->setAppPanelStatus(translate_message(language, kCannotList));
        return;
    }
    auto result = parse_candidates(*list);
    if (const auto* message = std::get_if<QString>(&result)) {
        window->setAppPanelStatus(translate_message(language, *message));
        return;
    }
    auto& accepted = std::get<std::vector<CandidateEntry>>(result);
    window->setAppPanelStatus(translate_message(language, accepted.empty() ? kNoCandidates : kCandidatesOnly));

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
    if (ticked && window->selectedAppCount() >= kMaxSelected) return;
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

// ---- the check run ----

namespace {

vn_bool observe_cancel_poll(void* context) { return static_cast<std::atomic<bool>*>(context)->load() ? 1 : 0; }

using Slots = std::vector<std::unique_ptr<GuardianChild>>;

// Every program's listeners as expected (off where a guardian holds them),
// one observation, and the same check again.
std::variant<json, QString> verify_listener_states(const std::vector<CandidateEntry>& entries, const Slots& guardians,
                                                   const ListenerCheckJob& job) {
    std::vector<bool> held(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) held[i] = guardians[i] != nullptr;
    const auto states_hold = [&] { return candidates_still_match(entries, held); };
    if (!states_hold()) return kStateChanged;
    auto observation = observe_combination(job.modifiers, job.keyCode, job.cancel);
    if (std::holds_alternative<QString>(observation)) return observation;
    if (!states_hold()) return kStateChanged;
    return observation;
}

bool all_taps_saw_key(const json& observation) {
    const auto mask = observation.find("mask");
    return mask != observation.end() && mask->is_number_integer() && mask->get<int64_t>() == 63;
}

}  // namespace

bool candidates_still_match(const std::vector<CandidateEntry>& entries, const std::vector<bool>& expectDisabled) {
    json records = json::array();
    std::vector<vn_bool> flags;
    for (size_t i = 0; i < entries.size(); ++i) {
        records.push_back(entries[i].record);
        flags.push_back(i < expectDisabled.size() && expectDisabled[i] ? 1 : 0);
    }
    const std::string text = records.dump(-1, ' ', false, json::error_handler_t::replace);
    return vn_filter_validate_all(text.c_str(), flags.data(), uint32_t(flags.size())) == 0;
}

std::variant<json, QString> observe_combination(uint32_t modifiers, uint16_t keyCode, const CancelFlag& cancel) {
    const uint64_t flags = hotkey_event_flags(modifiers, keyCode);
    auto parsed = parse_native_json(vn_filter_observe(keyCode, flags, observe_cancel_poll, cancel.get()));
    if (std::holds_alternative<QString>(parsed)) return parsed;
    json& value = std::get<json>(parsed);
    if (value.is_object()) {
        const auto error = value.find("error");
        if (error != value.end() && error->is_string()) {
            const std::string code = error->get<std::string>();
            if (code == "keys") return kReleaseKeys;
            if (code == "secure") return kSecureInput;
            if (code == "permission") return kAllowAccessibility;
            return kObservationBroken;
        }
    }
    return std::move(value);
}

std::vector<ProcessRef> read_observe_receivers(const json& observation) {
    std::vector<ProcessRef> receivers;
    if (!observation.is_object()) return receivers;
    const auto list = observation.find("receivers");
    if (list == observation.end() || !list->is_array()) return receivers;
    for (const json& element : *list) {
        if (!element.is_object()) continue;
        const auto pid = element.find("pid");
        const auto path = element.find("path");
        if (pid == element.end() || !is_uint32_value(*pid) || path == element.end() || !path->is_string()) continue;
        receivers.push_back({json_qstring(*path), pid->get<uint32_t>()});
    }
    return receivers;
}

namespace {

// One listener check's state, shared by its steps.
struct ListenerCheckRun {
    const ListenerCheckJob& job;
    Slots guardians;            // the guardian holding each program's listeners off
    std::vector<bool> started;  // each program whose listeners were ever switched off
    std::vector<ProcessRef> changed;
    json allOff;  // the observation with every listener off

    explicit ListenerCheckRun(const ListenerCheckJob& j)
        : job(j), guardians(j.entries.size()), started(j.entries.size(), false) {}
};

// Before anything is switched off: every listener is as listed, and the
// combination can be observed.
std::optional<QString> check_before_start(const ListenerCheckJob& job) {
    if (job.cancel->load()) return kCannotStart;
    if (!candidates_still_match(job.entries, {})) return kStateChanged;
    if (auto baseline = observe_combination(job.modifiers, job.keyCode, job.cancel);
        const auto* message = std::get_if<QString>(&baseline))
        return *message;
    return std::nullopt;
}

// Switches program i's listeners off through a guardian of its own.
std::optional<QString> switch_off(ListenerCheckRun& run, size_t i) {
    auto startedChild = start_listener_guardian(run.job.entries[i], run.job.cancel);
    if (const auto* message = std::get_if<QString>(&startedChild)) return *message;
    run.guardians[i] = std::move(std::get<std::unique_ptr<GuardianChild>>(startedChild));
    run.started[i] = true;
    return std::nullopt;
}

// Every listener off, then one observation: the key must now get through.
std::optional<QString> switch_all_off(ListenerCheckRun& run) {
    for (size_t i = 0; i < run.job.entries.size(); ++i)
        if (auto message = switch_off(run, i)) return message;
    auto off = verify_listener_states(run.job.entries, run.guardians, run.job);
    if (const auto* message = std::get_if<QString>(&off)) return *message;
    run.allOff = std::get<json>(off);
    if (!all_taps_saw_key(run.allOff) && read_observe_receivers(run.allOff).empty()) return kStillBlocked;
    return std::nullopt;
}

// Program i's listeners back on alone, observed twice (the two must agree):
// a difference from the all-off observation names the program. Then off
// again, which must give the all-off observation back.
std::optional<QString> try_alone(ListenerCheckRun& run, size_t i) {
    const auto& entries = run.job.entries;
    std::unique_ptr<GuardianChild> child = std::move(run.guardians[i]);
    if (auto message = finish_listener_guardian(*child)) return message;
    child.reset();
    auto a = verify_listener_states(entries, run.guardians, run.job);
    if (const auto* message = std::get_if<QString>(&a)) return *message;
    auto b = verify_listener_states(entries, run.guardians, run.job);
    if (const auto* message = std::get_if<QString>(&b)) return *message;
    if (std::get<json>(a) != std::get<json>(b)) return kInconsistent;
    if (std::get<json>(a) != run.allOff) run.changed.push_back({entries[i].path, entries[i].pid});
    if (auto message = switch_off(run, i)) return message;
    auto c = verify_listener_states(entries, run.guardians, run.job);
    if (const auto* message = std::get_if<QString>(&c)) return *message;
    if (std::get<json>(c) != run.allOff) return kInconsistent;
    return std::nullopt;
}

// Every guardian still running is released, whatever happened before; then
// every listener that was switched off must be on again.
std::optional<QString> restore_all(ListenerCheckRun& run) {
    std::optional<QString> restoreError;
    for (auto& child : run.guardians) {
        if (!child) continue;
        if (auto message = finish_listener_guardian(*child)) {
            if (restoreError != kNotRestored) restoreError = *message;
        }
        child.reset();
    }
    if (restoreError) return restoreError;
    std::vector<CandidateEntry> switched;
    for (size_t i = 0; i < run.job.entries.size(); ++i)
        if (run.started[i]) switched.push_back(run.job.entries[i]);
    if (!candidates_still_match(switched, {})) return kNotRestored;
    return std::nullopt;
}

}  // namespace

ListenerCheckOutcome check_listeners(const ListenerCheckJob& job) {
    ListenerCheckRun run(job);
    // The check up to the restoration; a message ends it early.
    const auto steps = [&]() -> std::optional<QString> {
        if (auto message = check_before_start(job)) return message;
        if (auto message = switch_all_off(run)) return message;
        for (size_t i = 0; i < job.entries.size(); ++i)
            if (auto message = try_alone(run, i)) return message;
        return std::nullopt;
    };

    const std::optional<QString> failure = steps();
    ListenerCheckOutcome result;
    if (failure)
        result.value = ListenerCheckOutcome::Failed{*failure};
    else
        result.value = ListenerCheckOutcome::Done{read_observe_receivers(run.allOff), run.changed};
    if (auto restoreError = restore_all(run)) result.value = ListenerCheckOutcome::Failed{*restoreError};
    return result;
}

void run_listener_check(const ListenerCheckJob& job, ListenerCheckBody check) {
    // The guardians were released on the way out, but nothing confirmed that
    // every listener is back on.
    run_check_then_show(job, check, ListenerCheckOutcome{ListenerCheckOutcome::Failed{kNotRestored}},
                        show_listener_result);
}

void show_listener_result(const ListenerCheckOutcome& outcome, const QString& label, const CancelFlag& cancel,
                          const WindowRef& windowRef) {
    AppWindow* window = windowRef.get();
    if (!window) return;
    window->setListenerCheckRunning(false);
    const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
    if (cancel->load() && !(failed && failed->message == kNotRestored)) {
        reset_check_status(*window);
        return;
    }
    if (failed) {
        set_check_status(*window, check_state::error, QStringLiteral("全局监听检查未完成"), failed->message, label,
                         QStringLiteral("未输出定位结论"), QStringLiteral("重新检测"),
                         QColor::fromRgb(status_color::failure));
        return;
    }
    const auto& done = std::get<ListenerCheckOutcome::Done>(outcome.value);
    const LanguageIndex language = window_language_index(*window);
    QStringList lines;
    const auto section = [&](const QString& heading, const std::vector<ProcessRef>& programs) {
        if (programs.empty()) return;
        lines << translate_message(language, heading);
        for (const auto& program : programs)
            lines << app_display_name(program.path) + QStringLiteral(" · PID ") + QString::number(program.pid) +
                         QLatin1Char('\n') + program.path;
        lines << QString();
    };
    section(QStringLiteral("改变按键传递的软件"), done.changed);
    section(QStringLiteral("热键接收者"), done.receivers);
    QString title = QStringLiteral("全局监听检查完成");
    if (lines.isEmpty()) {
        lines << translate_message(language, QStringLiteral("所选软件未改变此次按键传递，不能排除未参与检查的软件。"));
        title = QStringLiteral("未确认影响此组合的软件");
    }
    set_check_status(*window, check_state::filterResult, title, QStringLiteral("检查已结束，所选监听已恢复。"), label,
                     QStringLiteral("仅检查所选软件"), QStringLiteral("重新检测"),
                     QColor::fromRgb(status_color::success));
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
    const bool trusted =
        accessibility_gate([&] { window->setAppPanelStatus(translate_message(language, kAllowThenStart)); });
    if (!trusted) return;

    std::vector<CandidateEntry> chosen = selected_candidates(*entries, *window->listenerCandidates());
    if (chosen.empty() || chosen.size() > size_t(kMaxSelected)) return;

    window->setAppPanelOpen(false);
    window->setListenerCheckRunning(true);
    const CapturedCombination combination = **captured;
    const QString label = hotkey_label(combination.modifiers, combination.keyName);
    set_check_status(*window, check_state::locating, QStringLiteral("正在检查全局监听"),
                     QStringLiteral("将多次触发此组合，结束或取消后恢复监听。"), label,
                     QStringLiteral("仅检查所选软件"), QStringLiteral("取消"), QColor::fromRgb(status_color::caution));

    CancelFlag cancel = make_cancel_flag();
    *checkCancel = cancel;
    take_and_join_worker(checkWorker);
    ListenerCheckJob job{
        combination.modifiers, combination.keyCode, combination.keyName, std::move(chosen), label, cancel, windowRef};
    *checkWorker = std::thread(run_listener_check, std::move(job), check_listeners);
}

}  // namespace vn
