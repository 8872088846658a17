#!/usr/bin/python3
"""A plan's limits and its moves, by the keyboard alone, as a screen reader hears them.

Only real key presses drive the window; the accessibility bus is read for the
focus, the steps and what the window announces. Against a fresh world with one
stored 30-step plan:
- typing in the wait field is told as its text, and a number refused on
  Return is told again with the value kept;
- the limits (five seconds, 32 steps) are heard, and Add keeps the focus and
  answers Space with its refusal instead of handing the focus to a step;
- a moved step takes the focus with it, on the button that moved it: at
  either end that button keeps it, reads disabled and does nothing;
- Clear on a result page leaves the focus on Clear and says what the empty
  plan lacks, not a result page's notice.
"""
import sys

from atspi_support import (ANNOUNCED, EVENTS, KEY_J, KEY_K, STEP_BUTTONS, TAP, WAIT, Atspi, Keyboard, available, enabled,
                           key, session, text_of, wait_for)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
EMPTY_PLAN = "Add key steps first."
PLAN = [(WAIT, 0, 2000), (TAP, KEY_J, 0)] + [(TAP, KEY_K, 0)] * 28


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, [], history=[PLAN]) as (w, window_id, world):
        kb = Keyboard(w, window_id)
        steps, press, tab_to = kb.steps, kb.press, kb.tab_to

        def heard(text, what):
            wait_for(lambda: any(text in said for said in ANNOUNCED), f"{text!r} to be announced ({what}); "
                     f"announced: {ANNOUNCED}")

        def add_until(count):
            while len(steps()) < count:
                before = len(steps())
                key(window_id, "space")
                wait_for(lambda: len(steps()) == before + 1, f"step {before + 1} added")

        def clear():
            tab_to("Clear", back=True)
            key(window_id, "space")
            wait_for(lambda: steps() == [], "the plan cleared")

        kb.english_professional(30)
        clear()

        # ---- The five-second limit is heard; Add keeps the focus.
        kb.choose_action("Wait")
        spin = tab_to("Wait (ms)")

        # ---- Typing is told as the field's text; a number refused on Return
        # leaves the value, and the field is told again, as a reader tells no
        # value equal to the one it last spoke.
        shown, value = text_of(spin), spin.get_value_iface().get_current_value()
        EVENTS.clear()
        key(window_id, "ctrl+a")
        key(window_id, "9")
        wait_for(lambda: text_of(spin) == "9" and ("Wait (ms)", "insert", "9") in EVENTS, f"the typed 9 told: {EVENTS}")
        EVENTS.clear()
        key(window_id, "Return")
        wait_for(lambda: ("Wait (ms)", "focused", 1) in EVENTS, f"the field told again: {EVENTS}")
        spin = wait_for(lambda: kb.focused("Wait (ms)", role=Atspi.Role.SPIN_BUTTON), "the focus on the field")
        assert (text_of(spin), spin.get_value_iface().get_current_value()) == (shown, value)
        key(window_id, "ctrl+a")
        key(window_id, "2")
        for _ in range(3):
            key(window_id, "0")
        add = press("Tab", "Add", "from the wait to Add")
        wait_for(lambda: spin.get_value_iface().get_current_value() == 2000, "a wait of 2000 ms")
        press("space", "Add", "a first wait")
        press("space", "Add", "a second wait")
        ANNOUNCED.clear()
        press("space", "Add", "a third wait, past five seconds")
        heard("The sequence cannot exceed 5 seconds.", "the time limit")
        assert enabled(add) and len(steps()) == 3

        # ---- The 32-step limit: Add keeps the focus, reads disabled, and Space is refused aloud.
        clear()
        tab_to(lambda n: n.startswith("Load recent sequence: "))
        key(window_id, "space")
        wait_for(lambda: len(steps()) == 30, "the stored plan loaded")
        kb.choose_action("Tap")
        tab_to("Add")
        add_until(32)
        add = wait_for(lambda: kb.focused("Add"), "Add to keep the focus at 32 steps")
        wait_for(lambda: not enabled(add), "Add to read disabled")
        plan = steps()
        for _ in range(2):
            ANNOUNCED.clear()
            press("space", "Add", "a refused Add")
            heard("A sequence can have up to 32 steps.", "the step limit")
        assert steps() == plan
        # Tab leaves the refusing Add behind and does not come back to it.
        press("Tab", "Test sequence", "Tab from the refusing Add")
        press("shift+Tab", "Key", "Shift+Tab past the full Add")
        assert not enabled(add)

        # ---- A moved step takes the focus along on the button that moved it, at an end too.
        clear()
        for letter in "abc":
            tab_to("Pick key")
            press("Return", "Cancel", "picking started")
            press(letter, "Pick key", f"{letter.upper()} picked")
            tab_to("Add")
            press("space", "Add", f"Tap {letter.upper()} added")
        wait_for(lambda: steps() == ["Tap A", "Tap B", "Tap C"], "three steps")
        tab_to(lambda n: n in STEP_BUTTONS, back=True)
        kb.step_cell(1, "Move down")
        press("space", "Move down", "the first step moved down", "Step 2: Tap A")
        assert steps() == ["Tap B", "Tap A", "Tap C"]
        at_end = press("space", "Move down", "the step moved to the end", "Step 3: Tap A")
        assert steps() == ["Tap B", "Tap C", "Tap A"]
        wait_for(lambda: not enabled(at_end), "Move down to read disabled at the end")
        # Space there moves nothing and is answered: the button is told anew,
        # as a node of its own, unavailable. The arrow after it is taken after it.
        greyed = wait_for(lambda: (lambda n: n if n is not None and not enabled(n) else None)(kb.focused("Move down")),
                          "the greyed Move down focused")
        key(window_id, "space")
        refused = wait_for(lambda: (lambda n: n if n is not None and n.path != greyed.path else None)(
            kb.focused("Move down", "Step 3: Tap A")), "Space on the greyed Move down told as its refusal")
        assert not enabled(refused)
        press("Left", "Move up", "the moved step's Move up", "Step 3: Tap A")
        assert steps() == ["Tap B", "Tap C", "Tap A"]
        press("space", "Move up", "the step moved up again", "Step 2: Tap A")
        assert steps() == ["Tap B", "Tap A", "Tap C"]
        # Up keeps the column where it can: the top step has no Move up.
        press("Up", "Move down", "back to the first step", "Step 1: Tap B")
        press("space", "Move down", "the top step moved down", "Step 2: Tap B")
        press("Left", "Move up", "the moved step's Move up", "Step 2: Tap B")
        at_top = press("space", "Move up", "the step moved back to the top", "Step 1: Tap B")
        assert steps() == ["Tap B", "Tap A", "Tap C"]
        wait_for(lambda: not enabled(at_top), "Move up to read disabled at the top")

        # ---- Clear on the Responses page: the focus stays on Clear, the empty plan is heard.
        responses = tab_to("Responses (0)")
        key(window_id, "space")
        w.find("No supported response observed. This does not rule out other keyboard listeners.")
        clear_button = tab_to("Clear", back=True)
        ANNOUNCED.clear()
        press("space", "Clear", "the plan cleared")
        heard(EMPTY_PLAN, "the empty plan")
        wait_for(lambda: steps() == [] and not enabled(clear_button), "the plan to be empty")
        heard("Sequence", "the step editor shown")
        assert not any("No supported response" in said for said in ANNOUNCED), ANNOUNCED
        assert responses.get_name() == "Responses (0)"
        # Again: nothing to clear, said again; the focus stays.
        ANNOUNCED.clear()
        press("space", "Clear", "Clear refused")
        heard(EMPTY_PLAN, "Clear on an empty plan")
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
