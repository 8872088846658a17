#!/usr/bin/python3
"""A plan built through the accessibility interface alone, as a switch-access
client or a screen reader builds it: each drop-down opened by its action and
an entry chosen by the entry's own action, Add pressed by its action. The
plan Key down Ctrl, Key down Option, Tap K, Key up Option, Key up Ctrl is
built, its rows read as chosen, run by the run button's action, and the
response of Holder, which holds ⌃⌥K, found. Each choice is checked in the
list's value and in the added row. Every wait polls under a generous ceiling.
"""
import sys

from atspi_support import Atspi, available, do, english_professional_by_actions, has, session, text_of, wait_for

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
BUTTON, COMBO, RADIO = Atspi.Role.PUSH_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.RADIO_BUTTON
ENTRY = (Atspi.Role.LIST_ITEM, Atspi.Role.MENU_ITEM)
PLAN = [("Key down", "Ctrl"), ("Key down", "Option"), ("Tap", "K"), ("Key up", "Option"), ("Key up", "Ctrl")]


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, [("Holder", "--hotkey", "ctrl+option+k")]) as (w, window_id, world):
        english_professional_by_actions(w)

        def choose(name, entry):
            combo = w.find(name, COMBO)
            do(combo, "Press")
            wait_for(lambda: has(combo, Atspi.StateType.EXPANDED), f"the {name} list to open")
            # The expanded state is read from the window; its new entries come
            # to the client by events, which a busy machine delivers later.
            node = wait_for(lambda: next((n for n in w.nodes() if n.get_role() in ENTRY and n.get_name() == entry),
                                         None), f"the entry {entry!r} in the open {name} list")
            do(node, "Press")
            wait_for(lambda: text_of(combo) == entry and not has(combo, Atspi.StateType.EXPANDED),
                     f"the {name} list to show {entry!r} and close")

        rows = []
        for action, key_name in PLAN:
            choose("Action", action)
            choose("Key", key_name)
            do(w.find("Add", BUTTON), "Press")
            rows.append(f"{action} {key_name}")
            w.find(rows[-1])
        steps = [n.get_name() for n in w.nodes() if n.get_name() in rows]
        assert steps == rows, f"the plan reads {steps}"

        run = w.find("Test sequence", BUTTON)
        do(run, "Press")
        wait_for(lambda: run.get_name() == "Test again", "the run to end")
        responses = wait_for(lambda: next((n for n in w.nodes() if n.get_role() == RADIO
                                           and n.get_name().startswith("Responses (")
                                           and n.get_name() != "Responses (0)"), None), "a response counted")
        do(responses, "Press")
        wait_for(lambda: any("Holder" in (n.get_name() or "") for n in w.nodes()), "Holder's response shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
