#!/usr/bin/python3
"""What opening a page costs after the first frame (run by hand, not a test):
resident memory and processor time of the window after its first frame, and
what opening the Professional page (with a plan of 1 and of 32 steps) and the
app selection panel (with 1 and 63 candidates) adds to them, beside a bare Qt
Quick window at its first frame on the scene graph the window takes here
(software, on the virtual X server's Mesa). From these, what each further step row and
each further candidate row costs.

Each configuration is a fresh window on a fresh world and home, driven with
the pointer (xdotool) so that no accessibility client makes the window build
accessible objects of its own; the configurations run in interleaved rounds,
so a busy machine weighs on each alike. A reading waits until the window has
used no processor time for half a second. Run it through the launcher CMake
writes, which gives it an X server of its own:

    build/bench/bench_pages [--rounds N] [--only professional|panel]     (5 rounds by default)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from program_home import KEY_K, TAP, lifeline, write_history  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / TICKS


def quiet(pid, still=0.5, ceiling=120):
    """Waits until the process has used no processor time for `still` seconds."""
    deadline = time.monotonic() + ceiling
    last, since = cpu_ms(pid), time.monotonic()
    while time.monotonic() - since < still:
        if time.monotonic() > deadline:
            raise RuntimeError("the window never went quiet")
        time.sleep(0.05)
        now = cpu_ms(pid)
        if now != last:
            last, since = now, time.monotonic()


def window_id(name, ceiling=60):
    deadline = time.monotonic() + ceiling
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise RuntimeError(f"no window {name!r}")


def click(window, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], check=True)
    subprocess.run(["xdotool", "mousemove", "--window", window, "230", "20"], check=True)


class Window:
    """A program on a home and world of its own, ended with the block."""

    def __init__(self, argv, title, world_tool=None, programs=0, steps=0, backend=None):
        self.home = tempfile.mkdtemp(prefix="vn-pages-")
        self.env = dict(os.environ, HOME=self.home, VORNACLE_WORLD=self.home + "/world", QT_QPA_PLATFORM="xcb",
                        VORNACLE_PROGRAM_LIFELINE=lifeline())
        if backend:
            self.env["QT_QUICK_BACKEND"] = backend
        self.world_tool, self.programs = world_tool, programs
        if steps:
            write_history(self.home, [[(TAP, KEY_K, 0)] * steps])
        for i in range(programs):
            self.world("program", "start", f"Listener{i}", "--tap", "active:pass")
        self.process = subprocess.Popen(argv, env=self.env, stderr=subprocess.DEVNULL)
        self.window = window_id(title)
        quiet(self.process.pid)

    def world(self, *args):
        subprocess.run([self.world_tool, *args], env=self.env, check=True, timeout=60, stdout=subprocess.DEVNULL)

    def reading(self):
        return resident_kb(self.process.pid), cpu_ms(self.process.pid)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for i in range(self.programs):
            self.world("program", "stop", f"Listener{i}")
        shutil.rmtree(self.home, ignore_errors=True)


def opened(window, action):
    """The window's readings before and after `action`, each once it is quiet."""
    before = window.reading()
    action()
    quiet(window.process.pid)
    after = window.reading()
    return after[0] - before[0], after[1] - before[1]


def professional(args, steps):
    with Window([args.vornacle], "^Vornacle v", steps=steps) as w:
        return w.reading(), opened(w, lambda: click(w.window, 200, 88))


def panel(args, candidates):
    with Window([args.vornacle], "^Vornacle v", args.world_tool, programs=candidates) as w:
        first = w.reading()
        # A verdict for ⌃K (the Ctrl tag, Start check, K): the panel's button shows after one.
        click(w.window, 85, 210)
        click(w.window, 355, 376)
        quiet(w.process.pid)
        subprocess.run(["xdotool", "key", "--window", w.window, "k"], check=True)
        quiet(w.process.pid)
        return first, opened(w, lambda: click(w.window, 230, 428))


def bare(args):
    # On the scene graph the window takes on this display (software: Mesa only).
    with Window([args.bare], "^Bare window", backend="software") as w:
        return w.reading(), (0, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("vornacle")
    parser.add_argument("world_tool")
    parser.add_argument("bare")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", choices=["professional", "panel"], help="one page and the bare window")
    args = parser.parse_args()
    configs = [("bare window", lambda: bare(args)),
               ("Professional, 1 step", lambda: professional(args, 1)),
               ("Professional, 32 steps", lambda: professional(args, 32)),
               ("panel, 1 candidate", lambda: panel(args, 1)),
               ("panel, 63 candidates", lambda: panel(args, 63))]
    if args.only:
        configs = [c for c in configs if c[0] == "bare window" or c[0].lower().startswith(args.only)]
    readings = {name: [] for name, _ in configs}
    for _ in range(args.rounds):
        for name, run in configs:
            readings[name].append(run())
    med = statistics.median
    print(f"medians of {args.rounds} interleaved rounds ({os.cpu_count()} cores, load "
          f"{' '.join(open('/proc/loadavg').read().split()[:3])})")
    print(f"{'':<24}{'first frame':>22}{'opening adds':>22}")
    print(f"{'':<24}{'RSS MB':>11}{'CPU ms':>11}{'RSS MB':>11}{'CPU ms':>11}")
    figures = {}
    for name, _ in configs:
        rss = med(r[0][0] for r in readings[name]) / 1024
        cpu = med(r[0][1] for r in readings[name])
        add_rss = med(r[1][0] for r in readings[name]) / 1024
        add_cpu = med(r[1][1] for r in readings[name])
        figures[name] = (add_rss, add_cpu)
        adds = "" if name == "bare window" else f"{add_rss:>+11.1f}{add_cpu:>+11.0f}"
        print(f"{name:<24}{rss:>11.1f}{cpu:>11.0f}{adds}")
    for what, one, many, n in (("step row", "Professional, 1 step", "Professional, 32 steps", 31),
                               ("candidate row", "panel, 1 candidate", "panel, 63 candidates", 62)):
        if one not in figures:
            continue
        kb = (figures[many][0] - figures[one][0]) * 1024 / n
        ms = (figures[many][1] - figures[one][1]) / n
        print(f"each further {what}: {kb:+.0f} kB, {ms:+.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
