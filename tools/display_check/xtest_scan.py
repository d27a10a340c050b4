#!/usr/bin/python3
"""Types codes the way a keyboard-wedge scanner does: raw key codes of a US keyboard sent through
the XTEST extension, Shift for capitals, then Return. What characters arrive is up to the layout
the X server has active, exactly as with a real scanner.

usage: xtest_scan.py CODE [CODE ...]"""
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

# XKB key codes (evdev + 8) of a PC keyboard.
ROWS = {10: "1234567890-=", 24: "qwertyuiop[]", 38: "asdfghjkl;'", 52: "zxcvbnm,./"}
KEYCODES = {ch: first + i for first, row in ROWS.items() for i, ch in enumerate(row)}
SHIFT_L = 50
RETURN = 36


def tap(d, keycode, shift=False):
    if shift:
        xtest.fake_input(d, X.KeyPress, SHIFT_L)
    xtest.fake_input(d, X.KeyPress, keycode)
    xtest.fake_input(d, X.KeyRelease, keycode)
    if shift:
        xtest.fake_input(d, X.KeyRelease, SHIFT_L)
    d.sync()
    time.sleep(0.012)


def main():
    d = display.Display()
    if not d.has_extension("XTEST"):
        sys.exit("the X server has no XTEST extension")
    for code in sys.argv[1:]:
        for ch in code:
            keycode = KEYCODES.get(ch.lower())
            if keycode is None:
                sys.exit(f"no key for {ch!r}")
            tap(d, keycode, shift=ch.isupper())
        tap(d, RETURN)


if __name__ == "__main__":
    main()
