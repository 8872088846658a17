#!/usr/bin/python3
"""Every list is one Tab stop walked by the arrows, and a delete keeps the focus in it.

Only real key presses drive the window; the accessibility bus is read for the
focus. Against a fresh world with two stored plans, two programs that share a
hot key and two that take it away:
- a delete at the end of a long plan, after Adds, leaves the focus on the new
  last row's Delete, and one in the middle on the row that took its place; so
  does deleting a recent sequence;
- the steps (three buttons a row), the recent sequences (two), the sent
  events, the responses and the listener candidates: Tab enters each list at
  the row last focused and leaves it at once, Up/Down and Home/End walk the
  rows, Left/Right a row's buttons, each row heard as it takes the focus;
  a sent event and a response have their place in a list of their own.
"""
import re
import sys

from atspi_support import (KEY_CTRL, KEY_DOWN, KEY_J, KEY_K, KEY_OPTION, KEY_UP, STEP_BUTTONS, TAP, Atspi, Keyboard,
                           available, key, session, wait_for)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
BUTTON, CHECK, LIST_ITEM, RADIO = Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.LIST_ITEM, Atspi.Role.RADIO_BUTTON
RECENT = ("Load recent sequence: ", "Delete recent sequence: ")
# The shared hot key, answered by both holders: two responses.
HOT_KEY = [(KEY_DOWN, KEY_CTRL, 0), (KEY_DOWN, KEY_OPTION, 0), (TAP, KEY_K, 0), (KEY_UP, KEY_OPTION, 0),
           (KEY_UP, KEY_CTRL, 0)] + [(TAP, KEY_J, 0)] * 7
