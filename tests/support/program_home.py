"""What a Python test or benchmark gives the program it starts on a home and
world of its own: the lifeline that ends its simulated programs with the
caller, and the recent sequences it finds at start. Imported by path, as
tests/e2e and bench/ both take it from here.
"""
import os
import struct

# Step actions and key codes as the history file stores them.
TAP, KEY_DOWN, KEY_UP, WAIT = 0, 1, 2, 3
KEY_J, KEY_K, KEY_OPTION, KEY_CTRL = 38, 40, 58, 59


def lifeline():
    """The value that makes every simulated program started under it end when
    this process ends, however it ends: "PID:START", START in clock ticks since
    boot as /proc reads it."""
    with open("/proc/self/stat") as stat:
        start = stat.read().rsplit(")", 1)[1].split()[19]
    return f"{os.getpid()}:{start}"


def write_history(home, plans):
    """The recent sequences the program finds at start, newest first: each plan
    a list of (action, key code, parameter), in the file's own format."""
    words = [b"VSH1", struct.pack("<I", len(plans))]
    for plan in plans:
        words += [b"VSP1", struct.pack("<I", len(plan))]
        words += [struct.pack("<III", *step) for step in plan]
    folder = os.path.join(home, "Library", "Application Support", "Vornacle")
    os.makedirs(folder)
    with open(os.path.join(folder, "sequence-history.bin"), "wb") as out:
        out.write(b"".join(words))
