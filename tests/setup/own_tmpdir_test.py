#!/usr/bin/env python3
"""A run given a TMPDIR of its own writes nothing into the shared temporary
folder and leaves nothing in its own.

Usage: own_tmpdir_test.py COMMAND...   (each COMMAND one shell-quoted line)

Other runs on the machine write into /tmp meanwhile, and their names look
like ours, so the commands run in a mount namespace of this test whose /tmp
is an empty folder of its own: whatever appears there came from them. Every
name made there counts, also one removed again before the end. The X
server's own socket and lock (.X11-unix, .X*-lock) are the X server's, not
the run's; in the run's own folder, the toolkit's runtime folder is the
toolkit's. A tree that lies in /tmp itself (a clone made there) is shown
again in the private /tmp, and what is written into it is not counted.

The run gets a runtime folder and a simulated world of its own, outside /tmp,
whatever the caller's XDG_RUNTIME_DIR and VORNACLE_WORLD say: a caller's
folder made by mktemp -d lies in the shared /tmp, which the private one does
not show, so the run would make it there again.

A test program whose filter selects no test fails the run: GoogleTest ends
such a run with status 0, and the slice would check nothing.
"""
import ctypes
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

INSIDE = "--inside"
X_SERVER = re.compile(r"^\.X11-unix$|^\.X\d+-lock$")
# The toolkit's runtime folder when XDG_RUNTIME_DIR is not set: one a user,
# taken again by every later run, like the X server's files.
TOOLKIT_RUNTIME = re.compile(r"^runtime-[^/]+$")
# GoogleTest's count of the tests it runs.
GTEST_RUNNING = re.compile(rb"^\[==========\] Running (\d+) tests?", re.M)


def selects_nothing(command, output):
    """Whether a GoogleTest program of the slice ran no test."""
    counts = [int(n) for n in GTEST_RUNNING.findall(output)]
    if counts:
        return sum(counts) == 0
    return "--gtest_filter" in command


class Created:
    """Every name made in a folder (moved there included) while it watches,
    also one removed again before the end."""
    IN_MOVED_TO, IN_CREATE = 0x80, 0x100

    def __init__(self, folder):
        self.names, self.seen = set(), threading.Condition()
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), self.IN_CREATE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "cannot watch " + folder)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        while True:
            data, at = os.read(self.fd, 65536), 0
            with self.seen:
                while at < len(data):
                    length = struct.unpack_from("iIII", data, at)[3]
                    self.names.add(data[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace"))
                    at += 16 + length
                self.seen.notify_all()

    def until_now(self, folder):
        """The names made so far: a mark made now is read after all of them."""
        mark = f".vn-mark-{os.getpid()}"
        open(os.path.join(folder, mark), "w").close()
        with self.seen:
            if not self.seen.wait_for(lambda: mark in self.names, timeout=60):
                raise AssertionError("the watch never reported its own mark")
            self.names.discard(mark)
            os.remove(os.path.join(folder, mark))
            return set(self.names)


def tree_folders_in_tmp(commands):
    """The folders right under /tmp that hold the tree the run needs (a clone
    made in /tmp): the private /tmp shows them again, as they are."""
    paths = [os.getcwd(), os.path.abspath(__file__), sys.executable]
    paths += [word for command in commands for word in shlex.split(command) if word.startswith("/")]
    return {path.split("/")[2] for path in map(os.path.realpath, paths) if path.startswith("/tmp/")}


def inside(commands):
    kept = tree_folders_in_tmp(commands)
    shared_tmp = os.open("/tmp", os.O_PATH | os.O_DIRECTORY)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "vn-private-tmp", "/tmp"]).returncode != 0:
        print("cannot put a folder of its own over /tmp")
        return 77
    for name in kept:
        os.mkdir(os.path.join("/tmp", name))
        # The covered /tmp is still reached through the descriptor opened before
        # (as it is, not as its path now reads).
        if subprocess.run(["mount", "--no-canonicalize", "--bind", f"/proc/{os.getpid()}/fd/{shared_tmp}/{name}",
                           os.path.join("/tmp", name)]).returncode != 0:
            print(f"cannot show /tmp/{name} in the private /tmp")
            return 77
    os.close(shared_tmp)
    # Its own TMPDIR lies outside /tmp: in the test's working folder.
    own = tempfile.mkdtemp(prefix="vn-own-tmpdir-", dir=os.getcwd())
    runtime = tempfile.mkdtemp(prefix="vn-own-runtime-", dir=os.getcwd())
    env = dict(os.environ, TMPDIR=own, XDG_RUNTIME_DIR=runtime, VORNACLE_WORLD=os.path.join(runtime, "world"))
    created = Created("/tmp")
    failed = False
    try:
        for command in commands:
            try:
                ran = subprocess.run(shlex.split(command), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     timeout=900)
            except OSError as error:
                failed = True
                print(f"FAIL: {command} did not start: {error}")
                continue
            if ran.returncode != 0:
                failed = True
                print(f"FAIL: {command} ended with {ran.returncode}:\n{ran.stdout.decode(errors='replace')[-4000:]}")
            elif selects_nothing(command, ran.stdout):
                failed = True
                print(f"FAIL: {command} ran no test: its filter selects none")
        shared = sorted(name for name in created.until_now("/tmp") | set(os.listdir("/tmp"))
                        if not X_SERVER.match(name) and name not in kept)
        if shared:
            failed = True
            print("FAIL: made in the shared temporary folder (and maybe removed again):", shared)
        left = sorted(name for name in os.listdir(own) if not TOOLKIT_RUNTIME.match(name))
        if left:
            failed = True
            print("FAIL: left in its own temporary folder:", left)
    finally:
        shutil.rmtree(own, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)
    return 1 if failed else 0


def main():
    if sys.argv[1:2] == [INSIDE]:
        return inside(sys.argv[2:])
    if not shutil.which("unshare"):
        print("needs unshare")
        return 77
    # As root, a mount namespace is enough; otherwise a user namespace too.
    namespace = ["--mount"] if os.geteuid() == 0 else ["--user", "--map-current-user", "--mount"]
    if subprocess.run(["unshare", *namespace, "true"], stderr=subprocess.DEVNULL).returncode != 0:
        print("cannot make a mount namespace here")
        return 77
    ran = subprocess.run(["unshare", *namespace, "--propagation", "private", sys.executable, __file__, INSIDE,
                          *sys.argv[1:]])
    return ran.returncode


if __name__ == "__main__":
    sys.exit(main())
