// The step editor's callback handlers.
#include "src/pages/sequence_editor.h"

#include "platform/accessibility.h"
#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"
#include "src/pages/plan_view.h"
#include "ui/contract/SharedValues.h"
#include "ui/contract/StepVocabulary.h"

namespace vn {

namespace {

// QML sends and reads the plan's numbers through its own copy of the vocabulary.
namespace qml_action = step_action_enum;
namespace qml_op = step_edit_op_enum;
static_assert(int(StepAction::Tap) == int(qml_action::StepAction::Tap) &&
              int(StepAction::KeyDown) == int(qml_action::StepAction::KeyDown) &&
              int(StepAction::KeyUp) == int(qml_action::StepAction::KeyUp) &&
              int(StepAction::Wait) == int(qml_action::StepAction::Wait));
static_assert(int(StepEditOp::MoveUp) == int(qml_op::StepEditOp::MoveUp) &&
              int(StepEditOp::Remove) == int(qml_op::StepEditOp::Remove) &&
              int(StepEditOp::MoveDown) == int(qml_op::StepEditOp::MoveDown));

// The window's limits on a plan are the engine's.
static_assert(limit::minWaitMs == kMinWaitMs && limit::maxWaitMs == kMaxWaitMs && limit::maxPlanSteps == kMaxPlanSteps);
static_assert(limit::waitStepMs > 0 && limit::minWaitMs % limit::waitStepMs == 0 &&
              limit::maxWaitMs % limit::waitStepMs == 0);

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
    window.install(&AppWindow::editStep,
                   editor_handler(window, controller, [](AppWindow& w, SequenceController& c, int index, int op) {
                       edit_sequence_step(w, c, index, StepEditOp(op));
                   }));
    window.install(&AppWindow::togglePickKey, editor_handler(window, controller, toggle_key_picking));
    window.install(&AppWindow::pickerKeyPressed, [ref = WindowRef(&window), controller](int key_code) {
        if (AppWindow* w = ref.get()) pick_step_key(*w, *controller, key_code);
    });
}

// --- editor handlers ----------------------------------------------------------------

void add_sequence_step(AppWindow& window, SequenceController& controller) {
    if (controller.running_test || window.get_picking_key()) return;
    if (controller.steps.size() >= kMaxPlanSteps) {
        // Heard at every refused press, though the message may already stand.
        const QString message = translate_for_window(window, Message::AtMost32Steps);
        window.setPlanMessage(message);
        window.announce(Topic::Plan, message);
        return;
    }
    // The action list's row is the action's number.
    const int row_of_action = window.stepActionIndex();
    const auto action = row_of_action < 0 ? std::nullopt : step_action_from(uint32_t(row_of_action));
    if (!action) return;
    SequenceStep step;
    if (*action == StepAction::Wait) {
        step = {StepAction::Wait, 0, uint32_t(std::clamp(window.get_wait_ms(), int(kMinWaitMs), int(kMaxWaitMs)))};
    } else {
        const auto table = key_name_table();
        const int row = window.selectedKeyIndex();
        if (row < 0 || row >= int(table.size())) return;
        step = {*action, table[std::size_t(row)].code, 0};
    }
    controller.steps.push_back(step);
    apply_plan_change(window, controller, {StepEdit::Button::Add, controller.steps.size() - 1});
}

void edit_sequence_step(AppWindow& window, SequenceController& controller, int index, StepEditOp op) {
    auto& steps = controller.steps;
    if (controller.running_test || window.get_picking_key() || index < 0 || std::size_t(index) >= steps.size()) return;
    const std::size_t i = std::size_t(index);
    StepEdit edit;
    if (op == StepEditOp::MoveDown && i + 1 < steps.size()) {
        std::swap(steps[i], steps[i + 1]);
        edit = {StepEdit::Button::MoveDown, i + 1};
    } else if (op == StepEditOp::Remove) {
        edit = {StepEdit::Button::Delete, i, steps[i]};
        steps.erase(steps.begin() + index);
    } else if (op == StepEditOp::MoveUp && i > 0) {
        std::swap(steps[i], steps[i - 1]);
        edit = {StepEdit::Button::MoveUp, i - 1};
    } else {
        return;
    }
    apply_plan_change(window, controller, edit);
}

void clear_sequence_steps(AppWindow& window, SequenceController& controller) {
    if (controller.running_test || window.get_picking_key()) return;
    const bool was_empty = controller.steps.empty();
    controller.steps.clear();
    apply_plan_change(window, controller);
    // Nothing was cleared (Clear keeps the focus on an empty plan): what the empty plan lacks is heard again.
    if (was_empty) window.announce(Topic::Plan, window.planMessage());
}

void toggle_key_picking(AppWindow& window, const SequenceController& controller) {
    if (controller.running_test) return;
    if (!window.professionalMode() || window.guideOpen() || window.sequenceTab() != sequence_tab::steps ||
        window.stepActionIndex() == int(StepAction::Wait))
        return;
    window.setKeyNotListed(false);
    const bool picking = !window.get_picking_key();
    // Set first: the prompt the hint line shows as picking begins says so.
    window.setPickLeavesModifiers(picking && platform::voice_over_running());
    window.setPickingKey(picking);
    // Its start is heard through the hint line's prompt; a cancel shows nothing else.
    if (!picking) window.announce(Topic::Pick, translate_for_window(window, Message::KeyPickCanceled));
}

void handle_history_entry(AppWindow& window, SequenceController& controller, int index, bool remove) {
    if (controller.running_test || window.get_picking_key() || index < 0 ||
        std::size_t(index) >= controller.history.size())
        return;
    const SequencePlan chosen = controller.history[std::size_t(index)];
    if (!remove) {
        controller.steps = chosen;
        apply_plan_change(window, controller);
        // A loaded plan is heard whole; an edit is heard as the step it changed (apply_plan_change).
        window.announce(Topic::Steps, window.planSummary());
        return;
    }
    auto stored = rewrite_history_locked([&](PlanList plans) { return history_without(std::move(plans), chosen); });
    if (!stored) {
        window.setHistoryError(history_error::save);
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
    if (!window.get_picking_key() || controller.running_test || !window.professionalMode() || window.guideOpen() ||
        window.sequenceTab() != sequence_tab::steps || window.stepActionIndex() == int(StepAction::Wait))
        return;
    const int row = key_code < 0 ? -1 : key_name_position(KeyCode(key_code));
    if (row < 0) {
        window.setKeyNotListed(true);
        return;
    }
    window.setSelectedKeyIndex(row);
    window.setPickingKey(false);
    window.setKeyNotListed(false);
    window.announce(Topic::Pick, key_name_lookup(KeyCode(key_code)));
}

}  // namespace vn
