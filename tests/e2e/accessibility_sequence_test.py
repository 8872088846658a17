#!/usr/bin/python3
"""The Professional page as a screen reader meets it on the accessibility bus.

The window is driven through the bus (default actions, the drop-downs' lists,
the spin box's value) and by real key presses for Tab and for picking a key,
against a fresh world in which Holder holds ⌃⌥K: an empty plan, a plan built
in the step editor, two runs that leave two recent plans, and the result tabs.
Every wait polls for the state it needs under a generous ceiling.
"""
import sys

from atspi_support import (Atspi, actions, available, do, enabled, english_professional_by_actions, has, key, session,
                           text_of, wait_for)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
BUTTON, COMBO, LIST_ITEM, RADIO = (Atspi.Role.PUSH_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.LIST_ITEM,
                                 Atspi.Role.RADIO_BUTTON)


def of_role(w, role):
    return [n for n in w.nodes() if n.get_role() == role]


def labels(w):
    return [n.get_name() for n in w.nodes() if n.get_role() in (Atspi.Role.LABEL, Atspi.Role.STATIC)]


def choose(w, combo, entry):
    """Opens a drop-down by its expand action and chooses an entry of its list."""
    do(combo, "Expand")
    wait_for(lambda: has(combo, Atspi.StateType.EXPANDED), f"{combo.get_name()!r} to report expanded")
    do(w.find(entry, LIST_ITEM), "Press")
    wait_for(lambda: text_of(combo) == entry and not has(combo, Atspi.StateType.EXPANDED),
             f"the drop-down to show {entry!r} and close")


