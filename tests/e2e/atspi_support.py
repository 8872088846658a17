"""What the accessibility tests share: waiting on the bus, reading nodes, Tab
by real key presses, the tree rules every page keeps, and one program run
against a fresh world in its own D-Bus session and X server.
"""
import contextlib
import ctypes
import os
import signal
import shutil
import subprocess
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters used here are deprecated in favour of casts that do the same.
warnings.simplefilter("ignore", DeprecationWarning)

CEILING = 90.0
CONTROL_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
                 Atspi.Role.SPIN_BUTTON, Atspi.Role.LIST_ITEM, Atspi.Role.MENU_ITEM}
# A control's state changes seen as events, as a screen reader hears them: (name, state, value).
EVENTS = []
# What the window announced: the name of each notification node as it was shown, in order.
ANNOUNCED = []
# The node that spoke each of them (its object path): a screen reader that is
# behind skips a show of a node that is shown again before it gets to it.
VOICES = []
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
                if node.get_name() == name and (node.get_role() == role if role is not None
                                                 else node.get_role() != Atspi.Role.NOTIFICATION):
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
            assert role in CONTROL_ROLES | {Atspi.Role.LABEL, Atspi.Role.STATIC, Atspi.Role.FRAME,
                            Atspi.Role.NOTIFICATION, Atspi.Role.POPUP_MENU}, f"{node.get_role_name()} {name!r} is in the tree"
            if role == Atspi.Role.NOTIFICATION:  # the announcer: spoken when shown, never focused or acted on
                assert acts == [] and not has(node, Atspi.StateType.FOCUSABLE), f"announcer {name!r}"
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
        if kind == "showing":
            # What Orca speaks: a notification that is shown, read by its name.
            if event.detail1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
                ANNOUNCED.append(event.source.get_name())
                VOICES.append(event.source.path)
            return
        EVENTS.append((event.source.get_name(), kind, event.detail1))
    except GLib.Error:
        pass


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
def session(vornacle, world_tool, programs):
    """Starts the simulated programs (name, world tool arguments) and the real
    program against a fresh world; yields (window, X window id, world tool)."""
    global SEEN
    tmp = tempfile.mkdtemp(prefix="vn-a11y-")
    env = dict(os.environ, VORNACLE_WORLD=tmp + "/world", HOME=tmp, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", VORNACLE_OPENER="/bin/true", QT_ACCESSIBILITY="1")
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
        app = subprocess.Popen([vornacle], env=env, preexec_fn=die_with_this_process)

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
    finally:
        SEEN = None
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
