#pragma once
// The sequence page's views on the UI thread: the plan, the history list and
// the result lists as the window shows them, and the controller they are
// built from at start-up.
#include <QString>

#include <chrono>
#include <vector>

#include "src/sequence_controller.h"
#include "ui/AppWindow.h"

namespace vn {

QString format_plan_summary(const SequencePlan& steps);
// `edit`: the step the user moved or deleted, which the step list follows.
void refresh_plan_view(AppWindow& window, const SequenceController& controller, RowEdit edit = {});
void apply_plan_change(AppWindow& window, SequenceController& controller, RowEdit edit = {});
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
