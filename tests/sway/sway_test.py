#!/usr/bin/python3
"""The real Linux program on sway (swaysession.py): sway headless with the
pixman renderer and XWayland, as the unprivileged user of the sway root,
the pointer a virtual pointer device, X windows (the scene helper), native
Wayland windows (wlwindow) and the outputs' own background, the readout
read back from the program's window with tesseract.

Run one case (in the root):
  tests/wayland/in-root build/sway-root --bind . -- env PYTHONPATH=tests/lib TAVELO=build/x11/tavelo \\
    WLSCENE=build/x11/tests/wayland/wlscene WLPOINTER=build/x11/tests/sway/wlpointer \\
    WLWINDOW=build/x11/tests/sway/wlwindow /usr/bin/python3 tests/sway/sway_test.py Readout.test_table_of_scenes
"""
import os
import re
import statistics
import subprocess
import sys
import time
import unittest

from swaysession import WLRECORD, Case, Output

GREY, BLUE, RED, GREEN, YELLOW = "808080", "3366cc", "cc2200", "11aa44", "ddcc11"
# The program's window sits here on the primary (logical layout), clear of every scene.
PROGRAM_AT = (900, 560)


class Readout(Case):
    # X windows through XWayland, a native Wayland window, the background.
    X_SCENE = ((100, 100, 120, 33, BLUE), (500, 50, 1, 200, RED))
    TABLE = [
        ("XWayland window, middle", 150, 115, "120x33"),
        ("XWayland window, bottom-right corner", 219, 132, "120x33"),
        ("one-pixel vertical line", 500, 150, "1x200"),
        ("native Wayland window", 350, 520, "150x60"),
        ("the desktop", 700, 350, "1280x800"),
    ]

    def test_table_of_scenes(self):
        self.scene.show("none", *self.X_SCENE)
        tavelo = self.start_tavelo(PROGRAM_AT)
        self.window(300, 500, 150, 60, GREEN)
        for name, x, y, expected in self.TABLE:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected)
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class Monitors(Case):
    # The primary (XWayland's flagged output) right of another, away from the origin.
    outputs = (Output("1024x768", 0, 0), Output("1280x800", 1024, 0))

    def test_primary_away_from_the_origin(self):
        self.session.set_primary("HEADLESS-2")
        self.scene.show("none", (1124, 100, 120, 33, BLUE), (200, 300, 200, 100, GREEN))
        tavelo = self.start_tavelo((1024 + PROGRAM_AT[0], PROGRAM_AT[1]))
        self.assertMeasures(tavelo, 1150, 115, "120x33")
        # The desktop's size is the primary's, not the output at the origin's.
        self.assertMeasures(tavelo, 1024 + 700, 350, "1280x800")
        # Left of the primary no walk back happens: the width counts from the
        # point to the box's right edge (as on Windows); the height comes from
        # the other output's own frame.
        self.assertMeasures(tavelo, 250, 350, "150x100")
        self.assertMeasures(tavelo, 1130, 105, "120x33")
        # The primary changed while measuring: the output at the origin now.
        self.session.set_primary("HEADLESS-1")
        time.sleep(0.5)
        self.assertMeasures(tavelo, 700, 600, "1024x768")
        self.assertMeasures(tavelo, 250, 350, "200x100")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class Scaled(Case):
    # Scale 2: one unit is one pixel of the output's buffer, two per logical one.
    outputs = (Output("1280x800", 0, 0, 2),)

    def test_scale_2_measures_buffer_pixels(self):
        self.scene.show("none", (100, 100, 60, 20, BLUE))
        tavelo = self.start_tavelo((40, 250))
        self.window(300, 40, 100, 50, GREEN)
        self.assertMeasures(tavelo, 120, 110, "120x40")
        self.assertMeasures(tavelo, 330, 60, "200x100")
        self.assertMeasures(tavelo, 560, 200, "1280x800")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)

    def test_scale_changed_while_measuring(self):
        self.session.swaymsg("output HEADLESS-1 scale 1")
        self.scene.show("none", (100, 100, 60, 20, BLUE))
        tavelo = self.start_tavelo((40, 250))  # on the output at either scale
        self.assertMeasures(tavelo, 120, 110, "60x20")
        # To scale 2: the same window, twice the buffer pixels each way.
        self.session.swaymsg("output HEADLESS-1 scale 2")
        time.sleep(0.5)
        self.scene.show("none", (100, 100, 60, 20, BLUE))
        self.assertMeasures(tavelo, 110, 105, "120x40")
        self.assertMeasures(tavelo, 560, 200, "1280x800")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class OutputAdded(Case):
    def test_output_added_while_measuring(self):
        self.scene.show("none", (100, 100, 120, 33, BLUE))
        tavelo = self.start_tavelo(PROGRAM_AT)
        self.assertMeasures(tavelo, 150, 115, "120x33")
        added = self.session.add_output(Output("1024x768", 1280, 0))
        time.sleep(0.5)
        self.scene.show("none", (100, 100, 120, 33, BLUE), (1480, 300, 200, 100, GREEN))
        self.assertMeasures(tavelo, 1500, 350, "0x100")
        self.assertMeasures(tavelo, 700, 350, "1280x800")
        self.assertMeasures(tavelo, 160, 120, "120x33")
        # Unplugged again: only its sessions go.
        self.session.swaymsg("output %s unplug" % added)
        time.sleep(0.5)
        self.assertMeasures(tavelo, 700, 350, "1280x800")
        self.assertMeasures(tavelo, 150, 115, "120x33")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class CursorPainted(Case):
    MESSAGE = "another program is recording the screen with the pointer drawn in"

    def test_a_capture_that_paints_the_cursor_then_its_end(self):
        self.scene.show("none", (100, 100, 120, 33, BLUE), (400, 300, 200, 100, GREEN))
        tavelo = self.start_tavelo(PROGRAM_AT)
        self.assertMeasures(tavelo, 150, 115, "120x33")
        # Another program records the screen with the pointer drawn in, for
        # two seconds, while the pointer moves over the desktop.
        recorder = subprocess.Popen([WLRECORD, "2"], env=self.session.env, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: recorder.poll() is None and (recorder.kill(), recorder.wait()))
        self.assertEqual(recorder.stdout.readline().strip(), "ok")
        for x in range(700, 860, 20):
            self.pointer.move(x, 450)
            time.sleep(0.2)
        self.wait_for_message(tavelo, self.MESSAGE)
        self.assertEqual(recorder.wait(timeout=20), 0)
        # Once it has ended, the positions come back as soon as sway sets the
        # pointer's image again (the pointer onto a window): the readout
        # follows again, new measurements only.
        self.assertMeasures(tavelo, 450, 320, "200x100")
        self.assertMeasures(tavelo, 700, 460, "1280x800")
        self.assertMeasures(tavelo, 160, 120, "120x33")
        errors = tavelo.errors()
        self.assertEqual(errors.strip().splitlines(),
                         ["tavelo: " + self.MESSAGE + "; the readout follows again when it stops"], errors)
        self.close_cleanly(tavelo)


