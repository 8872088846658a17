#!/usr/bin/python3
"""Resident memory of one window over many rounds of each action (run by hand,
not a test): the language across all three languages, the mode, the guide, a
normal check with "Locate the app", a listener check and a key sequence to its
result. After a warm-up, VmRSS is read after every round; the slope is the
least-squares line through those readings.

The window is driven as the accessibility tests drive it (default actions
through the accessibility bus, real key presses for the target key) against a
fresh world in which Holder holds ⌃⌥K and, from the listener check on, Grabber
swallows it. Run it through the launcher CMake writes, which gives it a D-Bus
session, an X server and a runtime folder of its own:

    build/bench/bench_memory [--rounds N] [--warmup W] [ACTION...]

    ACTION: language mode guide normal listener sequence (all, in that order,
    by default); N rounds measured after W warm-up rounds (100 and 10).
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from atspi_support import Atspi, do, has, enabled, key, session, wait_for  # noqa: E402

BUTTON, CHECK, RADIO, COMBO, MENU_ITEM = (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
                                          Atspi.Role.COMBO_BOX, Atspi.Role.MENU_ITEM)
ACTIONS = ["language", "mode", "guide", "normal", "listener", "sequence"]
LANGUAGE_LABELS = {"简体中文": "语言", "English": "Language", "日本語": "言語"}


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def slope(values):
    """Least-squares slope of values against their index."""
    n = len(values)
    if n < 2:
        return 0.0
    mean_x, mean_y = (n - 1) / 2, sum(values) / n
    return sum((i - mean_x) * (v - mean_y) for i, v in enumerate(values)) / sum((i - mean_x) ** 2 for i in range(n))


class Driver:
    """One round of each action; each round leaves the window ready for the next."""

    def __init__(self, w, window_id, world):
        self.w, self.window_id, self.world = w, window_id, world
        self.grabber = self.plan_ready = False

    def named(self, names, role):
        return wait_for(lambda: next((n for n in self.w.nodes() if n.get_role() == role and n.get_name() in names
                                      and has(n, Atspi.StateType.SHOWING)), None), f"a {role.value_nick} in {names}")

    def press(self, name, role=BUTTON):
        node = self.named([name], role)
        wait_for(lambda: enabled(node), f"{name!r} to be enabled")
        do(node, "Press")
        return node

    def choose_language(self, entry):
        combo = self.named(list(LANGUAGE_LABELS.values()), COMBO)
        do(combo, "Expand")
        do(self.w.find(entry, MENU_ITEM), "Press")
        wait_for(lambda: combo.get_name() == LANGUAGE_LABELS[entry] and not has(combo, Atspi.StateType.EXPANDED),
                 f"the window in {entry}")

    def language(self):
        for entry in ("日本語", "简体中文", "English"):
            self.choose_language(entry)

    def mode(self):
        professional = self.press("Professional", RADIO)
        wait_for(lambda: has(professional, Atspi.StateType.CHECKED), "the Professional mode")
        self.named(["Test sequence", "Test again"], BUTTON)
        normal = self.press("Normal", RADIO)
        wait_for(lambda: has(normal, Atspi.StateType.CHECKED), "the Normal mode")
        self.named(["Start check", "Check another", "Run again"], BUTTON)

    def guide(self):
        self.press("Open instructions")
        self.w.find("How to use")
        self.press("Close instructions")
        self.named(["Open instructions"], BUTTON)

    def ticked(self, *tags):
        for tag in tags:
            node = self.named([f"Add {tag}", f"Remove {tag}"], CHECK)
            if node.get_name().startswith("Add "):
                do(node, "Toggle")
                wait_for(lambda: node.get_name() == f"Remove {tag}", f"{tag} ticked")

    def normal(self):
        self.ticked("⌃ Ctrl", "⌥ Opt")
        self.press_main(["Start check", "Check another", "Run again"])
        self.w.find("Press one target key")
        key(self.window_id, "k")
        self.press_main(["Locate the app"])
        self.named(["Check another"], BUTTON)

    def press_main(self, names):
        node = self.named(names, BUTTON)
        wait_for(lambda: enabled(node), f"{node.get_name()!r} to be enabled")
        do(node, "Press")

    def listener(self):
        self.press("Check global listeners")
        self.w.find("Choose apps to check")
        row = wait_for(lambda: next((n for n in self.w.nodes() if n.get_role() == CHECK
                                     and n.get_name().startswith("Grabber · PID ")), None), "the Grabber row")
        if not has(row, Atspi.StateType.CHECKED):
            do(row, "Toggle")
            wait_for(lambda: has(row, Atspi.StateType.CHECKED), "Grabber ticked")
        self.press("Start check")
        wait_for(lambda: not any(n.get_name() == "Choose apps to check" for n in self.w.nodes()), "the panel to close")
        run_again = self.named(["Run again"], BUTTON)
        wait_for(lambda: enabled(run_again), "the listener check's result")
        self.w.find("Global listener check complete")

    def sequence(self):
        run = self.named(["Test sequence", "Test again"], BUTTON)
        wait_for(lambda: enabled(run), "the run button to be enabled")
        do(run, "Press")
        wait_for(lambda: run.get_name() == "Test again" and enabled(run), "the run to end")

    def prepare(self, action):
        """What an action needs before its first round."""
        if action == "listener":
            self.normal()  # a verdict, before Grabber swallows the key that finds it
        if action in ("listener", "sequence") and not self.grabber:
            self.world("program", "start", "Grabber", "--tap", "active:drop:ctrl+option+k")
            self.grabber = True
        if action == "sequence":
            professional = self.press("Professional", RADIO)
            wait_for(lambda: has(professional, Atspi.StateType.CHECKED), "the Professional mode")
            if not self.plan_ready:
                self.press("Pick key")
                self.named(["Cancel"], BUTTON)
                key(self.window_id, "k")
                self.named(["Pick key"], BUTTON)
                self.press("Add")
                self.w.find("Tap K")
                self.plan_ready = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("vornacle")
    parser.add_argument("world_tool")
    parser.add_argument("actions", nargs="*", metavar="ACTION", help=" ".join(ACTIONS))
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--warmup", type=int, default=10)
    args = parser.parse_intermixed_args()
    actions = args.actions or ACTIONS
    unknown = [a for a in actions if a not in ACTIONS]
    if unknown:
        parser.error(f"unknown action {unknown[0]!r}; the actions are {' '.join(ACTIONS)}")
    # A window slowed down (a loaded machine, a heap profiler) answers late.
    Atspi.set_timeout(60000, 60000)
    with session(args.vornacle, args.world_tool, [("Holder", "--hotkey", "ctrl+option+k")]) as (w, window_id, world):
        pid = w.app.get_process_id()
        driver = Driver(w, window_id, world)
        driver.choose_language("English")
        print(f"RSS after {args.warmup} warm-up rounds, after {args.warmup + 10} and at the end; the slope over the "
              f"{args.rounds} rounds after the warm-up")
        print(f"{'action':<10}{'rounds':>7}{'s/round':>9}{'RSS':>9}{'+10':>9}{'end':>9}{'KB/round':>10}", flush=True)
        for action in actions:
            driver.prepare(action)
            round_of = getattr(driver, action)
            for _ in range(args.warmup):
                round_of()
            readings = [resident_kb(pid)]
            started = time.monotonic()
            for _ in range(args.rounds):
                round_of()
                readings.append(resident_kb(pid))
            per_round = (time.monotonic() - started) / max(1, args.rounds)
            tenth = readings[min(10, len(readings) - 1)]
            print(f"{action:<10}{args.rounds:>7}{per_round:>9.2f}{readings[0] / 1024:>8.1f}M{tenth / 1024:>8.1f}M"
                  f"{readings[-1] / 1024:>8.1f}M{slope(readings):>+10.1f}", flush=True)
            if action == "sequence":
                driver.press("Normal", RADIO)
    return 0


if __name__ == "__main__":
    sys.exit(main())
