#pragma once
// The step editor's vocabulary, one list for both sides: the logic reads
// StepAction::Wait and StepEditOp::MoveUp, QML reads StepAction.Wait and
// StepEditOp.MoveUp.
#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <cstdint>

namespace vn {

namespace step_action_enum {
Q_NAMESPACE
QML_NAMED_ELEMENT(StepAction)

// What a plan step does. The number is the step's word in a PlanRecord (and
// so in the history file) and the row of the editor's action list.
enum class StepAction : uint32_t { Tap = 0, KeyDown = 1, KeyUp = 2, Wait = 3 };
Q_ENUM_NS(StepAction)
}  // namespace step_action_enum

namespace step_edit_op_enum {
Q_NAMESPACE
QML_NAMED_ELEMENT(StepEditOp)

// What a step row's buttons ask of `editStep`.
enum class StepEditOp : int { MoveUp = -1, Remove = 0, MoveDown = 1 };
Q_ENUM_NS(StepEditOp)
}  // namespace step_edit_op_enum

using step_action_enum::StepAction;
using step_edit_op_enum::StepEditOp;

}  // namespace vn
