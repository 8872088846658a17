"""What the accessibility tests share: waiting on the bus, reading nodes, Tab
by real key presses, the tree rules every page keeps, and one program run
against a fresh world in its own D-Bus session and X server.
"""
import contextlib
import ctypes
import json
import os
import re
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
# Given on to the tests that import them from here.
from program_home import (KEY_CTRL, KEY_DOWN, KEY_J, KEY_K, KEY_OPTION, KEY_UP, TAP, WAIT,  # noqa: E402,F401
                          lifeline, write_history)

# The interface getters used here are deprecated in favour of casts that do the same.
warnings.simplefilter("ignore", DeprecationWarning)

CEILING = 90.0
CONTROL_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
                 Atspi.Role.SPIN_BUTTON, Atspi.Role.LIST_ITEM, Atspi.Role.MENU_ITEM}
# A control's state changes, each time a control is told as taking the focus,
# and its text changes, seen as events, as a screen reader hears them: (name,
# state, value) or (name, "insert" or "delete", the text).
EVENTS = []
# What the window announced: the name of each notification node as it was shown, in order.
ANNOUNCED = []
# The node that spoke each of them (its object path): a screen reader that is
# behind skips a show of a node that is shown again before it gets to it.
VOICES = []
# Every text announced, never cleared within a session: each must also have
# been asked of the system's screen reader, the request that alone reaches
# VoiceOver on a Mac.
HEARD = []
# Where the stand-in records the window's requests to the system's screen reader.
REQUESTS = None
SEEN = None  # describes the window's nodes when a wait times out
# The node that last reported taking the focus: asked first, so that a wait
# for the focus costs one call a turn instead of a walk of the whole window.
LAST_FOCUSED = None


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
                if node.get_name() == name and (node.get_role() == role if role is not None
                                                 else node.get_role() != Atspi.Role.NOTIFICATION):
                    return node
            return None
        return wait_for(look, f"a node named {name!r}")

    def focused(self):
        node = LAST_FOCUSED
        try:
            if node is not None and node.get_role() != Atspi.Role.FRAME and has(node, Atspi.StateType.FOCUSED):
                return node
        except GLib.Error:
            pass  # gone: the walk below finds where the focus is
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

    def tab_to(self, window_id, name):
        """Tabs until the control named `name` holds the focus."""
        current = self.focused()
        before = current.get_name() if current is not None else None
        for _ in range(30):
            if before == name:
                return
            before = self.tab(window_id, before).get_name()
        raise AssertionError(f"Tab never reached {name!r}")

    def tab_cycle(self, window_id, first):
        """Tabs to the control named first, then once round; returns the names in Tab order."""
        self.tab_to(window_id, first)
        name = first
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
            assert role in CONTROL_ROLES | {Atspi.Role.LABEL, Atspi.Role.STATIC, Atspi.Role.FRAME, Atspi.Role.NOTIFICATION,
                            Atspi.Role.POPUP_MENU, Atspi.Role.SCROLL_BAR, Atspi.Role.LIST}, f"{node.get_role_name()} {name!r} is in the tree"
            if role == Atspi.Role.NOTIFICATION:  # the announcer: spoken when shown, never focused or acted on
                assert acts == [] and not has(node, Atspi.StateType.FOCUSABLE), f"announcer {name!r}"
            if role == Atspi.Role.LIST:  # holds rows, which take the focus; named as its page
                assert name and acts == [] and not has(node, Atspi.StateType.FOCUSABLE), f"list {name!r}"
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
    global LAST_FOCUSED
    kind = event.type.split(":")[-1]
    try:
        if kind == "focused":
            if event.detail1:
                LAST_FOCUSED = event.source
            EVENTS.append((event.source.get_name(), kind, event.detail1))
            return
        if kind == "showing":
            # What Orca speaks: a notification that is shown, read by its name.
            if event.detail1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
                ANNOUNCED.append(event.source.get_name())
                VOICES.append(event.source.path)
                HEARD.append(ANNOUNCED[-1])
            return
        # A text change: what was put in or taken out.
        detail = event.any_data if kind in ("insert", "delete") else event.detail1
        EVENTS.append((event.source.get_name(), kind, detail))
    except GLib.Error:
        pass


