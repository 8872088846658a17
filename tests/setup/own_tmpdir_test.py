#!/usr/bin/env python3
"""A run given a TMPDIR of its own writes nothing into the shared temporary
folder and leaves nothing in its own.

Usage: own_tmpdir_test.py COMMAND...   (each COMMAND one shell-quoted line)

Other runs on the machine write into /tmp meanwhile, and their names look
like ours, so the commands run in a mount namespace of this test whose /tmp
is an empty folder of its own: whatever appears there came from them. The X
server's own socket and lock (.X11-unix, .X*-lock) are the X server's, not
the run's; in the run's own folder, the toolkit's runtime folder is the
toolkit's.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

INSIDE = "--inside"
X_SERVER = re.compile(r"^\.X11-unix$|^\.X\d+-lock$")
# The toolkit's runtime folder when XDG_RUNTIME_DIR is not set: one a user,
# taken again by every later run, like the X server's files.
TOOLKIT_RUNTIME = re.compile(r"^runtime-[^/]+$")


def inside(commands):
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "vn-private-tmp", "/tmp"]).returncode != 0:
        print("cannot put a folder of its own over /tmp")
        return 77
    # Its own TMPDIR lies outside /tmp: in the test's working folder.
    own = tempfile.mkdtemp(prefix="vn-own-tmpdir-", dir=os.getcwd())
    env = dict(os.environ, TMPDIR=own)
    failed = False
    try:
        for command in commands:
            ran = subprocess.run(shlex.split(command), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 timeout=900)
            if ran.returncode != 0:
                failed = True
                print(f"FAIL: {command} ended with {ran.returncode}:\n{ran.stdout.decode(errors='replace')[-4000:]}")
        shared = sorted(name for name in os.listdir("/tmp") if not X_SERVER.match(name))
        if shared:
            failed = True
            print("FAIL: written into the shared temporary folder:", shared)
        left = sorted(name for name in os.listdir(own) if not TOOLKIT_RUNTIME.match(name))
        if left:
            failed = True
            print("FAIL: left in its own temporary folder:", left)
    finally:
        shutil.rmtree(own, ignore_errors=True)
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
