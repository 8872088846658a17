#pragma once
// The step editor's vocabulary as QML reads it (StepAction.Wait,
// StepEditOp.MoveUp). The plan declares it without Qt, for the host that runs
// without the toolkit (src/professional_sequence.h); these copies carry its
// numbers for QML, and the page layer asserts that the two agree.
#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <cstdint>

namespace vn {

namespace step_action_enum {
Q_NAMESPACE
QML_NAMED_ELEMENT(StepAction)

enum class StepAction : uint32_t { Tap = 0, KeyDown = 1, KeyUp = 2, Wait = 3 };
Q_ENUM_NS(StepAction)
}  // namespace step_action_enum

namespace step_edit_op_enum {
Q_NAMESPACE
QML_NAMED_ELEMENT(StepEditOp)

enum class StepEditOp : int { MoveUp = -1, Remove = 0, MoveDown = 1 };
Q_ENUM_NS(StepEditOp)
}  // namespace step_edit_op_enum

}  // namespace vn