def requested():
    """The window's requests to the system's screen reader so far, as the
    stand-in recorded them: (text, priority) each, in order."""
    try:
        with open(REQUESTS, encoding="utf-8") as f:
            return [(r["text"], r["priority"]) for r in map(json.loads, f)]
    except FileNotFoundError:
        return []


def check_heard_was_requested():
    """Every text heard was also requested: the request goes out as the node
    is shown, so it is recorded before the show reaches the bus."""
    texts = {text for text, _ in requested()}
    missing = [said for said in HEARD if said not in texts]
    assert not missing, f"heard but never asked of the system's screen reader: {missing}; requested {sorted(texts)}"


def die_with_this_process():
    """In the child before exec: killed when the test ends, however it ends, so
    it never lives on holding the test runner's output open."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def available():
    if not shutil.which("xdotool") or not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("needs an X server, a D-Bus session and xdotool")
        return False
    return True


@contextlib.contextmanager
def session(vornacle, world_tool, programs, history=(), app_log=None):
    """Starts the simulated programs (name, world tool arguments) and the real
    program against a fresh world, with the recent sequences `history`, its
    standard error to the file `app_log` if given; yields (window, X window
    id, world tool)."""
    global SEEN, LAST_FOCUSED, REQUESTS
    tmp = tempfile.mkdtemp(prefix="vn-a11y-")
    REQUESTS = tmp + "/announcements"
    HEARD.clear()
    if history:
        write_history(tmp, history)
    env = dict(os.environ, VORNACLE_WORLD=tmp + "/world", HOME=tmp, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", VORNACLE_OPENER="/bin/true", QT_ACCESSIBILITY="1",
               VORNACLE_PROGRAM_LIFELINE=lifeline(), VORNACLE_ANNOUNCEMENTS=REQUESTS,
               # The test's output says which scene graph drew the window.
               QT_LOGGING_RULES="vornacle.scenegraph.info=true")
    started = []

    def world(*args):
        subprocess.run([world_tool, *args], env=env, check=True, timeout=60, stdout=subprocess.DEVNULL)
        if args[:2] == ("program", "start"):
            started.append(args[2])
    app = None
    try:
        for name, *args in programs:
            world("program", "start", name, *args)
        Atspi.init()
        # The library gives a call 800 ms: on a busy machine a button whose
        # handler builds a panel answers later, though it did act. Waits for
        # what a call does have their own ceilings.
        Atspi.set_timeout(60000, 60000)
        listener = Atspi.EventListener.new(on_event)
        listener.register("object:state-changed:enabled")
        listener.register("object:state-changed:showing")
        listener.register("object:state-changed:focused")
        listener.register("object:text-changed:insert")
        listener.register("object:text-changed:delete")
        log = open(app_log, "wb") if app_log else None
        app = subprocess.Popen([vornacle], env=env, preexec_fn=die_with_this_process, stderr=log)
        if log:
            log.close()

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
        SEEN = lambda: [(n.get_role_name(), n.get_name()) for n in w.nodes()]
        window_id = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vornacle v"],
                                                    capture_output=True, text=True).stdout.split(), "the X window")[0]
        yield w, window_id, world
        check_heard_was_requested()
    finally:
        SEEN = LAST_FOCUSED = None
        if app is not None:
            app.terminate()
            try:
                app.wait(30)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()
        for name in started:
            subprocess.run([world_tool, "program", "stop", name], env=env, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(tmp, ignore_errors=True)


def english_professional_by_actions(w):
    """From the start, by the controls' actions: English chosen, then the Professional mode."""
    language = w.find("语言", Atspi.Role.COMBO_BOX)
    do(language, "Expand")
    do(w.find("English", Atspi.Role.MENU_ITEM), "Press")
    wait_for(lambda: language.get_name() == "Language", "the English window")
    # A radio button: its checked state is what a screen reader speaks.
    professional = w.find("Professional", Atspi.Role.RADIO_BUTTON)
    do(professional, "Press")
    wait_for(lambda: has(professional, Atspi.StateType.CHECKED), "the Professional mode")