def step_buttons(w, name):
    return [n for n in of_role(w, BUTTON) if n.get_name() == name]


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, [("Holder", "--hotkey", "ctrl+option+k")]) as (w, window_id, world):
        english_professional_by_actions(w)

        # ---- Empty plan: Clear and the run button are disabled, the editor is ready.
        w.find("Add key steps below")
        w.check_tree()
        clear, run = w.find("Clear", BUTTON), w.find("Test sequence", BUTTON)
        assert not enabled(clear) and not enabled(run)
        assert actions(clear) == actions(run) == ["Press"]
        tabs = [w.find(name, RADIO) for name in ("Sequence", "Sent (0)", "Responses (0)")]
        for tab in tabs:
            # A radio button each, the chosen one checked: the state a screen reader speaks.
            assert enabled(tab) and actions(tab) == ["Press"]
        assert [has(tab, Atspi.StateType.CHECKED) for tab in tabs] == [True, False, False]
        # The step editor's fields are named by their titles; what they hold is their value.
        action, key_box = w.find("Action", COMBO), w.find("Key", COMBO)
        for combo in (action, key_box):
            assert enabled(combo) and actions(combo) == ["Press", "Expand"]
            assert has(combo, Atspi.StateType.EXPANDABLE) and not has(combo, Atspi.StateType.EXPANDED)
        assert text_of(action) == "Tap" and text_of(key_box) not in ("", "Key")
        pick, add = w.find("Pick key", BUTTON), w.find("Add", BUTTON)
        assert enabled(pick) and enabled(add)
        editor = ["Sequence", "Sent (0)", "Responses (0)", "Pick key", "Action", "Key", "Add"]
        header = ["Open instructions", "Language", "Normal", "Professional"]
        assert w.tab_cycle(window_id, "Sequence") == editor + header

        # ---- The wait spin box: its value through the value interface and its step actions.
        choose(w, action, "Wait")
        spin = w.find("Wait (ms)", Atspi.Role.SPIN_BUTTON)
        value = spin.get_value_iface()
        assert (value.get_current_value(), value.get_minimum_value(), value.get_maximum_value()) == (100, 20, 2000)
        assert value.get_minimum_increment() == 20
        assert enabled(spin) and actions(spin) == ["Increase", "Decrease"]
        do(spin, "Increase")
        wait_for(lambda: value.get_current_value() == 120, "the spin box to step up to 120")
        value.set_current_value(40)
        wait_for(lambda: value.get_current_value() == 40 and spin.get_name() == "Wait (ms)", "the spin box to take 40")
        w.check_tree()
        assert w.tab_cycle(window_id, "Action") == ["Action", "Wait (ms)", "Add"] + header + ["Sequence", "Sent (0)",
                                                                                              "Responses (0)"]
        do(w.find("Add", BUTTON), "Press")
        w.find("Wait 40 ms")

        # ---- Picking a key: the tabs and Add are disabled until the key arrives.
        choose(w, action, "Tap")
        do(w.find("Pick key", BUTTON), "Press")
        cancel = w.find("Cancel", BUTTON)
        wait_for(lambda: not enabled(w.find("Add", BUTTON)) and not any(enabled(t) for t in of_role(w, RADIO)
                                                                        if t.get_name().startswith("Sent")),
                 "the tabs and Add to report disabled while picking")
        key(window_id, "k")
        wait_for(lambda: cancel.get_name() == "Pick key", "picking to end")
        key_box = w.find("Key", COMBO)
        wait_for(lambda: text_of(key_box) == "K", "the key drop-down to show K")
        do(w.find("Add", BUTTON), "Press")
        w.find("Tap K")

        # ---- Two rows: the moves with nowhere to go are disabled; the default actions move and delete.
        wait_for(lambda: len(step_buttons(w, "Move up")) == 2, "two step rows")
        ups, downs, deletes = (step_buttons(w, name) for name in ("Move up", "Move down", "Delete step"))
        assert [enabled(b) for b in ups] == [False, True] and [enabled(b) for b in downs] == [True, False]
        assert all(enabled(b) for b in deletes) and enabled(clear) and enabled(run)
        # Each row's buttons tell which step they act on.
        for buttons in (ups, downs, deletes):
            assert [b.get_description() for b in buttons] == ["Step 1: Wait 40 ms", "Step 2: Tap K"]
        w.check_tree()
        # The list is one Tab stop: the first step's one usable button when it was alone.
        assert w.tab_cycle(window_id, "Sequence")[3:7] == ["Delete step", "Pick key", "Action", "Key"]
        do(downs[0], "Press")
        wait_for(lambda: [n for n in labels(w) if n in ("Tap K", "Wait 40 ms")] == ["Tap K", "Wait 40 ms"],
                 "the rows to swap")

        # ---- Two runs leave two recent plans; the run button's default action starts each.
        do(run, "Press")
        wait_for(lambda: any(n.startswith("Load recent sequence: ") for n in (b.get_name() for b in of_role(w, BUTTON))),
                 "the first plan in the recent strip")
        wait_for(lambda: run.get_name() == "Test again" and enabled(run), "the first run to end")
        do(w.find("Sequence", RADIO), "Press")
        wait_for(lambda: len(step_buttons(w, "Delete step")) == 2, "the step rows again")
        do(step_buttons(w, "Delete step")[1], "Press")
        wait_for(lambda: "Wait 40 ms" not in labels(w), "the wait step to go")
        do(run, "Press")
        recent = lambda: [b for b in of_role(w, BUTTON) if b.get_name().startswith(("Load recent", "Delete recent"))]
        wait_for(lambda: len(recent()) == 4, "two plans in the recent strip")
        wait_for(lambda: run.get_name() == "Test again" and enabled(run), "the second run to end")
        assert all(enabled(b) and actions(b) == ["Press"] for b in recent())
        w.check_tree()
        strip = [b.get_name() for b in recent()]
        assert len([n for n in w.tab_cycle(window_id, "Sequence") if n in strip]) == 1, strip

        # ---- The result tabs: named texts, the run button and the tabs in the Tab order.
        sent = wait_for(lambda: next((b for b in of_role(w, RADIO) if b.get_name().startswith("Sent (")
                                      and b.get_name() != "Sent (0)"), None), "the sent events counted")
        do(sent, "Press")
        wait_for(lambda: not any(n.get_name() == "Add" for n in of_role(w, BUTTON)), "the Sent page")
        w.check_tree()
        # Tab reaches the first sent event, read as the texts of its row; the list is one stop.
        rows = of_role(w, LIST_ITEM)
        assert rows and all(actions(r) == [] and r.get_name() for r in rows)
        names = [r.get_name() for r in rows]
        assert all(n.endswith(("Down", "Up")) for n in names), names
        order = w.tab_cycle(window_id, sent.get_name())
        assert order[:3] == [sent.get_name(), "Responses (0)", names[0]] and "Test again" in order, order
        assert not set(names[1:]) & set(order), order
        do(w.find("Responses (0)", RADIO), "Press")
        w.find("No supported response observed. This does not rule out other keyboard listeners.")
        w.check_tree()

        # ---- Another language renames every control of the editor at once.
        do(w.find("Sequence", RADIO), "Press")
        language = w.find("Language", COMBO)
        do(language, "Expand")
        do(w.find("日本語", Atspi.Role.MENU_ITEM), "Press")
        for name in ("上へ", "下へ", "ステップを削除", "追加", "キーを入力", "消去"):
            w.find(name, BUTTON)
        w.find("操作", COMBO)
        assert w.find("下へ", BUTTON).get_description().startswith("ステップ 1：")
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
