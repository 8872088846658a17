#!/usr/bin/python3
"""What a screen reader hears of the page it is on, of the listener panel each
time it opens, and of the rows of choices (the mode switch, the workspace's
tabs, the guide's tabs) walked by the arrows.

Only real key presses drive the window (xdotool into its own X server); the
accessibility bus (AT-SPI) is only read: the focused control with its role and
checked state, and the notifications the window shows. Against a fresh world
with no program in it, in the window's first language (Chinese). Every wait
polls under a generous ceiling that only guards against hangs.
"""
import collections
import sys

from atspi_support import ANNOUNCED, Atspi, Keyboard, available, has, key, pump, session, wait_for

VORNACLE, WORLD_TOOL = sys.argv[1], sys.argv[2]
BUTTON, CHECK, RADIO = Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON
# The Professional page's line for an empty plan, shown only on that page.
EMPTY_PLAN = "请先添加按键步骤。"
NO_LISTENERS = "没有找到可参与检查的全局监听软件。"
EVENT_BOUND = 50  # a screen reader drops what comes after about 100 queued events
SENT = []


def count_event(event):
    SENT.append(event.type)


def main():
    if not available():
        return 77
    with session(VORNACLE, WORLD_TOOL, []) as (w, window_id, world):
        kb = Keyboard(w, window_id)

        def tab_to(name, role):
            for _ in range(30):
                current = w.focused()
                if current is not None and current.get_name() == name and current.get_role() == role:
                    return current
                w.tab(window_id, current.get_name() if current is not None else None)
            raise AssertionError(f"Tab never reached {name!r}")

        def heard(text, what):
            wait_for(lambda: any(text in said for said in ANNOUNCED), f"{text!r} announced ({what}); "
                     f"announced: {ANNOUNCED}")

        # ---- The first speech is the Normal page's own: nothing of the Professional page.
        heard("选择修饰键", "the page at start")
        # The start's texts go out as one turn; whatever came with them has arrived by now.
        w.nodes()
        pump()
        assert not any(EMPTY_PLAN in said for said in ANNOUNCED), f"the Normal page announced {ANNOUNCED}"

        # ---- The listener panel with no program says why, each time it opens.
        for tag in ("添加 ⌃ Ctrl", "添加 ⌥ Opt"):
            tab_to(tag, CHECK)
            key(window_id, "space")
        tab_to("开始检测", BUTTON)
        kb.press("Return", "取消", role=BUTTON, what="the capture started")
        key(window_id, "k")
        heard("⌃ + ⌥ + K", "the verdict names its combination")
        for opening in ("first", "second"):
            tab_to("检查全局监听", BUTTON)
            ANNOUNCED.clear()
            kb.press("space", "返回", role=BUTTON, what=f"the {opening} opening")
            heard(NO_LISTENERS, f"the panel's {opening} opening")
            kb.press("space", "检查全局监听", role=BUTTON, what="Back to the page")

        # ---- Rows of choices: each walked by Left and Right, round at the ends,
        # the focused choice the chosen one, heard as a checked radio button.
        listener = Atspi.EventListener.new(count_event)
        for kind in ("object:", "window:", "focus:"):
            listener.register(kind)

        def walk(row, keys, bounded=True):
            """From the first choice of `row`: after each key the focus and the
            checked state on the choice it leads to, and on no other; the
            events of each key under the bound where the key changes no more
            than a part of the page."""
            nodes = {name: w.find(name, RADIO) for name in row}
            at = 0
            for keyname in keys:
                at = (at + (1 if keyname == "Right" else -1)) % len(row)
                w.nodes()  # a round trip: every event of the last key has arrived
                pump()
                SENT.clear()
                kb.press(keyname, row[at], role=RADIO, what=f"{keyname} in {row}")
                wait_for(lambda: all(has(nodes[name], Atspi.StateType.CHECKED) == (name == row[at]) for name in row),
                         f"{row[at]!r} alone checked")
                w.nodes()
                pump()
                assert not bounded or len(SENT) < EVENT_BOUND, \
                    f"{keyname} to {row[at]!r} sent {len(SENT)} events: {collections.Counter(SENT)}"

        modes = ["普通模式", "专业模式"]
        tab_to(modes[0], RADIO)
        # A new mode rebuilds the whole page, as by Space.
        walk(modes, ["Right", "Left", "Right"], bounded=False)
        heard("编排按键序列", "the Professional page")
        tabs = ["编排", "发送记录 (0)", "软件响应 (0)"]
        tab_to(tabs[0], RADIO)
        walk(tabs, ["Right", "Right", "Right", "Left", "Left", "Left"])
        # The guide opens on the tab of the mode in use.
        guide = ["普通检测", "序列测试"]
        tab_to("打开使用说明", BUTTON)
        key(window_id, "space")
        wait_for(lambda: has(w.find(guide[1], RADIO), Atspi.StateType.CHECKED), "the guide on its sequence tab")
        tab_to(guide[0], RADIO)
        kb.press("Right", guide[1], role=RADIO, what="the first tab's Right")
        kb.press("Left", guide[0], role=RADIO, what="back to the first tab")
        walk(guide, ["Right", "Right", "Left"])
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