STEP = re.compile(r"(Tap|Key down|Key up) .+|Wait \d+ ms")
STEP_BUTTONS = ["Move up", "Move down", "Delete step"]


class Keyboard:
    """Real key presses into the window, each followed by the state it must lead to."""

    def __init__(self, w, window_id):
        self.w, self.window_id = w, window_id

    def key(self, name):
        key(self.window_id, name)

    def english_professional(self, plan_size):
        """From the start: English chosen, then the Professional mode, whose
        plan is the newest recent sequence, of `plan_size` steps."""
        self.tab_to("语言")
        self.press("space", "简体中文", "the language menu")
        self.press("Down", "English", "the next language")
        self.press("Return", "Language", "English chosen")
        self.tab_to("Professional")
        self.key("space")
        wait_for(lambda: len(self.steps()) == plan_size, "the newest recent sequence in the editor")

    def choose_action(self, name):
        """The step editor's action, by the arrows."""
        action = self.tab_to("Action")
        before = text_of(action)
        names = ["Tap", "Key down", "Key up", "Wait"]
        steps_away = names.index(name) - names.index(before)
        for _ in range(abs(steps_away)):
            self.key("Down" if steps_away > 0 else "Up")
        wait_for(lambda: text_of(action) == name, f"the {name} action")

    def focused(self, name=None, description=None, role=None):
        node = self.w.focused()
        if node is None or (name is not None and node.get_name() != name):
            return None
        if role is not None and node.get_role() != role:
            return None
        if description is not None and not (description(node.get_description()) if callable(description)
                                            else node.get_description() == description):
            return None
        return node

    def enabled_focus(self, name):
        node = self.focused(name)
        return node if node is not None and enabled(node) else None

    def press(self, keyname, name, what, description=None, role=None):
        """One key, then the control that must hold the focus after it."""
        self.key(keyname)
        return wait_for(lambda: self.focused(name, description, role),
                        f"{what}: the focus on {name!r} ({description}) after {keyname}")

    def tab_to(self, name, back=False):
        """Tab (or Shift+Tab) until a control named `name` (a name, names, or a test of the name) holds the focus."""
        fits = name if callable(name) else (lambda n: n in name) if isinstance(name, tuple) else (lambda n: n == name)
        for _ in range(60):
            current = self.w.focused()
            if current is not None and fits(current.get_name()):
                return current
            before = current.get_name() if current is not None else None
            self.key("shift+Tab" if back else "Tab")
            wait_for(lambda: self.w.focused() is not None and self.w.focused().get_name() != before,
                     f"the focus to move on from {before!r}")
        raise AssertionError(f"Tab never reached {name!r}")

    def steps(self):
        return [n.get_name() for n in self.w.nodes() if n.get_role() == Atspi.Role.LABEL and STEP.fullmatch(n.get_name())]

    def step_cell(self, row, name):
        """From a cell of the step list, by the arrows: the button `name` of step `row` (1 = the first)."""
        def at(n):
            return lambda d: d.startswith(f"Step {n}: ")
        self.key("Home")
        wait_for(lambda: self.focused(description=at(1)), "Home to the first step")
        for n in range(2, row + 1):
            self.key("Down")
            wait_for(lambda: self.focused(description=at(n)), f"Down to step {n}")
        return self.row_cell(name, STEP_BUTTONS)

    def row_cell(self, name, order):
        """Left or Right within the focused row until the cell `name`; `order` lists the row's cells."""
        for _ in range(len(order)):
            current = self.w.focused().get_name()
            if current == name:
                return self.w.focused()
            self.key("Right" if order.index(name) > order.index(current) else "Left")
            wait_for(lambda: self.w.focused() is not None and self.w.focused().get_name() != current,
                     f"the focus to move on from {current!r} towards {name!r}")
        raise AssertionError(f"the row has no usable {name!r}")
