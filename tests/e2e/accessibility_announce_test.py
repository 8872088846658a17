#!/usr/bin/python3
"""What the window announces, heard as a screen reader hears it: the shown
notification node on the accessibility bus (AT-SPI).

The window is driven as in the other accessibility tests (default actions
through the bus, real key presses for Tab and the target key) through a normal
check, a receiver probe, a listener check, the Professional page, a plan hint
and a sequence run, against a fresh world in which Holder holds ⌃⌥K and
Grabber swallows it. Each step lists what must be announced after it, each
text once, and what must stay unsaid; a focused button's new label counts
among them. Every text heard is also asked of the system's screen reader (the
session checks it), a verdict and a refusal ahead of what the reader is
saying, the countdown after it. Every wait polls under a generous ceiling that
only guards against hangs.
"""
import sys

from atspi_support import ANNOUNCED, VOICES, Atspi, do, has, key, requested, session, available, wait_for

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
RING = 8  # the announcer's notification nodes (Announcer::kVoices)
# How the system's reader is asked to speak a request holding the text.
PRIORITY = {"Registration conflict found ⌃ + ⌥ + K": "high", "Key picking canceled": "high",
            "2 seconds until sending": "medium", "Test canceled": "high"}
BUTTON, CHECK, RADIO, COMBO, LIST_ITEM = (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
                                         Atspi.Role.COMBO_BOX, Atspi.Role.LIST_ITEM)


def choose(w, combo, entry):
    do(combo, "Expand")
    wait_for(lambda: has(combo, Atspi.StateType.EXPANDED), f"{combo.get_name()!r} to open")
    do(w.find(entry, LIST_ITEM), "Press")
    wait_for(lambda: not has(combo, Atspi.StateType.EXPANDED), f"{combo.get_name()!r} to close")


