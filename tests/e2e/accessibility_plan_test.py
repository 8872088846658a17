#!/usr/bin/python3
"""Composing a plan by the keyboard alone, as a screen reader hears it.

Only real key presses drive the window (xdotool into its own X server); the
accessibility bus (AT-SPI) is read for the focus, the steps and what the
window announces, and every event the window sends is counted. Against a
fresh world:
- each plan edit, a run's start and cancel, loading a recent sequence and a
  change of language send as many events with a short plan as with a long
  one, and well under the hundred after which a screen reader drops what comes;
- the limits (five seconds, 32 steps) are heard, and Add keeps the focus and
  answers Space with its refusal instead of handing the focus to a step;
- a moved step takes the focus with it, and the run button keeps it through
  a cancel;
- Clear on a result page leaves the focus on Clear and says what the empty
  plan lacks, not a result page's notice.
Every wait polls for the state it needs under a generous ceiling.
"""
import collections
import re
import sys

from atspi_support import ANNOUNCED, Atspi, GLib, available, enabled, key, pump, session, text_of, wait_for

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
BUTTON, COMBO, SPIN = Atspi.Role.PUSH_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.SPIN_BUTTON
# What a screen reader counts against its queue: every event the window sends.
SENT = []
EMPTY_PLAN = "Add key steps first."
# A run's start and cancel change the run bar's lines as the host answers, so
# a slower turn sends a few more; a plan's rows, told one by one, would add
# dozens. These are held to the bound and to that few.
TIMED = {"run", "cancel"}
TIMED_SLACK = 8

STEP = re.compile(r"(Tap|Key down|Key up) .+|Wait \d+ ms")


