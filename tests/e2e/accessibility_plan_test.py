#!/usr/bin/python3
"""Editing and running a plan by the keyboard alone: what a screen reader is sent.

Only real key presses drive the window (xdotool into its own X server); the
accessibility bus (AT-SPI) is read for the focus and the steps, and every
event the window sends is counted. Each plan edit, a run's start and cancel,
a change of language, Clear and loading a recent sequence send as many events
with a short plan as with a long one, and well under the hundred after which a
screen reader drops what comes. The plans are stored recent sequences, loaded
rather than typed: typing them is not what is measured. An edit of the long
plan is heard as the step it changed, in that step's row words, never as the
whole plan. Every count ends at the state it measures; every wait polls for it
under a generous ceiling.
"""
import collections
import re
import sys

from atspi_support import (ANNOUNCED, KEY_J, KEY_K, STEP_BUTTONS, TAP, WAIT, Atspi, GLib, Keyboard, available, key,
                           pump, session, wait_for)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
# What a screen reader counts against its queue: every event the window sends.
SENT = []
# A run's start and cancel change the run bar's lines as the host answers, so
# a slower turn sends a few more; a plan's rows, told one by one, would add
# dozens. These are held to the bound and to that few.
TIMED = {"run", "cancel"}
TIMED_SLACK = 8
# The run's countdown, its second state: the count of a run's start ends before it.
RECENT = ("Load recent sequence: ", "Delete recent sequence: ")
COUNTDOWN = re.compile(r"Sequence starts soon|seconds until sending")


def plan(size):
    """Waits long enough that a run is still going when it is cancelled (a
    step waits 2 s at most), a step unlike its neighbours (so that moving it
    moves something), then taps."""
    return [(WAIT, 0, 2000), (TAP, KEY_J, 0), (WAIT, 0, 1000)] + [(TAP, KEY_K, 0)] * (size - 3)


def count_event(event):
    # A control that becomes unavailable or usable again under the focus is
    # told anew as a node of its own, and its former node is dropped: read
    # after that, the former node may still answer its role from the bus's
    # cache, with no name, and says it is defunct. It is gone, not an unnamed control.
    try:
        source = event.source
        role, name = source.get_role_name(), source.get_name()
        gone = not name and source.get_state_set().contains(Atspi.StateType.DEFUNCT)
        SENT.append((event.type, "gone", "") if gone else (event.type, role, name))
    except GLib.Error:
        SENT.append((event.type, "gone", ""))


