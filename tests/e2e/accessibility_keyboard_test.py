#!/usr/bin/python3
"""Every road of the window by the keyboard alone, as a person without a
pointer or without sight takes it.

Only real key presses drive the window (xdotool into its own X server): no
pointer and no accessibility action. The accessibility bus (AT-SPI) is only
read, after each key, for what the page then shows and which control holds the
focus: the focus must always rest on a named control. Against a fresh world in
which Holder holds ⌃⌥K and, from the listener check on, Grabber swallows it:
the language menu, a normal check to its verdict, "Locate the app", a listener
check with Grabber ticked to its result, the Professional mode, a plan composed,
run, run again and cancelled, and the usage guide, opened on its chosen tab,
with two rounds of Tab.
Every wait polls for the state it needs under a generous ceiling.
"""
import sys

from atspi_support import Atspi, Keyboard, available, enabled, has, key, session, text_of, wait_for

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
BUTTON, CHECK, RADIO, COMBO, MENU_ITEM = (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
                                          Atspi.Role.COMBO_BOX, Atspi.Role.MENU_ITEM)


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, [("Holder", "--hotkey", "ctrl+option+k")]) as (w, window_id, world):
        kb = Keyboard(w, window_id)

        def tab_to(name, role, back=False):
            """Tab (or Shift+Tab) until the control holds the focus; every stop is a named control."""
            for _ in range(30):
                current = w.focused()
                if current is not None and current.get_name() == name and current.get_role() == role:
                    return current
                before = current.get_name() if current is not None else None
                if back:
                    key(window_id, "shift+Tab")
                    wait_for(lambda: w.focused() is not None and w.focused().get_name() != before,
                             f"Shift+Tab to move on from {before!r}")
                else:
                    w.tab(window_id, before)
            raise AssertionError(f"Tab never reached {name!r}")

        def shows(name, role=Atspi.Role.LABEL):
            return w.find(name, role)

        # ---- The language menu: Space opens it on the current row, Down moves, Return chooses.
        language = tab_to("语言", COMBO)
        row = kb.press("space", "简体中文", role=MENU_ITEM, what="the menu opened")
        assert has(language, Atspi.StateType.EXPANDED)
        # A screen reader names the menu it enters: the toolkit sends no expanded state.
        menu = row.get_parent()
        assert (menu.get_role(), menu.get_name()) == (Atspi.Role.POPUP_MENU, "语言")
        kb.press("Down", "English", role=MENU_ITEM, what="the next row")
        kb.press("Return", "Language", role=COMBO, what="English chosen")
        assert text_of(language) == "English" and not has(language, Atspi.StateType.EXPANDED)
        kb.press("space", "English", role=MENU_ITEM, what="the menu again")
        kb.press("Escape", "Language", role=COMBO, what="the menu closed")
        assert text_of(language) == "English"

        # ---- A normal check: two tags by Space, Start check by Return, then the key.
        ctrl = tab_to("Add ⌃ Ctrl", CHECK)
        kb.press("space", "Remove ⌃ Ctrl", role=CHECK, what="the Control tag ticked")
        assert has(ctrl, Atspi.StateType.CHECKED)
        tab_to("Add ⌥ Opt", CHECK)
        kb.press("space", "Remove ⌥ Opt", role=CHECK, what="the Option tag ticked")
        tab_to("Start check", BUTTON)
        # The key capture holds the focus inside the main action button, which now cancels.
        kb.press("Return", "Cancel", role=BUTTON, what="the capture started")
        shows("Press one target key")
        assert not enabled(w.find("Remove ⌃ Ctrl", CHECK))
        locate = kb.press("k", "Locate the app", role=BUTTON, what="the verdict")
        shows("Registration conflict found")
        assert enabled(w.find("Remove ⌃ Ctrl", CHECK))

        # ---- Locate the app: the button stays focused through the probe to its finding.
        kb.press("Return", "Check another", role=BUTTON, what="the receiver found")
        shows("Holder is using it")
        assert locate.get_name() == "Check another"

        # ---- A listener check: the panel takes the focus to its one row; Back and
        # Start check are reached by Tab; the result leaves the focus on the main button.
        world("program", "start", "Grabber", "--tap", "active:drop:ctrl+option+k")
        tab_to("Check global listeners", BUTTON)
        key(window_id, "Return")
        grabber = wait_for(lambda: (lambda n: n if n is not None and n.get_role() == CHECK
                                    and n.get_name().startswith("Grabber · PID ") else None)(w.focused()),
                           "the panel's Grabber row to hold the focus")
        shows("Choose apps to check")
        # The row held the focus before Space too: wait for the state itself.
        kb.key("space")
        wait_for(lambda: has(grabber, Atspi.StateType.CHECKED), "Grabber ticked")
        assert kb.focused(grabber.get_name(), role=CHECK), "the focus stays on the ticked row"
        tab_to("Back", BUTTON)
        tab_to("Refresh", BUTTON)
        start = tab_to("Start check", BUTTON)
        assert enabled(start)
        key(window_id, "Return")
        wait_for(lambda: kb.focused("Run again", role=BUTTON),
                 "the listener check's result with the focus on Run again")
        shows("Global listener check complete")
        wait_for(lambda: any("Grabber" in (n.get_name() or "") for n in w.nodes()
                             if n.get_role() == Atspi.Role.LABEL), "Grabber named in the result")

        # ---- The Professional mode: a radio button whose choice is spoken.
        professional = tab_to("Professional", RADIO)
        assert not has(professional, Atspi.StateType.CHECKED)
        kb.press("space", "Professional", role=RADIO, what="the Professional mode")
        wait_for(lambda: has(professional, Atspi.StateType.CHECKED), "Professional to report checked")
        assert not has(w.find("Normal", RADIO), Atspi.StateType.CHECKED)
        shows("Add key steps below")

        # ---- Composing: the key picked by pressing it, two taps added; the focus stays on Add.
        tab_to("Pick key", BUTTON)
        kb.press("Return", "Cancel", role=BUTTON, what="picking started")
        kb.press("k", "Pick key", role=BUTTON, what="K picked")
        # The bridge that hands every key to a screen reader re-sends it to the
        # window with one and the same time: J, then K again, then Tab are each
        # picked, and Tab moves the focus on afterwards.
        key_box = w.find("Key", COMBO)
        for name, shown in (("j", "J"), ("k", "K"), ("Tab", "Tab"), ("k", "K")):
            kb.press("Return", "Cancel", role=BUTTON, what=f"picking started for {shown}")
            kb.press(name, "Pick key", role=BUTTON, what=f"{shown} picked")
            wait_for(lambda: text_of(key_box) == shown, f"the Key box to show {shown}")
        add = tab_to("Add", BUTTON)
        assert text_of(key_box) == "K"
        kb.press("Return", "Add", role=BUTTON, what="the first step added")
        shows("Tap K")
        kb.press("space", "Add", role=BUTTON, what="the second step added")
        wait_for(lambda: len([n for n in w.nodes() if n.get_name() == "Tap K"]) == 2, "two Tap K rows")
        assert enabled(add)
        # Deleting the first row leaves the focus on the Delete step button now in its place.
        tab_to("Delete step", BUTTON, back=True)
        kb.press("Return", "Delete step", role=BUTTON, what="a step deleted")
        wait_for(lambda: len([n for n in w.nodes() if n.get_name() == "Tap K"]) == 1, "one Tap K row")

        # ---- Running to the result, then again and cancelled during the countdown.
        run = tab_to("Test sequence", BUTTON)
        kb.press("Return", "Cancel test", role=BUTTON, what="the test started")
        wait_for(lambda: run.get_name() == "Test again" and enabled(run) and has(run, Atspi.StateType.FOCUSED),
                 "the test to end with the focus on Test again")
        kb.press("Return", "Cancel test", role=BUTTON, what="the second test started")
        # The run button is disabled until the cancel ends, and then has the focus again.
        # Disabled under the focus, the button was told again as a node of its own.
        run = kb.press("Return", "Test again", role=BUTTON, what="the test cancelled")
        shows("Test canceled")
        assert enabled(run)

        # ---- The usage guide: opened from the Professional mode, its chosen tab
        # (Sequence test) takes the focus; Left chooses the other tab; forward
        # Tab comes round to both tabs again; × gives the page back.
        guide = tab_to("Open instructions", BUTTON)
        sequence_tab = kb.press("Return", "Sequence test", role=RADIO, what="the guide opened")
        shows("How to use")
        assert has(sequence_tab, Atspi.StateType.CHECKED)
        normal_tab = kb.press("Left", "Normal check", role=RADIO, what="the Normal check tab chosen")
        wait_for(lambda: has(normal_tab, Atspi.StateType.CHECKED), "the Normal check tab to report checked")
        round_names = []
        for _ in range(2):
            for name, role in (("Sequence test", RADIO), ("Open GitHub repository", BUTTON),
                               ("Close instructions", BUTTON), ("Language", COMBO), ("Normal check", RADIO)):
                node = w.tab(window_id, round_names[-1] if round_names else "Normal check")
                assert (node.get_name(), node.get_role()) == (name, role), (node.get_name(), name, round_names)
                round_names.append(name)
        tab_to("Close instructions", BUTTON)
        kb.press("Return", "Open instructions", role=BUTTON, what="the guide closed")
        assert guide.get_name() == "Open instructions"
        shows("Test again", BUTTON)
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
