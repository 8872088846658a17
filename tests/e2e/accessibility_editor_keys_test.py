#!/usr/bin/python3
"""Return and Escape in the Professional mode, by real key presses.

Only real key presses drive the window (xdotool into its own X server); the
accessibility bus is read for the focus, the values and what the window
announces. In English, against a fresh world with one stored plan of four
steps, two two-second waits among them:
- Return opens the step editor's Action and Key lists as Space does, without
  choosing in the list it opened; in an open list Return chooses;
- in the open Key list the reader is on the highlighted entry, an entry of a
  list at its place in it, and Down moves it one place on; after Escape it is
  on the Key box again;
- Pick key takes Escape as the key picked;
- Escape cancels a sequence test in its countdown and while it sends, as its
  Cancel does: the same line heard, the focus on the run button.
Every wait polls under a generous ceiling that only guards against hangs.
"""
import sys

from atspi_support import (ANNOUNCED, KEY_J, KEY_K, TAP, WAIT, Atspi, Keyboard, available, enabled, has, session,
                           text_of, wait_for)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
PLAN = [(TAP, KEY_K, 0), (WAIT, 0, 2000), (WAIT, 0, 2000), (TAP, KEY_J, 0)]
CANCELED = "Test canceled"
TRIES = 3


def list_open(w, entry):
    """Whether an open list shows the entry `entry`: its rows exist only while it is open."""
    return any(n.get_name() == entry and has(n, Atspi.StateType.SHOWING) and n.get_role() != Atspi.Role.LABEL
               for n in w.nodes())


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, [], history=[PLAN]) as (w, window_id, world):
        kb = Keyboard(w, window_id)
        kb.english_professional(len(PLAN))

        # ---- Return opens the Action list; Escape closes it unchanged; Return in it chooses.
        action = kb.tab_to("Action")
        assert text_of(action) == "Tap"
        kb.key("Return")
        wait_for(lambda: list_open(w, "Key down"), "the Action list opened by Return")
        kb.press("Escape", "Action", "the Action list closed")
        wait_for(lambda: not list_open(w, "Key down"), "the Action list to close")
        assert text_of(action) == "Tap", f"Return chose {text_of(action)!r} in the list it opened"
        kb.key("Return")
        wait_for(lambda: list_open(w, "Key down"), "the Action list opened again")
        kb.key("Down")
        kb.key("Return")
        wait_for(lambda: text_of(action) == "Key down", "Return to choose Key down")
        wait_for(lambda: not list_open(w, "Key up"), "the Action list to close on the choice")

        # ---- Return opens the Key list; the reader walks its entries by their places.
        key_box = kb.tab_to("Key")
        shown = text_of(key_box)
        kb.key("Return")
        wait_for(lambda: list_open(w, "A"), "the Key list opened by Return")
        heard = shown
        entry = wait_for(lambda: kb.focused(heard, role=Atspi.Role.LIST_ITEM), f"the reader on {heard!r}")
        for _ in range(2):
            place, the_list = entry.get_index_in_parent(), entry.get_parent()
            assert the_list.get_role() == Atspi.Role.LIST and the_list.get_child_at_index(place).get_name() == heard
            heard = the_list.get_child_at_index(place + 1).get_name()
            kb.key("Down")
            entry = wait_for(lambda: kb.focused(heard, role=Atspi.Role.LIST_ITEM), f"Down to the next place, {heard!r}")
        kb.press("Escape", "Key", "the Key list closed", role=Atspi.Role.COMBO_BOX)
        wait_for(lambda: not list_open(w, "A"), "the Key list to close")
        assert text_of(key_box) == shown, f"Return chose {text_of(key_box)!r} in the list it opened"

        # ---- Pick key takes Escape as its key.
        kb.tab_to("Pick key")
        kb.press("Return", "Cancel", "picking started")
        kb.press("Escape", "Pick key", "Escape picked")
        wait_for(lambda: text_of(key_box) == "Esc", "Esc in the Key box")

        # ---- Escape cancels a test in its countdown, then while it sends.
        for phase, reached in (("countdown", lambda: True),
                               ("run", lambda: any(n.get_name() == "Testing sequence" for n in w.nodes()))):
            for attempt in range(TRIES):
                kb.tab_to(("Test sequence", "Test again"))
                ANNOUNCED.clear()
                kb.press("Return", "Cancel test", f"the test started for its {phase}")
                wait_for(lambda: reached() or kb.enabled_focus("Test again"), f"the test's {phase}")
                kb.key("Escape")
                run = wait_for(lambda: kb.enabled_focus("Test again"), "the test to end with Test again usable")
                if CANCELED in " ".join(ANNOUNCED) or any(n.get_name() == CANCELED for n in w.nodes()):
                    wait_for(lambda: any(CANCELED in said for said in ANNOUNCED),
                             f"the cancel to be heard; announced: {ANNOUNCED}")
                    assert enabled(run)
                    break
                print(f"the test ended before Escape reached its {phase} (try {attempt + 1})", flush=True)
            else:
                raise AssertionError(f"the test ended before Escape reached its {phase}, {TRIES} times")
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
