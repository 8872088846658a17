#pragma once
// The steps of a key-sequence plan, as tests write them.
#include <cstdint>

#include "src/professional_sequence.h"

namespace vn::test_support {

inline SequenceStep tap(uint32_t key) { return {StepAction::Tap, key, 0}; }
inline SequenceStep down(uint32_t key) { return {StepAction::KeyDown, key, 0}; }
inline SequenceStep up(uint32_t key) { return {StepAction::KeyUp, key, 0}; }
inline SequenceStep wait(uint32_t ms) { return {StepAction::Wait, 0, ms}; }

}  // namespace vn::test_support
