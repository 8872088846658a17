#!/usr/bin/python3
"""The real window as a screen reader meets it on the accessibility bus (AT-SPI).

Run inside its own D-Bus session and X server (see accessibility.cmake). The
window is driven only through the bus, with real key presses for Tab and the
target key, against a fresh world in which Holder holds ⌃⌥K and, for the
app selection panel, Grabber swallows it. Every wait polls for the state it needs under a generous
ceiling that only guards against hangs.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters used here are deprecated in favour of casts that do the same.
warnings.simplefilter("ignore", DeprecationWarning)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
CEILING = 90.0
CONTROL_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.CHECK_BOX}
# A control's state changes seen as events, as a screen reader hears them: (name, state, value).
EVENTS = []
SEEN = None  # describes the window's nodes when a wait times out


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(condition, what, ceiling=CEILING):
    deadline = time.monotonic() + ceiling
    while True:
        pump()
        try:
            value = condition()
        except GLib.Error:
            value = None  # a node vanished while being read
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what + (f"; the window holds {SEEN()}" if SEEN else ""))
        time.sleep(0.05)


def states(node):
    return node.get_state_set()


def has(node, state):
    return states(node).contains(state)


def actions(node):
    action = node.get_action_iface()
    return [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []


def do(node, name):
    names = actions(node)
    assert name in names, f"{node.get_name()!r} offers {names}, not {name}"
    node.get_action_iface().do_action(names.index(name))


def text_of(node):
    text = node.get_text_iface()
    return text.get_text(0, -1) if text else None


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


class Window:
    def __init__(self, app):
        self.app = app

    def nodes(self):
        return list(walk(self.app))[1:]

    def find(self, name, role=None):
        def look():
            for node in self.nodes():
                if node.get_name() == name and (role is None or node.get_role() == role):
                    return node
            return None
        return wait_for(look, f"a node named {name!r}")

    def focused(self):
        found = [n for n in self.nodes() if n.get_role() != Atspi.Role.FRAME and has(n, Atspi.StateType.FOCUSED)]
        return found[0] if len(found) == 1 else None

    def tab(self, window_id, before):
        """Presses Tab and returns the node that then holds the focus: the named control itself."""
        key(window_id, "Tab")
        node = wait_for(lambda: (lambda n: n if n is not None and n.get_name() != before else None)(self.focused()),
                        f"the focus to move on from {before!r}")
        assert node.get_role() in CONTROL_ROLES, f"focus on a {node.get_role_name()} after {before!r}"
        assert node.get_name(), f"focus on an unnamed node after {before!r}"
        assert has(node, Atspi.StateType.SHOWING), f"focus on {node.get_name()!r}, which is not showing"
        return node

    def tab_cycle(self, window_id, first):
        """Tabs to the control named first, then once round; returns the names in Tab order."""
        current = self.focused()
        name = current.get_name() if current is not None else None
        for _ in range(30):
            if name == first:
                break
            name = self.tab(window_id, name).get_name()
        names = [first]
        for _ in range(30):
            name = self.tab(window_id, name).get_name()
            if name == first:
                return names
            names.append(name)
        raise AssertionError(f"Tab never came back to {first!r}: {names}")

    def check_tree(self):
        """What every page must hold: named focusable nodes, labels that are only labels, actions once each."""
        for node in self.nodes():
            role, name, acts = node.get_role(), node.get_name(), actions(node)
            assert role in CONTROL_ROLES | {Atspi.Role.LABEL, Atspi.Role.STATIC, Atspi.Role.FRAME}, \
                f"{node.get_role_name()} {name!r} is in the tree"
            if has(node, Atspi.StateType.FOCUSABLE):
                assert name, f"an unnamed focusable {node.get_role_name()}"
            assert len(acts) == len(set(acts)), f"{name!r} lists {acts}"
            assert "SetFocus" not in acts, f"{name!r} offers SetFocus"
            if role in (Atspi.Role.LABEL, Atspi.Role.STATIC):
                assert acts == [], f"label {name!r} offers {acts}"
                assert text_of(node) == name, f"label {name!r} has text {text_of(node)!r}"


def key(window_id, name):
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=30)
    subprocess.run(["xdotool", "key", name], check=True, timeout=30)


def enabled(node):
    return has(node, Atspi.StateType.ENABLED) and has(node, Atspi.StateType.SENSITIVE)


def on_event(event):
    kind = event.type.split(":")[-1]
    try:
        EVENTS.append((event.source.get_name(), kind, event.detail1))
    except GLib.Error:
        pass


def main():
    for tool in ("xdotool",):
        if not shutil.which(tool) or not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            print("needs an X server, a D-Bus session and xdotool")
            return 77
    tmp = tempfile.mkdtemp(prefix="vn-a11y-")
    env = dict(os.environ, VORNACLE_WORLD=tmp + "/world", HOME=tmp, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", VORNACLE_OPENER="/bin/true", QT_ACCESSIBILITY="1")
    world = lambda *args: subprocess.run([WORLD_TOOL, *args], env=env, check=True, timeout=60,
                                         stdout=subprocess.DEVNULL)
    app = None
    try:
        world("program", "start", "Holder", "--hotkey", "ctrl+option+k")
        Atspi.init()
        listener = Atspi.EventListener.new(on_event)
        listener.register("object:state-changed:enabled")
        app = subprocess.Popen([VORNACLE], env=env)

        def find_app():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(i)
                if child is not None and child.get_process_id() == app.pid:
                    return child
            return None
        node = wait_for(find_app, "the program on the accessibility bus")
        # Read what the program says now, never a copy kept from an earlier read.
        node.set_cache_mask(Atspi.Cache.NONE)
        w = Window(node)
        global SEEN
        SEEN = lambda: [(n.get_role_name(), n.get_name()) for n in w.nodes()]
        window_id = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vornacle v"],
                                                    capture_output=True, text=True).stdout.split(), "the X window")[0]

        # ---- Idle page: the language combo box, then English throughout.
        language = w.find("语言", Atspi.Role.COMBO_BOX)
        assert text_of(language) == "简体中文"
        assert has(language, Atspi.StateType.EXPANDABLE) and not has(language, Atspi.StateType.EXPANDED)
        assert enabled(language) and actions(language) == ["Press", "Expand"]
        do(language, "Expand")
        wait_for(lambda: has(language, Atspi.StateType.EXPANDED), "the language menu to report expanded")
        do(w.find("English", Atspi.Role.PUSH_BUTTON), "Press")
        wait_for(lambda: language.get_name() == "Language" and text_of(language) == "English"
                 and not has(language, Atspi.StateType.EXPANDED), "the English window")
        w.check_tree()

        tags = [w.find("Add " + name, Atspi.Role.PUSH_BUTTON) for name in ("⌃ Ctrl", "⌥ Opt", "⇧ Shift", "⌘ Cmd")]
        # Qt 6.4's bridge carries no checkable state for a button; the check mark it does carry.
        for tag in tags:
            assert not has(tag, Atspi.StateType.CHECKED) and enabled(tag)
            assert actions(tag) == ["Press"]
        normal = w.find("Normal", Atspi.Role.PUSH_BUTTON)
        assert has(normal, Atspi.StateType.CHECKED)
        assert not has(w.find("Professional", Atspi.Role.PUSH_BUTTON), Atspi.StateType.CHECKED)
        start = w.find("Start check", Atspi.Role.PUSH_BUTTON)
        assert enabled(start) and actions(start) == ["Press"]

        idle_order = ["Add ⌃ Ctrl", "Add ⌥ Opt", "Add ⇧ Shift", "Add ⌘ Cmd", "Start check", "Open instructions",
                      "Language", "Normal", "Professional"]
        assert w.tab_cycle(window_id, idle_order[0]) == idle_order

        # The tags' default action ticks them; the check mark and the label follow.
        do(tags[0], "Press")
        do(tags[1], "Press")
        ctrl = w.find("Remove ⌃ Ctrl", Atspi.Role.PUSH_BUTTON)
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
        rows = [n.get_name() for n in w.nodes() if n.get_role() == Atspi.Role.CHECK_BOX]
        assert w.tab_cycle(window_id, rows[0]) == rows + ["Back", "Refresh"]
        do(grabber, "Toggle")
        wait_for(lambda: has(grabber, Atspi.StateType.CHECKED) and enabled(start_panel), "Start check to be enabled")
        assert w.tab_cycle(window_id, rows[0]) == rows + ["Back", "Refresh", "Start check"]
        do(grabber, "Toggle")
        wait_for(lambda: not enabled(start_panel), "Start check to be disabled again")
        do(w.find("Back", Atspi.Role.PUSH_BUTTON), "Press")
        w.find("Check another", Atspi.Role.PUSH_BUTTON)
        print("ok")
        return 0
    finally:
        if app is not None:
            app.terminate()
            try:
                app.wait(30)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()
        for name in ("Holder", "Grabber"):
            subprocess.run([WORLD_TOOL, "program", "stop", name], env=env, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