class Figures(Case):
    """Figures only (printed on stderr): movement to measurement over a
    sweep, and CPU a second at rest, the program's and sway's."""

    @staticmethod
    def cpu_seconds(pid):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def sweep(self, tavelo, points):
        """Milliseconds from each movement to its measurement (the trace's clock
        is CLOCK_MONOTONIC), and CPU a second while sweeping, the program's and sway's."""
        sway = next(p for n, p in self.session.procs if n == "sway").pid
        began = (time.monotonic(), self.cpu_seconds(tavelo.proc.pid), self.cpu_seconds(sway))
        delays = []
        for x, y, heard in points:
            since = self.trace_size(tavelo)
            self.pointer.move(x, y)
            moved = time.monotonic()
            pattern = re.compile(r"^(\d+\.\d+) image copy: measuring at %d,%d$" % heard, re.M)
            found = None
            deadline = time.time() + 5
            while not found and time.time() < deadline:
                found = pattern.search(self.trace(tavelo, since))
                time.sleep(0.005)
            if found:
                delays.append(max(0.0, float(found.group(1)) - moved) * 1000)
            time.sleep(0.05)
        ended = (time.monotonic(), self.cpu_seconds(tavelo.proc.pid), self.cpu_seconds(sway))
        self.assertEqual(len(delays), len(points), "movements measured")
        seconds = ended[0] - began[0]
        return "median %.1f ms, worst %.1f ms; CPU a second while sweeping: program %.0f ms, sway %.0f ms" % (
            statistics.median(delays), max(delays), (ended[1] - began[1]) * 1000 / seconds,
            (ended[2] - began[2]) * 1000 / seconds)

    def test_sweep_and_rest(self):
        self.scene.show("none", (100, 100, 120, 33, BLUE))
        tavelo = self.start_tavelo(PROGRAM_AT)
        self.assertMeasures(tavelo, 150, 115, "120x33")
        figures = self.sweep(tavelo, [(200 + 8 * i, 400 + i % 7, (200 + 8 * i, 400 + i % 7)) for i in range(60)])
        time.sleep(1.5)  # at rest
        sway = next(p for n, p in self.session.procs if n == "sway").pid
        # Over 5 s, for the clock's 10 ms ticks.
        before = (self.cpu_seconds(tavelo.proc.pid), self.cpu_seconds(sway))
        time.sleep(5.0)
        after = (self.cpu_seconds(tavelo.proc.pid), self.cpu_seconds(sway))
        print("sway figures: movement to measurement over a sweep of 60: %s; "
              "CPU a second at rest: program %.0f ms, sway %.0f ms" %
              (figures, (after[0] - before[0]) * 200, (after[1] - before[1]) * 200), file=sys.stderr)
        self.close_cleanly(tavelo)


class FiguresTwoOutputs(Figures):
    """The pointer on an output without the program's window, whose screen
    does not change: its frames come as fast as the program's output's."""
    outputs = (Output("1280x800", 0, 0), Output("1024x768", 1280, 0))

    def test_sweep_and_rest(self):
        self.scene.show("none", (100, 100, 120, 33, BLUE))
        tavelo = self.start_tavelo(PROGRAM_AT)
        self.assertMeasures(tavelo, 150, 115, "120x33")
        figures = self.sweep(tavelo, [(1400 + 8 * i, 400 + i % 7, (1400 + 8 * i, 400 + i % 7)) for i in range(60)])
        print("sway figures, the pointer on the output without the program's window: movement to measurement "
              "over a sweep of 60: %s" % figures, file=sys.stderr)
        self.close_cleanly(tavelo)


if __name__ == "__main__":
    unittest.main()
