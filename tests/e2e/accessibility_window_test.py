#!/usr/bin/python3
"""The real window as a screen reader meets it on the accessibility bus (AT-SPI).

Run inside its own D-Bus session and X server (see accessibility.cmake). The
window is driven only through the bus, with real key presses for Tab and the
target key, against a fresh world in which Holder holds ⌃⌥K and, for the
app selection panel, Grabber swallows it. Every wait polls for the state it needs under a generous
ceiling that only guards against hangs.
"""
import sys

from atspi_support import EVENTS, Atspi, actions, available, do, enabled, has, key, session, text_of, wait_for

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, [("Holder", "--hotkey", "ctrl+option+k")]) as (w, window_id, world):
        # ---- Idle page: the language combo box, then English throughout.
        language = w.find("语言", Atspi.Role.COMBO_BOX)
        assert text_of(language) == "简体中文"
        assert has(language, Atspi.StateType.EXPANDABLE) and not has(language, Atspi.StateType.EXPANDED)
        assert enabled(language) and actions(language) == ["Press", "Expand"]
        do(language, "Expand")
        wait_for(lambda: has(language, Atspi.StateType.EXPANDED), "the language menu to report expanded")
        do(w.find("English", Atspi.Role.MENU_ITEM), "Press")
        wait_for(lambda: language.get_name() == "Language" and text_of(language) == "English"
                 and not has(language, Atspi.StateType.EXPANDED), "the English window")
        w.check_tree()

        # The tags are check boxes and the mode switch two radio buttons: Qt 6.4's
        # bridge drops a push button's checkable state and a screen reader speaks
        # no push button's checked state, but it speaks theirs.
        tags = [w.find("Add " + name, Atspi.Role.CHECK_BOX) for name in ("⌃ Ctrl", "⌥ Opt", "⇧ Shift", "⌘ Cmd")]
        for tag in tags:
            assert not has(tag, Atspi.StateType.CHECKED) and enabled(tag)
            assert actions(tag) == ["Toggle"]
        normal = w.find("Normal", Atspi.Role.RADIO_BUTTON)
        assert has(normal, Atspi.StateType.CHECKED)
        assert not has(w.find("Professional", Atspi.Role.RADIO_BUTTON), Atspi.StateType.CHECKED)
        start = w.find("Start check", Atspi.Role.PUSH_BUTTON)
        assert enabled(start) and actions(start) == ["Press"]

        idle_order = ["Add ⌃ Ctrl", "Add ⌥ Opt", "Add ⇧ Shift", "Add ⌘ Cmd", "Start check", "Open instructions",
                      "Language", "Normal", "Professional"]
        assert w.tab_cycle(window_id, idle_order[0]) == idle_order

        # The tags' toggle action ticks them; the check mark and the label follow.
        do(tags[0], "Toggle")
        do(tags[1], "Toggle")
        ctrl = w.find("Remove ⌃ Ctrl", Atspi.Role.CHECK_BOX)
        wait_for(lambda: has(ctrl, Atspi.StateType.CHECKED), "the Control tag to report checked")

        # ---- A capture: the tags are disabled while the window waits for the key.
        do(start, "Press")
        cancel = w.find("Cancel", Atspi.Role.PUSH_BUTTON)
        wait_for(lambda: not any(enabled(w.find(n)) for n in ("Remove ⌃ Ctrl", "Remove ⌥ Opt", "Add ⇧ Shift", "Add ⌘ Cmd")),
                 "the tags to report disabled while a key is awaited")
        assert enabled(cancel)
        w.check_tree()
        key(window_id, "k")

        # ---- The verdict: the tags come back, the combination is named.
        w.find("Registration conflict found", Atspi.Role.LABEL)
        wait_for(lambda: enabled(w.find("Remove ⌃ Ctrl")), "the tags to report enabled again")
        w.check_tree()
        locate = w.find("Locate the app", Atspi.Role.PUSH_BUTTON)
        assert w.tab_cycle(window_id, "Remove ⌃ Ctrl") == ["Remove ⌃ Ctrl", "Remove ⌥ Opt", "Add ⇧ Shift", "Add ⌘ Cmd", "Locate the app",
                         "Check global listeners", "Open instructions", "Language", "Normal", "Professional"]

        # While the receiver probe runs every other control reports disabled, and enabled again after.
        EVENTS.clear()
        do(locate, "Press")
        w.find("Holder is using it", Atspi.Role.LABEL)
        for name in ("Open instructions", "Language", "Normal", "Professional", "Remove ⌃ Ctrl"):
            wait_for(lambda: (name, "enabled", 0) in EVENTS, f"{name!r} to report disabled during the probe")
            wait_for(lambda: EVENTS.index((name, "enabled", 0)) < len(EVENTS) - 1 - EVENTS[::-1].index((name, "enabled", 1)),
                     f"{name!r} to report enabled after the probe")
        w.check_tree()

        # ---- The app selection panel: Start check is enabled exactly while 1..6 apps are ticked,
        # and Tab stays among the panel's own controls.
        world("program", "start", "Grabber", "--tap", "active:drop:ctrl+option+k")
        do(w.find("Check global listeners", Atspi.Role.PUSH_BUTTON), "Press")
        w.find("Choose apps to check", Atspi.Role.LABEL)
        grabber = wait_for(lambda: next((n for n in w.nodes() if n.get_role() == Atspi.Role.CHECK_BOX
                                         and n.get_name().startswith("Grabber · PID ")), None),
                           "the Grabber row")
        start_panel = w.find("Start check", Atspi.Role.PUSH_BUTTON)
        assert not has(grabber, Atspi.StateType.CHECKED) and enabled(grabber)
        assert not enabled(start_panel)
        w.check_tree()
        rows = [n.get_name() for n in w.nodes() if n.get_role() == Atspi.Role.CHECK_BOX and " · PID " in n.get_name()]
        # The candidates are one Tab stop.
        assert w.tab_cycle(window_id, rows[0]) == [rows[0], "Back", "Refresh"]
        do(grabber, "Toggle")
        wait_for(lambda: has(grabber, Atspi.StateType.CHECKED) and enabled(start_panel), "Start check to be enabled")
        assert w.tab_cycle(window_id, rows[0]) == [rows[0], "Back", "Refresh", "Start check"]
        do(grabber, "Toggle")
        wait_for(lambda: not enabled(start_panel), "Start check to be disabled again")
        do(w.find("Back", Atspi.Role.PUSH_BUTTON), "Press")
        w.find("Check another", Atspi.Role.PUSH_BUTTON)
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
