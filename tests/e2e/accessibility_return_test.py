#!/usr/bin/python3
"""Where the focus comes back to, and what is heard, after a pointer click, a
page switch, a limit and a cancel.

Real key presses drive the window, and one real pointer click (xdotool into
its own X server); the accessibility bus is read for the focus, the state
changes a screen reader hears and what the window announces. In English,
against a fresh world with one stored plan of four steps, two waits among them:
- a pointer click on "Cancel" of a key pick leaves the keyboard focus on the
  button, so Space picks again;
- the step list comes back to the row and button last focused after the Sent
  tab was shown;
- a cancel while sending: the run button is told again once it can act, so the
  last thing heard of it is not its unavailable state;
- the listener panel says its six-program limit once, as the sixth is ticked.
Every wait polls under a generous ceiling that only guards against hangs.
Arguments after the two programs name the parts to run (all by default).
"""
import subprocess
import sys

from atspi_support import (ANNOUNCED, EVENTS, KEY_J, KEY_K, STEP_BUTTONS, TAP, WAIT, Atspi, Keyboard, available, has,
                           key, session, wait_for)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
PARTS = sys.argv[3:]
PLAN = [(TAP, KEY_K, 0), (WAIT, 0, 2000), (WAIT, 0, 2000), (TAP, KEY_J, 0)]
LIMIT = "Select up to 6 apps."
RUN_BUTTON = ("Cancel test", "Test again")
CANDIDATES = [f"Grabber{n}" for n in range(1, 8)]


def click(node):
    """A real pointer click in the middle of the node."""
    box = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True, timeout=30)


def pointer_cancels_pick(kb):
    kb.tab_to("Pick key")
    cancel = kb.press("space", "Cancel", "picking started")
    click(cancel)
    wait_for(lambda: kb.enabled_focus("Pick key"), "the focus on Pick key after the click on Cancel")
    # The next key acts on the button the user just used.
    kb.press("space", "Cancel", "picking started again by Space")
    kb.press("k", "Pick key", "K picked")


def step_list_keeps_its_row(kb):
    kb.tab_to(lambda n: n in STEP_BUTTONS)
    kb.step_cell(3, "Delete step")
    kb.tab_to("Sequence", back=True)
    kb.press("Right", "Sent (0)", "the Sent tab")
    kb.press("Left", "Sequence", "the Sequence tab again")
    kb.tab_to(lambda n: n in STEP_BUTTONS)
    node = kb.w.focused()
    assert (node.get_name(), node.get_description()[:8]) == ("Delete step", "Step 3: "), \
        f"the step list came back at {node.get_name()!r} of {node.get_description()!r}, not the third step's Delete"


def cancel_while_sending(kb):
    kb.tab_to(("Test sequence", "Test again"))
    kb.press("Return", "Cancel test", "the test started")
    kb.w.find("Testing sequence")
    EVENTS.clear()
    kb.key("Return")
    wait_for(lambda: kb.enabled_focus("Test again"), "the cancel to end with Test again usable under the focus")
    # A node told anew may be gone by the time its event is read: its name reads empty.
    usable = [i for i, (name, kind, value) in enumerate(EVENTS)
              if kind == "enabled" and value == 1 and name in RUN_BUTTON + ("",)]
    told = [i for i, (name, kind, value) in enumerate(EVENTS) if kind == "focused" and value == 1]
    assert usable, f"the run button never reported usable: {EVENTS}"
    # A reader presents the focused control as the focus comes to it: the
    # last time it does must be after the button can act.
    assert told and told[-1] > usable[-1] and EVENTS[told[-1]][0] == "Test again", \
        f"the run button was last told before it could act: {EVENTS}"


def listener_limit(kb, world):
    for name in CANDIDATES:
        world("program", "start", name, "--tap", "active:drop:ctrl+option+k")
    for tag in ("Add ⌃ Ctrl", "Add ⌥ Opt"):
        kb.tab_to(tag)
        kb.press("space", "Remove" + tag[3:], f"{tag!r} ticked")
    kb.tab_to("Start check")
    kb.press("Return", "Cancel", "the key capture")
    key(kb.window_id, "k")
    wait_for(lambda: kb.focused() is not None and kb.focused().get_name() != "Cancel", "the verdict")
    kb.tab_to("Check global listeners")
    key(kb.window_id, "Return")
    rows = wait_for(lambda: (lambda r: r if len(r) == len(CANDIDATES) else None)(
        [n for n in kb.w.nodes() if n.get_role() == Atspi.Role.CHECK_BOX and " · PID " in n.get_name()]),
        "every candidate listed")
    wait_for(lambda: kb.focused(rows[0].get_name()), "the first candidate focused")
    for n, row in enumerate(rows[:6]):
        if n:
            kb.press("Down", row.get_name(), f"candidate {n + 1}")
        if n == 5:
            ANNOUNCED.clear()
        key(kb.window_id, "space")
        wait_for(lambda: has(row, Atspi.StateType.CHECKED), f"candidate {n + 1} ticked")
    wait_for(lambda: any(LIMIT in said for said in ANNOUNCED), f"the limit to be heard; announced: {ANNOUNCED}")
    # The unticked row is passed by the arrows without a further word.
    key(kb.window_id, "Down")
    key(kb.window_id, "Up")
    kb.press("Down", rows[5].get_name(), "the arrows at the limit")
    heard = sum(said.count(LIMIT) for said in ANNOUNCED)
    assert heard == 1, f"the limit heard {heard} times: {ANNOUNCED}"


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, [], history=[PLAN]) as (w, window_id, world):
        kb = Keyboard(w, window_id)
        kb.english_professional(len(PLAN))
        for name, part in (("pick", pointer_cancels_pick), ("steps", step_list_keeps_its_row),
                           ("cancel", cancel_while_sending)):
            if not PARTS or name in PARTS:
                part(kb)
        if not PARTS or "limit" in PARTS:
            kb.tab_to("Normal")
            kb.key("space")
            listener_limit(kb, world)
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
