#!/usr/bin/env python3
"""A test run killed midway leaves no simulated program running.

Starts, in a process group of its own, a window test of the C++ tree (again
and again, so it overlaps the other) and an
accessibility test of the Python tree (each in an X server and a D-Bus
session of its own), waits until both have started simulated programs, kills
the group with SIGKILL and expects every simulated program of the run gone
within 3 s.

Usage: killed_run_test.py OWN_SESSION CPP_TEST GTEST_FILTER PYTHON_TEST VORNACLE WORLD_TOOL

The programs of this run are told from those of other runs on the machine by
the TMPDIR they inherit: the run gets one of its own. The 3 s are counted on
a clock that runs only while this test gets the processor in time: a poll that
wakes late on a busy machine counts for its planned length only, as the
programs, starved too, had no more time to end than that.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CEILING = 300.0  # against a hang only
BOUND = 3.0
POLL = 0.05
PROGRAM = re.compile(r"/programs/[^/]+\.app/Contents/MacOS/[^/]+( \(deleted\))?$")


def environment(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return dict(e.split(b"=", 1) for e in f.read().split(b"\0") if b"=" in e)
    except OSError:
        return None


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def programs_of_run(tmpdir):
    """Simulated programs that inherited this run's TMPDIR: pid -> world folder."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{entry}/exe")
        except OSError:
            continue
        if not PROGRAM.search(exe):
            continue
        env = environment(entry)
        if env is None or env.get(b"TMPDIR") != tmpdir.encode() or not running(entry):
            continue
        found[int(entry)] = env.get(b"VORNACLE_WORLD", b"").decode()
    return found


def main():
    own_session, cpp_test, gtest_filter, python_test, vornacle, world_tool = sys.argv[1:7]
    if not shutil.which("xdotool") or not shutil.which("Xvfb") or not shutil.which("dbus-run-session"):
        print("needs Xvfb, dbus-run-session and xdotool")
        return 77
    # A filter that selects no test would leave the C++ side idle until the ceiling.
    listed = subprocess.run([cpp_test, f"--gtest_filter={gtest_filter}", "--gtest_list_tests"],
                            stdout=subprocess.PIPE, text=True).stdout
    if not any(line.startswith("  ") for line in listed.splitlines()):
        print(f"FAIL: --gtest_filter={gtest_filter} selects no test of {cpp_test}")
        return 1
    tmpdir = tempfile.mkdtemp(prefix="vn-killed-run-")
    env = dict(os.environ, TMPDIR=tmpdir)
    env.pop("VORNACLE_PROGRAM_LIFELINE", None)
    slice_ = subprocess.Popen(
        ["bash", "-c", '"$1" "$2" --gtest_filter="$3" --gtest_repeat=-1 & "$1" /usr/bin/python3 "$4" "$5" "$6" & wait',
         "slice", own_session, cpp_test, gtest_filter, python_test, vornacle, world_tool],
        env=env, start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Midway: both trees have started programs that are still running.
        deadline = time.monotonic() + CEILING
        while True:
            worlds = programs_of_run(tmpdir).values()
            python_side = any("/vn-a11y-" in w for w in worlds)
            cpp_side = any("/vn-a11y-" not in w for w in worlds)
            if python_side and cpp_side:
                break
            if slice_.poll() is not None:
                print(f"FAIL: the slice ended (status {slice_.returncode}) before both of its tests started programs")
                return 1
            if time.monotonic() > deadline:
                print("FAIL: gave up waiting for both tests to start simulated programs")
                return 1
            time.sleep(POLL)
        os.killpg(slice_.pid, signal.SIGKILL)
        slice_.wait()

        counted, last = 0.0, time.monotonic()
        deadline = last + CEILING
        while True:
            left = programs_of_run(tmpdir)
            if not left:
                print(f"every simulated program ended within {counted:.2f} s (counted) of the kill")
                return 0
            now = time.monotonic()
            counted += min(now - last, 2 * POLL)
            last = now
            if counted >= BOUND or now > deadline:
                print(f"FAIL: simulated programs still running {counted:.1f} s after the kill:", left)
                return 1
            time.sleep(POLL)
    finally:
        try:
            os.killpg(slice_.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        slice_.wait()
        for pid in programs_of_run(tmpdir):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(tmpdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
