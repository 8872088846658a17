#pragma once
// The sequence page's views on the UI thread: the plan, the history list and
// the result lists as the window shows them, and the controller they are
// built from at start-up.
#include <QString>

#include <chrono>
#include <cstddef>
#include <vector>

#include "src/pages/messages.h"
#include "src/sequence_controller.h"
#include "ui/contract/AppWindow.h"
#include "ui/contract/StepWords.h"

namespace vn {

QString format_plan_summary(const SequencePlan& steps);
// `edit`: the step the user moved or deleted, which the step list follows.
void refresh_plan_view(AppWindow& window, const SequenceController& controller, RowEdit edit = {});

// The one step a step button changed: the button, and the step's row where it
// now stands (a deleted step: the row it stood in, and the step itself).
struct StepEdit {
    using Button = StepEditButton;
    Button button = Button::Add;
    std::size_t row = 0;
    SequenceStep deleted{};
};

// The plan shown again after a change, the page reset. A change of the whole
// plan (loaded, cleared, the mode switched) is no one step's: only a step
// edit is heard, as the button's name and the step's row in the words its
// buttons carry ("Move up, Step 1: Tap K").
void apply_plan_change(AppWindow& window, SequenceController& controller);
void apply_plan_change(AppWindow& window, SequenceController& controller, const StepEdit& edit);
// "Move up, Step 1: Tap K": what a step edit is heard as.
QString step_edit_heard(LanguageIndex language, const StepEdit& edit, const SequencePlan& steps);
void refresh_history_list(AppWindow& window, const PlanList& plans);

// "0.125 s": milliseconds as seconds with three decimals.
QString format_seconds(std::chrono::milliseconds offset);
SentEventItem sent_event_item(const SentEvent& event);
ResponseItem response_item(const ObservedResponse& response, const std::vector<SentEvent>& sent);

// Start-up: the history read without the lock and the controller built
// from it ("load" notice on failure).
SharedController load_sequence_controller(AppWindow& window);

// Start-up: key options, the row of key code 8, plan and history views.
void fill_sequence_views(AppWindow& window, const SequenceController& controller);

}  // namespace vn