def main():
    if not available():
        return 77
    # The longer plan first: the run of each plan becomes the newest recent
    # sequence, and the history keeps two.
    with session(VORNACLE, WORLD_TOOL, [], history=[plan(4), plan(30)]) as (w, window_id, world):
        kb = Keyboard(w, window_id)
        steps, press, tab_to = kb.steps, kb.press, kb.tab_to

        def counted(what, act, done, until=None):
            """The events one action sends: from its key to the state it leads
            to, or to the first event `until` names (the next state's)."""
            # A call answered by the window is a round trip: every event it
            # sent before the answer has arrived. One call, not a walk of the
            # window, so that a busy machine does not let a run end before
            # its cancel is pressed.
            w.app.get_child_count()
            pump()
            SENT.clear()
            act()
            wait_for(done, what)
            w.app.get_child_count()
            pump()
            events = list(SENT)
            if until is not None:
                ends = [i for i, e in enumerate(events) if until(e)]
                events = events[:ends[0]] if ends else events
            return collections.Counter(events)

        def heard_alone(size, what, row_text):
            """After an edit of the long plan: its step's row heard, and not the whole plan."""
            if size != 30:
                return
            wait_for(lambda: any(row_text in said for said in ANNOUNCED),
                     f"{row_text!r} heard after {what}; announced: {ANNOUNCED}")
            whole = [said for said in ANNOUNCED if " → " in said]
            assert not whole, f"{what} was heard as the whole plan: {whole}"

        def to_recent(end, kind):
            """By the arrows, the load or delete button of the first or last recent sequence."""
            tab_to(lambda n: n.startswith(RECENT))
            names = [n.get_name() for n in w.nodes() if n.get_role() == Atspi.Role.PUSH_BUTTON
                     and n.get_name().startswith(RECENT)]
            row = names[:2] if end == "Home" else names[-2:]
            key(window_id, end)
            wait_for(lambda: kb.focused() is not None and kb.focused().get_name() in row, f"{end} in the recent list")
            target = row[0] if kind == "Load" else row[1]
            if kb.focused().get_name() != target:
                press("Left" if kind == "Load" else "Right", target, "the recent sequence's other button")
            return target

        # ---- English, the Professional mode.
        kb.english_professional(4)
        listener = Atspi.EventListener.new(count_event)
        for kind in ("object:", "window:", "focus:"):
            listener.register(kind)

        counts = collections.defaultdict(list)
        for size in (30, 4):
            # The plan of this size, from the recent sequences (the load counted is the one below).
            to_recent("End", "Load")
            key(window_id, "space")
            wait_for(lambda: len(steps()) == size, f"the {size}-step plan loaded")
            kb.choose_action("Tap")
            tab_to("Add")
            ANNOUNCED.clear()
            counts["add"].append(counted("Add", lambda: key(window_id, "space"), lambda: len(steps()) == size + 1))
            heard_alone(size, "Add", f"Step {size + 1}: Tap ")
            # The second step, by the arrows: its Move down, then its Delete.
            tab_to(lambda n: n in STEP_BUTTONS, back=True)
            kb.step_cell(2, "Move down")
            order = steps()
            moved = order[:1] + order[2:3] + order[1:2] + order[3:]
            ANNOUNCED.clear()
            counts["move"].append(counted("Move down", lambda: key(window_id, "space"), lambda: steps() == moved))
            heard_alone(size, "Move down", "Step 3: Tap J")
            press("Right", "Delete step", "the moved step's Delete", "Step 3: Tap J")
            ANNOUNCED.clear()
            counts["delete"].append(counted("Delete step", lambda: key(window_id, "space"),
                                            lambda: len(steps()) == size))
            heard_alone(size, "Delete step", "Step 3: Tap J")
            # A run: its start (to its first state), a cancel, then a run to its end.
            # A busy machine can let a run send all its keys before the cancel's
            # key arrives: such a run measured no cancel, so it is run again.
            for _ in range(3):
                tab_to(("Test sequence", "Test again"))
                started = counted("a run started", lambda: key(window_id, "space"),
                                  lambda: kb.focused("Cancel test"), until=lambda e: COUNTDOWN.search(e[2]))
                cancelled = counted("a run cancelled", lambda: key(window_id, "space"),
                                    lambda: kb.enabled_focus("Test again"))
                if any(e[2] == "Test canceled" for e in cancelled):
                    break
            counts["run"].append(started)
            counts["cancel"].append(cancelled)
            assert any(e[2] == "Test canceled" for e in counts["cancel"][-1]), \
                f"the run ended before its cancel, three times: {counts['cancel'][-1]}"
            # The run button keeps the focus while the test's keys are released.
            # It is told anew as it becomes unavailable and available again:
            # a node gone by the time its event is read is one of its own.
            strays = [e for e in counts["cancel"][-1]
                      if e[0] == "focus:" and e[1] != "gone" and e[2] not in ("Cancel test", "Test again")]
            assert not strays, f"the focus left the run button during its cancel: {strays}"
            press("space", "Cancel test", "a run started again")
            wait_for(lambda: kb.enabled_focus("Test again"), "the run to end")
            # The language, there and back; the second switch is counted.
            tab_to("Language")
            for keyname, name in (("space", "English"), ("Up", "简体中文"), ("Return", "语言"), ("space", "简体中文"),
                                  ("Down", "English")):
                press(keyname, name, "the language menu")
            counts["language"].append(counted("English again", lambda: key(window_id, "Return"),
                                              lambda: kb.focused("Language")))
            tab_to("Clear", back=True)
            counts["clear after a run"].append(counted("Clear after a run", lambda: key(window_id, "space"),
                                                       lambda: steps() == []))
            # The plan just run is the newest recent sequence: loaded into the empty plan.
            to_recent("Home", "Load")
            counts["load"].append(counted("a recent sequence loaded", lambda: key(window_id, "space"),
                                          lambda: len(steps()) == size))
            # Removed again, so that the next plan meets as many recent sequences as this one.
            remove = to_recent("Home", "Delete")
            key(window_id, "space")
            wait_for(lambda: not any(n.get_name() == remove for n in w.nodes()), "the sequence removed")
            tab_to("Clear", back=True)
            counts["clear"].append(counted("Clear", lambda: key(window_id, "space"), lambda: steps() == []))
        # The announcer's voices are left out of the comparison: they speak on
        # their own clock, so a slow turn may move one into the next count.
        for action, (long, short) in counts.items():
            total = sum(short.values()), sum(long.values())
            print(f"{action}: {total[0]} events at 4 steps, {total[1]} at 30", flush=True)
            rows = [sum(n for e, n in c.items() if e[1] != "notification") for c in (short, long)]
            grows = abs(rows[1] - rows[0]) > TIMED_SLACK if action in TIMED else rows[0] != rows[1]
            assert not grows and max(total) < 50, f"{action} sends {total}: {short} / {long}"
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
