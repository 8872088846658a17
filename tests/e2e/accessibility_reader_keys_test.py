#!/usr/bin/python3
"""A screen reader's own keys stay the screen reader's while the window waits
for a key.

A keystroke listener on the accessibility bus stands for the screen reader: it
consumes the numeric pad's slash (a screen reader's click) and Enter (its
where-am-I), as a reader does with its commands, and lets every other key
pass. Real key presses (xdotool into the window's own X server) reach the
window through the toolkit's accessibility bridge, which holds each key until
the listener has answered. During the normal check's wait for its target key,
and during Pick key, the two keys are pressed and then K: the wait must take
K, never one of the reader's keys.

The bridge gives the reader 100 ms and then hands the held keys to the window
anyway, logging the time-out (keyEventError). A try in which the window
logged one has not met what is tested here: it is counted and tried again,
and the log line printed as the evidence of what the toolkit handed over.
"""
import os
import subprocess
import sys
import tempfile
import time

from atspi_support import (KEY_K, TAP, Atspi, Keyboard, available, pump, session, text_of, wait_for)

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
READER_KEYS = {0xFFAF: "KP_Divide", 0xFF8D: "KP_Enter"}
CLEAN_TRIES = 3
TRIES = 12
CONSUMED = []


def reader(event):
    """The screen reader's answer to a key: consumed when it is one of its own."""
    if event.id in READER_KEYS:
        CONSUMED.append((READER_KEYS[event.id], event.type))
        return True
    return False


def reader_keys_then_k(window_id):
    """The reader's two keys, then K, pressed while this process keeps
    answering the bridge: the listener answers only while the bus is read."""
    before = len(CONSUMED)
    xdotool = subprocess.Popen(["sh", "-c", f"xdotool windowfocus --sync {window_id} && "
                                             "xdotool key KP_Divide && xdotool key KP_Enter && xdotool key k"])
    while xdotool.poll() is None:
        pump()
        time.sleep(0.002)
    assert xdotool.returncode == 0, "xdotool failed"
    # Both presses and both releases reached the reader.
    wait_for(lambda: (pump(), len(CONSUMED) - before >= 4)[1], "the reader to be asked about its two keys")


def handed_over(log, start):
    with open(log, "rb") as f:
        f.seek(start)
        return [line.decode(errors="replace").strip() for line in f if b"keyEventError" in line]


def tries(kb, log, what, begin, taken, end):
    """Tries the reader's keys, then K, in a wait begun by `begin`, until
    CLEAN_TRIES tries passed without the bridge's time-out."""
    clean = spoiled = 0
    for _ in range(TRIES):
        begin()
        start = os.path.getsize(log)
        reader_keys_then_k(kb.window_id)
        shown = taken()
        late = handed_over(log, start)
        if late:
            spoiled += 1
            print(f"{what}: the toolkit handed its held keys over after its time-out ({late[0][:60]}…),"
                  f" and the wait took {shown!r}", flush=True)
        else:
            assert shown == "K", f"{what}: the wait took {shown!r}, not K, and the bridge handed nothing over"
            clean += 1
        end()
        if clean == CLEAN_TRIES:
            print(f"{what}: {clean} clean tries, {spoiled} spoiled by the bridge's time-out", flush=True)
            return
    raise AssertionError(f"{what}: only {clean} of {TRIES} tries ran without the bridge's time-out")


def main():
    if not available():
        return 77
    with tempfile.TemporaryDirectory(prefix="vn-reader-keys-") as tmp:
        log = os.path.join(tmp, "window.log")
        with session(VORNACLE, WORLD_TOOL, [], history=[[(TAP, KEY_K, 0)]], app_log=log) as (w, window_id, world):
            listener = Atspi.DeviceListener.new(reader)
            events = (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT)
            sync = Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME
            # Registered though it answers false on this bus (as for a reader).
            Atspi.register_keystroke_listener(listener, None, 0, events, sync)
            kb = Keyboard(w, window_id)
            kb.english_professional(1)
            kb.tab_to("Normal")
            kb.key("space")
            for tag in ("Add ⌃ Ctrl", "Add ⌥ Opt"):
                kb.tab_to(tag)
                kb.press("space", "Remove" + tag[3:], f"{tag!r} ticked")

            # ---- The normal check's target key: the verdict names the combination taken.
            def verdict_key():
                label = wait_for(lambda: next((n for n in w.nodes() if n.get_role() == Atspi.Role.LABEL
                                               and (n.get_name() or "").startswith("⌃ + ⌥ + ")), None),
                                 "the verdict's combination")
                return label.get_name()[len("⌃ + ⌥ + "):]

            def start_check():
                # A tag changed, and back, brings a verdict back to the start.
                kb.tab_to("Remove ⌃ Ctrl", back=True)
                kb.press("space", "Add ⌃ Ctrl", "the Control tag off")
                kb.press("space", "Remove ⌃ Ctrl", "the Control tag on")
                kb.tab_to("Start check")
                kb.press("Return", "Cancel", "the capture started")

            tries(kb, log, "the target key", start_check, verdict_key, lambda: None)

            # ---- Pick key: the Key box shows the key picked.
            kb.tab_to("Professional")
            kb.key("space")
            kb.tab_to("Pick key")
            key_box = w.find("Key", Atspi.Role.COMBO_BOX)

            def pick():
                kb.tab_to("Pick key", back=True)
                kb.press("Return", "Cancel", "picking started")

            def picked():
                wait_for(lambda: kb.focused("Pick key"), "the pick to end")
                return text_of(key_box)

            def unpick():
                # The next try starts from a key of another name.
                kb.press("Return", "Cancel", "picking started")
                kb.press("j", "Pick key", "J picked")
                wait_for(lambda: text_of(key_box) == "J", "J in the Key box")

            unpick()
            tries(kb, log, "Pick key", pick, picked, unpick)
            print("ok")
            return 0


if __name__ == "__main__":
    sys.exit(main())
