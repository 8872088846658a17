#include "src/plan_view.h"

#include <QStringList>

#include "src/check_status.h"
#include "src/key_names.h"
#include "src/messages.h"

namespace vn {

// --- plan view and result lists ---------------------------------------------------

QString format_plan_summary(const SequencePlan& steps) {
    QStringList parts;
    for (const SequenceStep& step : steps) {
        switch (step.action) {
        case Wait: parts << QString::number(step.parameter) + QStringLiteral(" ms"); break;
        case KeyDown: parts << key_name_lookup(step.key_code) + QStringLiteral(" ↓"); break;
        case KeyUp: parts << key_name_lookup(step.key_code) + QStringLiteral(" ↑"); break;
        default: parts << key_name_lookup(step.key_code) + QStringLiteral(" ↕"); break;
        }
    }
    return parts.join(QStringLiteral(" → "));
}

void refresh_plan_view(AppWindow& window, const SequenceController& controller) {
    const uint64_t completed = controller.last_result ? controller.last_result->completed : controller.completed_steps;
    QList<SequenceStepRow> rows;
    for (std::size_t i = 0; i < controller.steps.size(); ++i) {
        const SequenceStep& step = controller.steps[i];
        rows.append({step.action == Wait ? QString() : key_name_lookup(step.key_code), int(step.action),
                     int(step.parameter), i < completed});
    }
    window.planSteps()->setRows(std::move(rows));
    window.setPlanSummary(format_plan_summary(controller.steps));
    const auto message = validate_plan(controller.steps);
    window.setPlanValid(!message);
    window.setPlanMessage(message ? translate_for_window(window, QString::fromStdString(*message)) : QString());
}

void apply_plan_change(AppWindow& window, SequenceController& controller) {
    controller.last_result.reset();
    controller.completed_steps = 0;
    window.set_sent_event_rows({});
    window.set_response_rows({});
    window.setSequenceTab(0);
    window.setSequenceStatus(QString());
    window.setSequenceStarted(false);
    refresh_plan_view(window, controller);
    if (window.professionalMode()) reset_sequence_status(window);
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
    QString kind = event.held         ? QStringLiteral("held")
                   : event.repeat     ? QStringLiteral("repeat")
                   : event.down       ? QStringLiteral("down")
                   : event.up_missing ? QStringLiteral("up-missing")
                                      : QStringLiteral("up");
    return {kind, event.label, format_seconds(event.offset), event.posted};
}

namespace {

// The file stem of a path; nothing when the path names no file (empty, the
// root, or ending in a parent reference). Trailing "/" and "/." name the
// component before them.
QString path_stem(QString path) {
    for (;;) {
        if (path.endsWith(QLatin1String("/."))) path.chop(2);
        else if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
        else break;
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
    if (response.bindings && response.slot <= 4 && (*response.bindings)[response.slot].first != 0) {
        const ResponseBinding& b = (*response.bindings)[response.slot];
        item.binding = key_pair_label({b.first, b.second, b.modifiers});
    }
    if (response.link && response.link->first < sent.size() && response.link->second < sent.size()) {
        const auto seconds = [](std::chrono::milliseconds ms) { return format_seconds(ms).chopped(2); };
        item.input = seconds(sent[response.link->first].offset) + QChar(0x2013) +
                     seconds(sent[response.link->second].offset) + QStringLiteral(" s");
    }
    item.responseKind = response.kind == 3   ? QStringLiteral("carbon")
                        : response.kind == 1 ? QStringLiteral("hotkey")
                                             : QStringLiteral("gd-notice");
    item.path = response.path;
    item.time = format_seconds(response.offset);
    if (response.kind == 1) item.detail = key_label(response.slot & 0xFFFF, response.slot >> 16);
    else if (response.kind != 3) item.detail = QString::number(response.slot);
    item.pid = int(response.pid);
    item.tid = int(response.tid);
    item.linked = response.link.has_value();
    return item;
}

// --- start-up -------------------------------------------------------------------------

SharedController load_sequence_controller(AppWindow& window) {
    auto controller = std::make_shared<SequenceController>();
    std::optional<PlanList> stored;
    if (auto path = history_path()) {
        if (auto plans = load_sequence_history(*path)) stored = std::move(*plans);
    }
    if (!stored) {
        window.setHistoryError(QStringLiteral("load"));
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

namespace {

// The common frame: only while the window exists on the UI thread, and never
// while a test runs.
template <typename Body>
auto editor_handler(AppWindow& window, const SharedController& controller, Body body) {
    return [ref = WindowRef(&window), controller, body](auto... args) {
        AppWindow* w = ref.get();
        if (!w || controller->running_test) return;
        body(*w, *controller, args...);
    };
}

}  // namespace

void install_sequence_editor_handlers(AppWindow& window, const SharedController& controller) {
    window.install(&AppWindow::switchMode, [ref = WindowRef(&window), controller](bool professional) {
        if (AppWindow* w = ref.get()) switch_mode(*w, *controller, professional);
    });
    window.install(&AppWindow::clearSteps, editor_handler(window, controller, clear_sequence_steps));
    window.install(&AppWindow::historyEntryChosen, editor_handler(window, controller, handle_history_entry));
    window.install(&AppWindow::addStep, editor_handler(window, controller, add_sequence_step));
    window.install(&AppWindow::editStep, editor_handler(window, controller, edit_sequence_step));
    window.install(&AppWindow::togglePickKey, editor_handler(window, controller, toggle_key_picking));
    window.install(&AppWindow::pickerKeyPressed, [ref = WindowRef(&window), controller](int key_code) {
        if (AppWindow* w = ref.get()) pick_step_key(*w, *controller, key_code);
    });
}

// --- editor handlers ----------------------------------------------------------------

void add_sequence_step(AppWindow& window, SequenceController& controller) {
    if (controller.running_test || window.pickingKey()) return;
    if (controller.steps.size() >= kMaxPlanSteps) {
        window.setPlanMessage(translate_for_window(window, QStringLiteral("最多编排 32 个步骤。")));
        return;
    }
    SequenceStep step;
    const int action = window.stepActionIndex();
    if (action >= int(Tap) && action <= int(KeyUp)) {
        const auto table = key_name_table();
        const int row = window.selectedKeyIndex();
        if (row < 0 || row >= int(table.size())) return;
        step = {uint32_t(action), table[std::size_t(row)].code, 0};
    } else if (action == int(Wait)) {
        step = {Wait, 0, uint32_t(std::clamp(window.get_wait_ms(), int(kMinWaitMs), int(kMaxWaitMs)))};
    } else {
        return;
    }
    controller.steps.push_back(step);
    apply_plan_change(window, controller);
}

void edit_sequence_step(AppWindow& window, SequenceController& controller, int index, int op) {
    auto& steps = controller.steps;
    if (controller.running_test || window.pickingKey() || index < 0 || std::size_t(index) >= steps.size()) return;
    const std::size_t i = std::size_t(index);
    if (op == 1 && i + 1 < steps.size()) std::swap(steps[i], steps[i + 1]);
    else if (op == 0) steps.erase(steps.begin() + index);
    else if (op == -1 && i > 0) std::swap(steps[i], steps[i - 1]);
    else return;
    apply_plan_change(window, controller);
}

void clear_sequence_steps(AppWindow& window, SequenceController& controller) {
    if (controller.running_test || window.pickingKey()) return;
    controller.steps.clear();
    apply_plan_change(window, controller);
}

void toggle_key_picking(AppWindow& window, const SequenceController& controller) {
    if (controller.running_test) return;
    if (!window.professionalMode() || window.guideOpen() || window.sequenceTab() != 0 ||
        window.stepActionIndex() == Wait)
        return;
    window.setKeyNotListed(false);
    window.setPickingKey(!window.get_picking_key());
}

void handle_history_entry(AppWindow& window, SequenceController& controller, int index, bool remove) {
    if (controller.running_test || window.pickingKey() || index < 0 ||
        std::size_t(index) >= controller.history.size())
        return;
    const SequencePlan chosen = controller.history[std::size_t(index)];
    if (!remove) {
        controller.steps = chosen;
        apply_plan_change(window, controller);
        return;
    }
    auto stored = rewrite_history_locked([&](PlanList plans) { return history_without(std::move(plans), chosen); });
    if (!stored) {
        window.setHistoryError(QStringLiteral("save"));
        return;
    }
    controller.history = std::move(*stored);
    window.setHistoryError(QString());
    refresh_history_list(window, controller.history);
}

void switch_mode(AppWindow& window, SequenceController& controller, bool professional) {
    if (controller.running_test || window.checkState() == check_state::locating ||
        window.professionalMode() == professional)
        return;
    window.setProfessionalMode(professional);
    window.setPickingKey(false);
    window.setGuideOpen(false);
    window.setCombinationReady(false);
    window.setAppPanelOpen(false);
    apply_plan_change(window, controller);
    reset_check_status(window);
}

void pick_step_key(AppWindow& window, const SequenceController& controller, int key_code) {
    if (!window.pickingKey() || controller.running_test || !window.professionalMode() || window.guideOpen() ||
        window.sequenceTab() != 0 || window.stepActionIndex() == Wait)
        return;
    const int row = key_code < 0 ? -1 : key_name_position(KeyCode(key_code));
    if (row < 0) {
        window.setKeyNotListed(true);
        return;
    }
    window.setSelectedKeyIndex(row);
    window.setPickingKey(false);
    window.setKeyNotListed(false);
}

}  // namespace vn