def count_event(event):
    try:
        SENT.append((event.type, event.source.get_role_name(), event.source.get_name()))
    except GLib.Error:
        SENT.append((event.type, "gone", ""))


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, []) as (w, window_id, world):
        def focused(name, description=None):
            node = w.focused()
            if node is None or node.get_name() != name:
                return None
            return node if description is None or node.get_description() == description else None

        def enabled_focus(name):
            node = focused(name)
            return node if node is not None and enabled(node) else None

        def press(keyname, name, what, description=None):
            """One key, then the control that must hold the focus after it."""
            key(window_id, keyname)
            return wait_for(lambda: focused(name, description), f"{what}: the focus on {name!r} after {keyname}")

        def tab_to(name, back=False):
            names = name if isinstance(name, tuple) else (name,)
            for _ in range(90):
                current = w.focused()
                if current is not None and current.get_name() in names:
                    return current
                before = current.get_name() if current is not None else None
                key(window_id, "shift+Tab" if back else "Tab")
                wait_for(lambda: w.focused() is not None and w.focused().get_name() != before,
                         f"the focus to move on from {before!r}")
            raise AssertionError(f"Tab never reached {name!r}")

        def tab_to_recent():
            """The first recent sequence's load button, by Tab."""
            for _ in range(90):
                current = w.focused()
                name = current.get_name() if current is not None else ""
                if name.startswith("Load recent sequence: "):
                    return current
                key(window_id, "Tab")
                wait_for(lambda: w.focused() is not None and w.focused().get_name() != name,
                         f"the focus to move on from {name!r}")
            raise AssertionError("Tab never reached a recent sequence")

        def steps():
            return [n.get_name() for n in w.nodes() if n.get_role() == Atspi.Role.LABEL
                    and STEP.fullmatch(n.get_name())]

        def heard(text, what):
            wait_for(lambda: any(text in said for said in ANNOUNCED), f"{text!r} to be announced ({what}); "
                     f"announced: {ANNOUNCED}")

        def add_until(count):
            while len(steps()) < count:
                before = len(steps())
                key(window_id, "space")
                wait_for(lambda: len(steps()) == before + 1, f"step {before + 1} added")

        def choose_action(name):
            action = tab_to("Action")
            before = text_of(action)
            names = ["Tap", "Key down", "Key up", "Wait"]
            steps_away = names.index(name) - names.index(before)
            for _ in range(abs(steps_away)):
                key(window_id, "Down" if steps_away > 0 else "Up")
            wait_for(lambda: text_of(action) == name, f"the {name} action")

        def counted(what, act, done):
            """The events one action sends: from its key to the state it leads to."""
            w.nodes()  # a round trip: every event sent before it has arrived
            pump()
            SENT.clear()
            act()
            wait_for(done, what)
            w.nodes()
            pump()
            return collections.Counter(SENT)

        # ---- English, the Professional mode, the Add button.
        language = tab_to("语言")
        press("space", "简体中文", "the language menu")
        press("Down", "English", "the next language")
        press("Return", "Language", "English chosen")
        tab_to("Professional")
        key(window_id, "space")
        w.find("Add key steps below")
        listener = Atspi.EventListener.new(count_event)
        for kind in ("object:", "window:", "focus:"):
            listener.register(kind)
        tab_to("Add")
        assert text_of(language) == "English"

        # ---- Each edit sends as many events to 4 steps as to 30, few enough to be heard.
        # The second step differs from its neighbours, so that moving it moves something.
        counts = collections.defaultdict(list)
        for size in (4, 30):
            tab_to("Add")
            add_until(1)
            choose_action("Wait")
            tab_to("Add")
            add_until(2)
            choose_action("Tap")
            tab_to("Add")
            add_until(size)
            counts["add"].append(counted("Add", lambda: key(window_id, "space"), lambda: len(steps()) == size + 1))
            # The second step, by Tab from the last tab of the page: its Move down, then its Delete.
            tab_to("Responses (0)")
            for name in ("Move down", "Delete step", "Move up", "Move down"):
                press("Tab", name, "the second step's buttons")
            order = steps()
            moved = order[:1] + order[2:3] + order[1:2] + order[3:]
            counts["move"].append(counted("Move down", lambda: key(window_id, "space"), lambda: steps() == moved))
            press("Tab", "Delete step", "the moved step's Delete")
            counts["delete"].append(counted("Delete step", lambda: key(window_id, "space"),
                                            lambda: len(steps()) == size))
            # A run: its start, a cancel in the countdown, then a run to its end.
            tab_to(("Test sequence", "Test again"))
            counts["run"].append(counted("a run started", lambda: key(window_id, "space"),
                                         lambda: focused("Cancel test")))
            counts["cancel"].append(counted("a run cancelled", lambda: key(window_id, "space"),
                                            lambda: enabled_focus("Test again")))
            # The run button keeps the focus while the test's keys are released.
            strays = [e for e in counts["cancel"][-1] if e[0] == "focus:" and e[2] not in ("Cancel test", "Test again")]
            assert not strays, f"the focus left the run button during its cancel: {strays}"
            press("space", "Cancel test", "a run started again")
            wait_for(lambda: enabled_focus("Test again"), "the run to end")
            # The language, there and back; the second switch is counted.
            tab_to("Language")
            for keyname, name in (("space", "English"), ("Up", "简体中文"), ("Return", "语言"), ("space", "简体中文"),
                                  ("Down", "English")):
                press(keyname, name, "the language menu")
            counts["language"].append(counted("English again", lambda: key(window_id, "Return"),
                                              lambda: focused("Language")))
            tab_to("Clear", back=True)
            counts["clear after a run"].append(counted("Clear after a run", lambda: key(window_id, "space"),
                                                       lambda: steps() == []))
            # The plan just run is the newest recent sequence: loaded into the empty plan.
            tab_to_recent()
            counts["load"].append(counted("a recent sequence loaded", lambda: key(window_id, "space"),
                                          lambda: len(steps()) == size))
            # Removed again, so that the longer plan meets as many recent sequences as the short one.
            key(window_id, "Tab")
            remove = wait_for(lambda: w.focused() is not None and
                              w.focused().get_name().startswith("Delete recent sequence: ") and w.focused().get_name(),
                              "the recent sequence's Delete")
            key(window_id, "space")
            wait_for(lambda: not any(n.get_name() == remove for n in w.nodes()), "the sequence removed")
            tab_to("Clear", back=True)
            counts["clear"].append(counted("Clear", lambda: key(window_id, "space"), lambda: steps() == []))
        # The announcer's voices are left out of the comparison: they speak on
        # their own clock, so a slow turn may move one into the next count.
        for action, (short, long) in counts.items():
            total = sum(short.values()), sum(long.values())
            print(f"{action}: {total[0]} events at 4 steps, {total[1]} at 30", flush=True)
            rows = [sum(n for e, n in c.items() if e[1] != "notification") for c in (short, long)]
            grows = abs(rows[1] - rows[0]) > TIMED_SLACK if action in TIMED else rows[0] != rows[1]
            assert not grows and max(total) < 50, f"{action} sends {total}: {short} / {long}"

        # ---- The five-second limit is heard; Add keeps the focus.
        choose_action("Wait")
        spin = tab_to("Wait (ms)")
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
        tab_to("Clear", back=True)
        key(window_id, "space")
        wait_for(lambda: steps() == [], "the plan cleared")
        choose_action("Tap")
        tab_to("Add")
        add_until(32)
        add = wait_for(lambda: focused("Add"), "Add to keep the focus at 32 steps")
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

        # ---- A moved step takes the focus along: its own button, or at the end its other move button.
        tab_to("Clear")
        key(window_id, "space")
        wait_for(lambda: steps() == [], "the plan cleared")
        for letter in "abc":
            tab_to("Pick key")
            press("Return", "Cancel", "picking started")
            press(letter, "Pick key", f"{letter.upper()} picked")
            tab_to("Add")
            press("space", "Add", f"Tap {letter.upper()} added")
        wait_for(lambda: steps() == ["Tap A", "Tap B", "Tap C"], "three steps")
        tab_to("Responses (0)")
        press("Tab", "Move down", "the first step's Move down", "Step 1: Tap A")
        press("space", "Move down", "the first step moved down", "Step 2: Tap A")
        assert steps() == ["Tap B", "Tap A", "Tap C"]
        press("space", "Move up", "the step moved to the end", "Step 3: Tap A")
        assert steps() == ["Tap B", "Tap C", "Tap A"]
        press("space", "Move up", "the step moved up again", "Step 2: Tap A")
        assert steps() == ["Tap B", "Tap A", "Tap C"]
        press("shift+Tab", "Delete step", "back to the first step", "Step 1: Tap B")
        press("shift+Tab", "Move down", "the first step's Move down", "Step 1: Tap B")
        press("space", "Move down", "the top step moved down", "Step 2: Tap B")
        press("shift+Tab", "Move up", "the moved step's Move up", "Step 2: Tap B")
        press("space", "Move down", "the step moved back to the top", "Step 1: Tap B")
        assert steps() == ["Tap B", "Tap A", "Tap C"]

        # ---- Clear on the Responses page: the focus stays on Clear, the empty plan is heard.
        responses = tab_to("Responses (0)")
        key(window_id, "space")
        w.find("No supported response observed. This does not rule out other keyboard listeners.")
        clear = tab_to("Clear", back=True)
        ANNOUNCED.clear()
        press("space", "Clear", "the plan cleared")
        heard(EMPTY_PLAN, "the empty plan")
        wait_for(lambda: steps() == [] and not enabled(clear), "the plan to be empty")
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
