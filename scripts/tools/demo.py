#!/usr/bin/env python3
"""The demo: a virtual display with a small scene of flat shapes of known
sizes, the real program, the pointer moved over each shape, a screenshot of
each step saved as PNG, and what the readout showed beside each true size.

Usage: PYTHONPATH=tests/lib demo.py OUT_DIR   (TAVELO and XSCENE name the programs)
Exits non-zero if any readout differs from its shape's true size.
"""
import os
import shutil
import sys

from tavelotest import Desktop, Tavelo, wait_for

BACKGROUND = "d8dde6"
# name, x, y, width, height, colour; clear of the window at (252, 119).
SHAPES = [
    ("button", 120, 300, 120, 33, "3366cc"),
    ("panel", 420, 260, 300, 180, "f4f4f4"),
    ("rule", 120, 480, 520, 1, "cc2200"),
]


def crop(desktop, shot, out, left, top, width, height, pointer=None):
    """Crops a screenshot; marks the pointer, which screenshots do not show."""
    marks = []
    if pointer:
        x, y = pointer
        marks = ["-stroke", "#ff00ff", "-strokewidth", "2",
                 "-draw", "line %d,%d %d,%d" % (x - 9, y, x + 9, y),
                 "-draw", "line %d,%d %d,%d" % (x, y - 9, x, y + 9)]
    desktop.run("convert", shot, *marks, "-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage", out)


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/demo")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    desktop = Desktop("1024x600x24")
    tavelo = None
    failures = 0
    try:
        desktop.scene(BACKGROUND, *[s[1:] for s in SHAPES])
        tavelo = Tavelo(desktop)
        print("step  shape    true size  readout")
        for number, (name, x, y, w, h, _) in enumerate(SHAPES, 1):
            pointer = (x + w // 3, y + h // 2)
            desktop.move(*pointer)
            expected = "%dx%d" % (w, h)
            seen = tavelo.wait_readout(expected, timeout=10)
            shot = os.path.join(out, "step%d-%s.png" % (number, name))
            desktop.run("import", "-window", "root", shot)
            crop(desktop, shot, shot, 100, 100, 660, 400, pointer)
            mark = "ok" if seen == expected else "DIFFERS"
            failures += seen != expected
            print("%-5d %-8s %-10s %s  %s  (%s)" % (number, name, expected, seen, mark, shot))
        # The About window, from the menu.
        tavelo.click_menu_about()
        about = tavelo.find_window("About")
        desktop.move(900, 560)  # over the background: the whole row and column
        tavelo.wait_readout("1024x600", timeout=10)
        shot = os.path.join(out, "about.png")
        desktop.run("import", "-window", "root", shot)
        crop(desktop, shot, shot, 230, 100, 540, 300)
        print("about window: %s" % shot)
        tavelo.close(about)  # the main window takes no input while About is open
        wait_for(lambda: not tavelo.visible("About"))
        tavelo.close()
        tavelo.proc.wait(timeout=10)
    finally:
        if tavelo:
            tavelo.stop()
        desktop.stop()
    print("demo: %d of %d readouts matched" % (len(SHAPES) - failures, len(SHAPES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
