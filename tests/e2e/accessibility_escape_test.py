#!/usr/bin/python3
"""Escape on the normal check's page: it leaves and cancels, as the control
that does so by a click, and it is a key like any other where the window
waits for one.

Only real key presses drive the window (xdotool into its own X server); the
accessibility bus is read for the focus and what the window announces. In
English, against a fresh world where Holder holds ⌃⌥K and Grabber's listener
swallows it:
- Escape closes the usage guide and the app selection panel, and the focus
  goes back to the button that opened each;
- the wait for the target key takes Escape as the target;
- Escape cancels Locate and the listener check as their Cancel does: the page
  goes back to its start and is heard again (a listener check first switches
  the listeners back on).
Locate and the listener check may end before Escape reaches them on a busy
machine: such a try cancelled nothing, and is tried again.
Every wait polls under a generous ceiling that only guards against hangs.
"""
import sys

from atspi_support import ANNOUNCED, Atspi, Keyboard, available, has, session, wait_for

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
START = "Choose modifiers"  # the page's title at its start, heard again after a cancel
ENDED = ("Check again", "Check another", "Run again", "Locate the app")
TRIES = 3


def gone(w, name):
    return not any(n.get_name() == name for n in w.nodes())


def main():
    if not available():
        return 77
    programs = [("Holder", "--hotkey", "ctrl+option+k"), ("Grabber", "--tap", "active:drop:ctrl+option+k")]
    with session(VORNACLE, WORLD_TOOL, programs) as (w, window_id, world):
        kb = Keyboard(w, window_id)
        kb.tab_to("语言")
        kb.press("space", "简体中文", "the language menu")
        kb.press("Down", "English", "the next language")
        kb.press("Return", "Language", "English chosen")

        # ---- The usage guide: Escape closes it from its tab; the focus goes back to its button.
        kb.tab_to("Open instructions")
        kb.press("Return", "Normal check", "the guide opened")
        w.find("How to use")
        kb.press("Escape", "Open instructions", "the guide closed by Escape")
        wait_for(lambda: gone(w, "How to use"), "the guide to go")

        # ---- The wait for the target key takes Escape as its key.
        for tag in ("Add ⌃ Ctrl", "Add ⌥ Opt"):
            kb.tab_to(tag)
            kb.press("space", "Remove" + tag[3:], f"{tag!r} ticked")

        def capture(keyname):
            kb.tab_to("Start check")
            kb.press("Return", "Cancel", "the capture started")
            kb.key(keyname)
            wait_for(lambda: kb.focused() is not None and kb.focused().get_name() != "Cancel", "the verdict")

        def ended():
            """The main button once a check has ended: the page's own, not the panel's."""
            if not gone(w, "Cancel") or not gone(w, "Choose apps to check"):
                return None
            return next((n for n in w.nodes() if n.get_role() == Atspi.Role.PUSH_BUTTON
                         and n.get_name() in ("Start check",) + ENDED), None)

        def restart():
            """A tag changed, and back, brings a verdict back to the start."""
            kb.tab_to("Remove ⌃ Ctrl", back=True)
            kb.press("space", "Add ⌃ Ctrl", "the Control tag off")
            kb.press("space", "Remove ⌃ Ctrl", "the Control tag on")

        capture("Escape")
        w.find("⌃ + ⌥ + Esc", Atspi.Role.LABEL)
        restart()
        capture("k")
        w.find("Registration conflict found", Atspi.Role.LABEL)

        # ---- Locate: Grabber's listener swallows the posted combination, so
        # Locate observes for its whole time; Escape cancels it there.
        for attempt in range(TRIES):
            kb.tab_to("Locate the app")
            ANNOUNCED.clear()
            kb.key("Return")
            now = wait_for(lambda: kb.focused() is not None and kb.focused().get_name() in ("Cancel",) + ENDED[:2]
                           and kb.focused(), "Locate to start")
            if now.get_name() == "Cancel":
                kb.key("Escape")
            end = wait_for(ended, "Locate to end")
            if end.get_name() == "Start check":
                wait_for(lambda: any(said.startswith(START) for said in ANNOUNCED),
                         f"the start page to be heard after Escape; announced: {ANNOUNCED}")
                break
            print(f"Locate ended before Escape reached it (try {attempt + 1})", flush=True)
            restart()
            capture("k")
        else:
            raise AssertionError(f"Locate ended before Escape in {TRIES} tries")
        capture("k")

        # ---- The app selection panel: Escape closes it; the focus goes back to its opener.
        def grabber_row():
            """The panel's Grabber row, once it holds the focus: each opening lists the programs anew."""
            return wait_for(lambda: (lambda n: n if n is not None and n.get_role() == Atspi.Role.CHECK_BOX
                                     and n.get_name().startswith("Grabber · PID ") else None)(kb.focused()),
                            "the panel's Grabber row to hold the focus")

        kb.tab_to("Check global listeners")
        kb.key("Return")
        grabber_row()
        kb.press("Escape", "Check global listeners", "the panel closed by Escape")
        wait_for(lambda: gone(w, "Choose apps to check"), "the panel to go")

        # ---- The listener check: Escape cancels it, as its Cancel does.
        for attempt in range(TRIES):
            kb.tab_to("Check global listeners")
            kb.key("Return")
            grabber = grabber_row()
            if not has(grabber, Atspi.StateType.CHECKED):
                kb.key("space")
                wait_for(lambda: has(grabber, Atspi.StateType.CHECKED), "Grabber ticked")
            kb.tab_to("Start check")
            ANNOUNCED.clear()
            kb.key("Return")
            # The panel closes, and the focus settles on the page, before Escape.
            wait_for(lambda: gone(w, "Choose apps to check") and kb.focused() is not None, "the check to start")
            kb.key("Escape")
            end = wait_for(ended, "the listener check to end")
            if end.get_name() == "Start check":
                wait_for(lambda: any(said.startswith(START) for said in ANNOUNCED),
                         f"the start page to be heard after the cancel; announced: {ANNOUNCED}")
                break
            print(f"the listener check ended before Escape reached it (try {attempt + 1})", flush=True)
            restart()
            capture("k")
        else:
            raise AssertionError(f"the listener check ended before Escape in {TRIES} tries")
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