LONG = [(TAP, KEY_K, 0), (TAP, KEY_J, 0)] * 15
PROGRAMS = [("Holder", "--shared-hotkey", "ctrl+option+k"), ("Second", "--shared-hotkey", "ctrl+option+k")]


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, PROGRAMS, history=[HOT_KEY, LONG]) as (w, window_id, world):
        kb = Keyboard(w, window_id)
        steps, press, tab_to = kb.steps, kb.press, kb.tab_to

        def named(role, test):
            return [n.get_name() for n in w.nodes() if n.get_role() == role and test(n.get_name())]

        def step(n):
            return f"Step {n}: {steps()[n - 1]}"

        def leaves_and_returns(name, description=None, inside=lambda n: False):
            """Tab leaves the list at once; Shift+Tab comes back to the same cell."""
            key(window_id, "Tab")
            after = wait_for(lambda: (lambda f: f if f is not None and f.get_name() != name else None)(w.focused()),
                             f"Tab to leave {name!r}")
            assert not inside(after.get_name()), f"Tab from {name!r} stopped on {after.get_name()!r} in the list"
            press("shift+Tab", name, "back into the list", description)

        def walk(keyname, name, what, description=None, role=None):
            node = press(keyname, name, what, description)
            assert role is None or node.get_role() == role, f"{name!r} is a {node.get_role_name()}"
            return node

        # ---- English, the Professional mode.
        kb.english_professional(12)

        # ---- The recent sequences: two rows of two buttons.
        recent = named(BUTTON, lambda n: n.startswith(RECENT))
        assert len(recent) == 4, recent
        tab_to(recent[0])
        is_recent = lambda n: n.startswith(RECENT)
        leaves_and_returns(recent[0], inside=is_recent)
        walk("Right", recent[1], "the first row's Delete")
        walk("Down", recent[3], "Down keeps the column")
        walk("Left", recent[2], "the second row's Load")
        walk("Home", recent[0], "Home to the first row")
        walk("End", recent[2], "End to the last row")
        leaves_and_returns(recent[2], inside=is_recent)
        key(window_id, "space")
        wait_for(lambda: len(steps()) == 30, "the long plan loaded")

        # ---- A delete at the end of a long plan after Adds: the focus stays on the new last row.
        tab_to("Add")
        for count in (31, 32):
            key(window_id, "space")
            wait_for(lambda: len(steps()) == count, f"step {count} added")
        tab_to(lambda n: n in STEP_BUTTONS, back=True)
        key(window_id, "End")
        wait_for(lambda: kb.focused(description=lambda d: d.startswith("Step 32: ")), "End to the last step")
        kb.row_cell("Delete step", STEP_BUTTONS)
        for left in (31, 30):
            last = step(left)
            press("space", "Delete step", "a delete at the end", last)
            assert len(steps()) == left
        # In the middle: the next step takes the deleted one's place, and its Delete the focus.
        for _ in range(27):
            key(window_id, "Up")
        wait_for(lambda: kb.focused("Delete step", step(3)), "Up to the third step")
        following = steps()[3]
        press("space", "Delete step", "a delete in the middle", f"Step 3: {following}")
        leaves_and_returns("Delete step", f"Step 3: {following}", inside=lambda n: n in STEP_BUTTONS)
        # The arrows: the row's buttons, the rows, the ends; a button that cannot act is passed.
        walk("Left", "Move down", "Left in the row", step(3))
        walk("Left", "Move up", "Left again", step(3))
        walk("Up", "Move up", "Up keeps the column", step(2))
        walk("Up", "Move down", "the first step has no Move up", step(1))
        walk("End", "Move up", "End: the last step has no Move down", step(29))
        walk("Right", "Delete step", "Right passes the disabled Move down", step(29))
        walk("Home", "Delete step", "Home keeps the column", step(1))

        # ---- A run against the two holders: the sent events and the responses.
        tab_to("Clear", back=True)
        key(window_id, "space")
        wait_for(lambda: steps() == [], "the plan cleared")
        tab_to(is_recent)
        key(window_id, "Home")
        load = named(BUTTON, lambda n: n.startswith(RECENT[0]))[0]
        wait_for(lambda: kb.focused() is not None and kb.focused().get_name() in (load, recent[1]), "the first row")
        if kb.focused().get_name() != load:
            press("Left", load, "its Load")
        key(window_id, "space")
        wait_for(lambda: len(steps()) == 12, "the hot-key plan loaded")
        tab_to("Test sequence")
        key(window_id, "space")
        wait_for(lambda: kb.enabled_focus("Test again"), "the run to end", ceiling=120)
        responses = wait_for(lambda: next((n for n in named(RADIO, lambda n: n.startswith("Responses ("))
                                           if n != "Responses (0)"), None), "the responses counted")
        sent = named(RADIO, lambda n: n.startswith("Sent ("))[0]
        for tab in (sent, responses):
            tab_to(tab)
            key(window_id, "space")
            # A response is read with its process; a sent event is not.
            fits = (lambda n: "PID " in n) if tab == responses else (lambda n: "PID " not in n)
            # The tab tells how many rows there are; the list makes the rows
            # past its visible ones a few at a time, so wait for all of them.
            count = int(re.search(r"\((\d+)\)", tab).group(1))
            rows = wait_for(lambda: (lambda r: r if len(r) == count and all(fits(n) for n in r) else None)(
                named(LIST_ITEM, lambda n: True)), f"the {count} rows of {tab}")
            assert len(rows) >= 2, rows
            tab_to(lambda n: n in rows)
            walk("Home", rows[0], "Home to the first row", role=LIST_ITEM)
            second = walk("Down", rows[1], "Down to the second row", role=LIST_ITEM)
            # A reader tells a row's place in its own list, named as its tab.
            place = second.get_parent()
            assert (place.get_role(), place.get_name(), second.get_index_in_parent(), place.get_child_count()) == (
                Atspi.Role.LIST, tab.split(" (")[0], 1, count), (place.get_role_name(), place.get_name(),
                                                                 second.get_index_in_parent(), place.get_child_count())
            walk("End", rows[-1], "End to the last row", role=LIST_ITEM)
            walk("Up", rows[-2], "Up a row", role=LIST_ITEM)
            leaves_and_returns(rows[-2], inside=lambda n: n in rows)

        # ---- Deleting a recent sequence keeps the focus in the strip: the new last row.
        recent = named(BUTTON, lambda n: n.startswith(RECENT))
        tab_to(is_recent)
        key(window_id, "End")
        wait_for(lambda: kb.focused() is not None and kb.focused().get_name() in recent[2:], "End in the strip")
        kb.row_cell(recent[3], recent[2:])
        press("space", recent[1], "the last recent sequence deleted")

        # ---- The listener candidates, in the Normal mode's panel.
        tab_to("Normal")
        key(window_id, "space")
        for tag in ("Add ⌃ Ctrl", "Add ⌥ Opt"):
            tab_to(tag)
            key(window_id, "space")
            wait_for(lambda: kb.focused("Remove" + tag[3:]), f"{tag!r} ticked")
        tab_to("Start check")
        press("Return", "Cancel", "the key capture")
        key(window_id, "k")
        wait_for(lambda: kb.focused() is not None and kb.focused().get_name() != "Cancel", "the verdict")
        # Two programs that take the combination away: the candidates (started
        # now, as they would take the run's keys too).
        for name in ("Grabber", "Dropper"):
            world("program", "start", name, "--tap", "active:drop:ctrl+option+k")
        tab_to("Check global listeners")
        key(window_id, "Return")
        w.find("Choose apps to check", Atspi.Role.LABEL)
        candidates = wait_for(lambda: (lambda c: c if len(c) >= 2 else None)(
            named(CHECK, lambda n: " · PID " in n)), "two candidates")
        wait_for(lambda: kb.focused(candidates[0]), "the first candidate focused")
        walk("Down", candidates[1], "Down to the next candidate", role=CHECK)
        walk("End", candidates[-1], "End", role=CHECK)
        walk("Home", candidates[0], "Home", role=CHECK)
        walk("Down", candidates[1], "Down again", role=CHECK)
        press("Tab", "Back", "Tab leaves the candidates")
        press("shift+Tab", candidates[1], "back to the candidate last focused")
        ticked = press("space", candidates[1], "a candidate ticked")
        wait_for(lambda: ticked.get_state_set().contains(Atspi.StateType.CHECKED), "the tick")
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