def main():
    if not available():
        return 77
    programs = [("Holder", "--hotkey", "ctrl+option+k"), ("Grabber", "--tap", "active:drop:ctrl+option+k")]
    with session(VORNACLE, WORLD_TOOL, programs) as (w, window_id, world):
        def press(name, role=BUTTON):
            return lambda: do(w.find(name, role), "Press")

        def tick_grabber():
            row = wait_for(lambda: next((n for n in w.nodes() if n.get_role() == Atspi.Role.CHECK_BOX
                                         and n.get_name().startswith("Grabber · PID ")), None), "the Grabber row")
            do(row, "Toggle")
            wait_for(lambda: has(row, Atspi.StateType.CHECKED), "Grabber to be ticked")

        def language(entry):
            def act():
                combo = next(n for n in w.nodes() if n.get_role() == COMBO and n.get_name() in ("语言", "Language"))
                do(combo, "Expand")
                do(w.find(entry, Atspi.Role.MENU_ITEM), "Press")
            return act

        def start_check():
            for tag in ("Add ⌃ Ctrl", "Add ⌥ Opt"):
                do(w.find(tag, CHECK), "Toggle")
            w.find("Remove ⌥ Opt", CHECK)
            # The focused button's rename to Cancel is heard, though the capture takes the keys.
            w.tab_to(window_id, "Start check")
            do(w.find("Start check", BUTTON), "Press")

        def key_up_first():
            choose(w, w.find("Action", COMBO), "Key up")
            do(w.find("Add", BUTTON), "Press")

        def pick_key():
            choose(w, w.find("Action", COMBO), "Key down")
            w.tab_to(window_id, "Pick key")
            do(w.find("Pick key", BUTTON), "Press")

        # (what, action, texts each announced exactly once, texts never announced)
        steps = [
            ("the new language, alone", language("English"), ["English"], ["Choose modifiers", "Language"]),
            ("the prompt and the focused button's new label", start_check,
             ["Press one target key Press A, F9, Space, or another target key without modifiers.", "Cancel"], []),
            # Ignored on purpose, and said so: the prompt again.
            ("a modifier alone", lambda: key(window_id, "ctrl"),
             ["Press one target key Press A, F9, Space, or another target key without modifiers."], []),
            ("a whole combination", lambda: key(window_id, "ctrl+alt+k"),
             ["Press one target key Press A, F9, Space, or another target key without modifiers."], []),
            ("the verdict and the next action", lambda: key(window_id, "k"),
             ["Registration conflict found ⌃ + ⌥ + K", "Locate the app"], []),
            # An error is a verdict too: it names the combination it judged.
            ("the locate result", press("Locate the app"),
             ["Locating the app", "No receiving app observed ⌃ + ⌥ + K", "Run again"], []),
            ("the candidates of a listener check", press("Check global listeners"),
             ["These are candidates; use of this shortcut has not been confirmed."], []),
            ("a new listing", press("Refresh"),
             ["Apps listed: ", "These are candidates; use of this shortcut has not been confirmed."], []),
            ("the listener check's progress and findings", lambda: (tick_grabber(), do(w.find("Start check", BUTTON), "Press")),
             ["Checking global listeners", "Global listener check complete Check finished. Selected listeners restored.",
              "Grabber · PID"], []),
            ("the page of a mode switch", press("Professional", RADIO),
             ["Build a key sequence Send keys in order and observe app responses."], []),
            ("a plan hint", key_up_first, ["Add Key down before Key up for this key."], []),
            ("a focused drop-down's new value", lambda: (w.tab_to(window_id, "Action"), key(window_id, "Down")),
             ["Wait"], []),
            # Picking: the prompt with the focused button's new label, then the
            # picked key's name with its label back; a cancel is said too.
            ("the prompt and a focused button's new label", pick_key,
             ["Press one key. Esc is selectable; click Cancel to stop. Cancel"], []),
            ("the picked key and the label back", lambda: key(window_id, "k"), ["K Pick key"], []),
            ("a cancelled pick", lambda: (do(w.find("Pick key", BUTTON), "Press"), do(w.find("Cancel", BUTTON), "Press")),
             ["Key picking canceled"], []),
            ("the guide's page", press("Open instructions"), ["How to use"], []),
            ("the page back from the guide", press("Close instructions"),
             ["Build a key sequence Send keys in order and observe app responses."], []),
            ("a workspace page", press("Responses (0)", RADIO),
             ["Responses (0)", "No supported response observed. This does not rule out other keyboard listeners."], []),
            ("the sequence's countdown and result", lambda: (do(w.find("Sequence", RADIO), "Press"),
                                                             do(w.find("Clear", BUTTON), "Press"),
                                                             choose(w, w.find("Action", COMBO), "Tap"),
                                                             do(w.find("Add", BUTTON), "Press"),
                                                             do(w.find("Test sequence", BUTTON), "Press")),
             ["3 seconds until sending", "2 seconds until sending", "1 seconds until sending",
              "No app response observed", "Sent ("], []),
            # From the keyboard: the first status, the focused button's new label
            # and the countdown, though they follow each other within a second.
            ("a run started from the keyboard", lambda: (w.tab_to(window_id, "Test again"), key(window_id, "Return")),
             ["Preparing test", "Cancel test", "3 seconds until sending"], []),
            ("a cancel during the countdown", lambda: key(window_id, "Return"), ["Test canceled"], []),
        ]
        for what, act, expected, unsaid in steps:
            ANNOUNCED.clear()
            VOICES.clear()
            act()
            for text in expected:
                wait_for(lambda: any(text in said for said in ANNOUNCED), f"{text!r} to be announced ({what}); "
                         f"announced so far: {ANNOUNCED}")
            # Whatever followed in the same turn has been spoken by the time the last text is.
            for text in expected:
                count = sum(said.count(text) for said in ANNOUNCED)
                assert count == 1, f"{text!r} announced {count} times ({what}): {ANNOUNCED}"
            for text in unsaid:
                assert not any(text in said for said in ANNOUNCED), f"{text!r} announced ({what}): {ANNOUNCED}"
            for text in set(expected) & PRIORITY.keys():
                asked = [priority for said, priority in requested() if text in said]
                assert asked and set(asked) == {PRIORITY[text]}, f"{text!r} requested as {asked} ({what})"
            # Orca skips a show of a node that is shown again before it gets to it:
            # a node speaks again only once the rest of the ring has, however many
            # texts a slow step gathers. A show reported twice in a row is one show.
            spoken = list(zip(ANNOUNCED, VOICES))
            shows = [voice for i, (said, voice) in enumerate(spoken) if i == 0 or spoken[i - 1] != (said, voice)]
            last = {}
            for i, voice in enumerate(shows):
                assert i - last.get(voice, -RING) >= RING, \
                    f"a voice reused before the ring came round ({what}): {spoken}"
                last[voice] = i

        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
