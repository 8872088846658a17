#pragma once
// The step editor's callback handlers: adding, editing and clearing steps,
// the history entries, key picking and the mode switch. UI thread only.
#include "src/sequence_controller.h"
#include "ui/contract/AppWindow.h"

namespace vn {

// Start-up: the handlers of AppWindow's switchMode, clearSteps,
// historyEntryChosen, addStep, editStep, togglePickKey and pickerKeyPressed.
void install_sequence_editor_handlers(AppWindow& window, const SharedController& controller);

// --- handler bodies (each acts only on the UI thread while the window exists) ---------

void add_sequence_step(AppWindow& window, SequenceController& controller);
void edit_sequence_step(AppWindow& window, SequenceController& controller, int index, StepEditOp op);
void clear_sequence_steps(AppWindow& window, SequenceController& controller);
void toggle_key_picking(AppWindow& window, const SequenceController& controller);
void handle_history_entry(AppWindow& window, SequenceController& controller, int index, bool remove);
void switch_mode(AppWindow& window, SequenceController& controller, bool professional);
void pick_step_key(AppWindow& window, const SequenceController& controller, int key_code);

}  // namespace vn
