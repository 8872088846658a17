#include "src/pages/plan_view.h"

#include <QStringList>

#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"
#include "ui/contract/SharedValues.h"
#include "ui/contract/StepWords.h"

namespace vn {

// --- plan view and result lists ---------------------------------------------------

QString format_plan_summary(const SequencePlan& steps) {
    QStringList parts;
    for (const SequenceStep& step : steps) {
        switch (step.action) {
        case StepAction::Wait: parts << QString::number(step.parameter) + QStringLiteral(" ms"); break;
        case StepAction::KeyDown: parts << key_name_lookup(step.key_code) + QStringLiteral(" ↓"); break;
        case StepAction::KeyUp: parts << key_name_lookup(step.key_code) + QStringLiteral(" ↑"); break;
        default: parts << key_name_lookup(step.key_code) + QStringLiteral(" ↕"); break;
        }
    }
    return parts.join(QStringLiteral(" → "));
}

void refresh_plan_view(AppWindow& window, const SequenceController& controller, RowEdit edit) {
    const uint64_t completed = controller.last_result ? controller.last_result->completed : controller.completed_steps;
    QList<SequenceStepRow> rows;
    for (std::size_t i = 0; i < controller.steps.size(); ++i) {
        const SequenceStep& step = controller.steps[i];
        rows.append({step.action == StepAction::Wait ? QString() : key_name_lookup(step.key_code), int(step.action),
                     int(step.parameter), i < completed});
    }
    window.planSteps()->updateRows(rows, edit);
    window.setPlanSummary(format_plan_summary(controller.steps));
    const PlanFault fault = validate_plan(controller.steps);
    window.setPlanValid(!fault);
    window.setPlanMessage(fault ? translate_for_window(window, *fault) : QString());
}

namespace {

// The engine's actions pick the step row's words by the same numbers.
static_assert(int(StepAction::Tap) == 0 && int(StepAction::KeyDown) == 1 && int(StepAction::KeyUp) == 2 &&
              int(StepAction::Wait) == 3);

// The row model's edit for the step list to follow: the two rows of a move
// trade places; an added step is a row appended.
RowEdit row_edit(const StepEdit& edit) {
    const auto row = qsizetype(edit.row);
    switch (edit.button) {
    case StepEdit::Button::MoveUp: return {RowEdit::Kind::SwapWithNext, row};
    case StepEdit::Button::MoveDown: return {RowEdit::Kind::SwapWithNext, row - 1};
    case StepEdit::Button::Delete: return {RowEdit::Kind::Remove, row};
    default: return {};
    }
}

}  // namespace

QString step_edit_heard(LanguageIndex language, const StepEdit& edit, const SequencePlan& steps) {
    const StepRowWords& words = kStepRowWords[language < 3 ? language : kLanguageChinese];
    const bool deleted = edit.button == StepEdit::Button::Delete;
    if (!deleted && edit.row >= steps.size()) return {};
    const SequenceStep& step = deleted ? edit.deleted : steps[edit.row];
    const auto action = std::size_t(step.action) < 4 ? std::size_t(step.action) : std::size_t(StepAction::Tap);
    const QString what = step.action == StepAction::Wait ? QString::number(step.parameter) + QStringLiteral(" ms")
                                                         : key_name_lookup(step.key_code);
    const QString row = words.numbered.toString().arg(edit.row + 1) + words.action[action].toString() + what;
    return words.heard.toString().arg(words.button[std::size_t(edit.button)].toString(), row);
}

namespace {

void show_changed_plan(AppWindow& window, SequenceController& controller, RowEdit edit) {
    controller.last_result.reset();
    controller.completed_steps = 0;
    // The step editor first: a result page emptied while still shown would
    // show, and have heard, its notice of an empty list.
    window.setSequenceTab(sequence_tab::steps);
    window.set_sent_event_rows({});
    window.set_response_rows({});
    window.setSequenceStatus(QString());
    window.setSequenceStarted(false);
    refresh_plan_view(window, controller, edit);
    if (window.professionalMode()) reset_sequence_status(window);
}

}  // namespace

void apply_plan_change(AppWindow& window, SequenceController& controller) { show_changed_plan(window, controller, {}); }

void apply_plan_change(AppWindow& window, SequenceController& controller, const StepEdit& edit) {
    show_changed_plan(window, controller, row_edit(edit));
    window.announce(Topic::Steps, step_edit_heard(window_language_index(window), edit, controller.steps));
}

void refresh_history_list(AppWindow& window, const PlanList& plans) {
    QStringList summaries;
    for (const SequencePlan& plan : plans) summaries << format_plan_summary(plan);
    window.historyEntries()->setStringList(summaries);
}

QString format_seconds(std::chrono::milliseconds offset) {
    const long long ms = offset.count();
    return QStringLiteral("%1.%2 s").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

SentEventItem sent_event_item(const SentEvent& event) {
    const QLatin1String kind = event.held         ? sent_event_kind::held
                               : event.repeat     ? sent_event_kind::repeat
                               : event.down       ? sent_event_kind::down
                               : event.up_missing ? sent_event_kind::upMissing
                                                  : sent_event_kind::up;
    return {kind, event.label, format_seconds(event.offset), event.posted};
}

namespace {

// A hotkey response's slot holds the key code in its low half and the modifiers in its high half.
constexpr uint32_t kSlotLowHalf = 0xFFFF;

// The file stem of a path; nothing when the path names no file (empty, the
// root, or ending in a parent reference). Trailing "/" and "/." name the
// component before them.
QString path_stem(QString path) {
    for (;;) {
        if (path.endsWith(QLatin1String("/.")))
            path.chop(2);
        else if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        else
            break;
    }
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String(".")) return {};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

}  // namespace

ResponseItem response_item(const ObservedResponse& response, const std::vector<SentEvent>& sent) {
    ResponseItem item;
    const QString stem = path_stem(response.path);
    item.app = stem.isEmpty() ? QStringLiteral("PID ") + QString::number(response.pid) : stem;
    item.bitness = QString::number(response.bitness) + QStringLiteral("-bit");
    if (response.bindings && response.slot < kResponseBindingCount && (*response.bindings)[response.slot].first != 0) {
        const ResponseBinding& b = (*response.bindings)[response.slot];
        item.binding = key_pair_label({b.first, b.second, b.modifiers});
    }
    if (response.link && response.link->first < sent.size() && response.link->second < sent.size()) {
        const auto seconds = [](std::chrono::milliseconds ms) { return format_seconds(ms).chopped(2); };
        item.input = seconds(sent[response.link->first].offset) + QChar(u'–') +
                     seconds(sent[response.link->second].offset) + QStringLiteral(" s");
    }
    item.responseKind = response.kind == kResponseCarbon   ? response_kind::carbon
                        : response.kind == kResponseHotkey ? response_kind::hotkey
                                                           : response_kind::notice;
    item.path = response.path;
    item.time = format_seconds(response.offset);
    if (response.kind == kResponseHotkey)
        item.detail = key_label(response.slot & kSlotLowHalf, response.slot >> 16);
    else if (response.kind != kResponseCarbon)
        item.detail = QString::number(response.slot);
    item.pid = int(response.pid);
    item.tid = int(response.tid);
    item.linked = response.link.has_value();
    return item;
}

// --- start-up -------------------------------------------------------------------------

SharedController load_sequence_controller(AppWindow& window) {
    auto controller = std::make_shared<SequenceController>();
    auto stored = load_stored_history();
    if (!stored) {
        window.setHistoryError(history_error::load);
        return controller;
    }
    controller->history = std::move(*stored);
    if (!controller->history.empty()) controller->steps = controller->history.front();
    return controller;
}

void fill_sequence_views(AppWindow& window, const SequenceController& controller) {
    QStringList names;
    for (const KeyNamePair& row : key_name_table()) names << row.name;
    window.keyOptions()->setStringList(names);
    window.setSelectedKeyIndex(key_name_position(8));
    refresh_plan_view(window, controller);
    refresh_history_list(window, controller.history);
}

}  // namespace vn
