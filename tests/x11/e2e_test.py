#!/usr/bin/env python3
"""The real program on its own Xvfb: the pointer moved with xdotool (XTest),
scenes painted on the root window, and the readout read back as a person
would, from a screenshot of the window through tesseract.

Run one case:  ctest --test-dir build/x11 -R e2e.Readout.test_flat_box_gives_its_size
or by hand:    PYTHONPATH=tests/lib TAVELO=build/x11/tavelo XSCENE=build/x11/tests/x11/xscene \
               python3 tests/x11/e2e_test.py Readout.test_flat_box_gives_its_size
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from tavelotest import (BLUE, GREEN, GREY, MAIN_HEIGHT, MAIN_LEFT, MAIN_TOP, MAIN_WIDTH, RED,
                        TAVELO, XSCENE, Desktop, Tavelo, wait_for)

HERE = os.path.dirname(os.path.abspath(__file__))


class Case(unittest.TestCase):
    size = "1920x1080x24"

    def setUp(self):
        self.desktop = Desktop(self.size)
        self.addCleanup(self.desktop.stop)
        self.desktop.scene(GREY)
        self.tavelo = Tavelo(self.desktop)
        self.addCleanup(self.tavelo.stop)

    def assertReadout(self, expected):
        self.assertEqual(self.tavelo.wait_readout(expected), expected)


class StartUp(Case):
    def test_window_offers_itself_as_a_small_tool_window_kept_above(self):
        props = self.desktop.run("xprop", "-id", str(self.tavelo.window)).stdout
        self.assertIn('WM_CLASS(STRING) = "tavelo", "Tavelo"', props)
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "Tavelo"', props)
        self.assertIn("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY", props)
        self.assertIn("_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE", props)
        self.assertIn("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW", props)
        self.assertIn("Icon (32 x 32)", props)
        geometry = self.desktop.run("xwininfo", "-id", str(self.tavelo.window)).stdout
        self.assertIn("-geometry %dx%d+%d+%d" % (MAIN_WIDTH, MAIN_HEIGHT, MAIN_LEFT, MAIN_TOP), geometry)

    def test_readout_before_any_movement(self):
        time.sleep(0.5)
        self.assertEqual(self.tavelo.readout_by_glyph(10), "??????????")
        self.assertEqual(self.tavelo.errors(), "")


class Readout(Case):
    BOX = (1000, 500, 120, 33, BLUE)

    def test_flat_box_gives_its_size(self):
        self.desktop.scene(GREY, self.BOX)
        for x, y in [(1050, 515), (1000, 500), (1119, 532)]:  # the middle, and two corners
            # The background left of the box between them: each corner's
            # readout is a new measurement, never the last one left standing.
            self.desktop.move(900, 515)
            self.assertReadout("1000x1080")
            self.desktop.move(x, y)
            self.assertReadout("120x33")

    def test_one_pixel_line_gives_one(self):
        self.desktop.scene(GREY, (1500, 300, 1, 400, RED), (700, 900, 300, 1, GREEN))
        self.desktop.move(1500, 450)
        self.assertReadout("1x400")
        self.desktop.move(800, 900)
        self.assertReadout("300x1")

    def test_keys_and_buttons_leave_the_readout(self):
        self.desktop.scene(GREY, self.BOX)
        self.desktop.move(1050, 515)
        self.assertReadout("120x33")
        # The scene under the pointer changes; only a movement may measure it again.
        self.desktop.scene(GREY, (1000, 500, 77, 44, GREEN))
        self.desktop.run("xdotool", "key", "a", "click", "1", "click", "3", "click", "4")
        time.sleep(1)
        self.assertEqual(self.tavelo.readout(), "120x33")
        self.desktop.move(1051, 515)
        self.assertReadout("77x44")

    def test_full_screen_background_gives_display_size(self):
        self.desktop.scene(GREEN, self.BOX)  # the box: a value between the two corners' own
        self.desktop.move(1500, 800)
        self.assertReadout("1920x1080")
        self.desktop.move(1050, 515)
        self.assertReadout("120x33")
        self.desktop.move(0, 1079)
        self.assertReadout("1920x1080")

    def test_burst_of_movements_ends_at_final_position(self):
        self.desktop.scene(GREEN, self.BOX)
        # Hundreds of movements over the flat background, each costly to
        # measure, then one onto the box.
        moves = []
        for i in range(400):
            moves += ["mousemove", str(600 + i * 2), str(700 + i % 50)]
        self.desktop.run("xdotool", *moves, "mousemove", "1050", "515")
        self.assertReadout("120x33")


class Depth16(Readout):
    """The same readouts on a 16-bit (5-6-5) screen."""
    size = "1920x1080x16"


class Scaling(unittest.TestCase):
    """The screen's density (Xft.dpi, as a desktop's scaling sets it): the
    window keeps its stored layout, scaled, and the readout still fits. The
    window manager's frame lies outside our window, so the stored outer size
    less the menu bar is the client area at 96 pixels per inch."""

    def window_at(self, dpi):
        """The main window's width, menu bar height and client height, and its readout over a box."""
        desktop = Desktop()
        self.addCleanup(desktop.stop)
        desktop.scene(GREY, Readout.BOX)
        resources = os.path.join(tempfile.mkdtemp(prefix="tavelo-dpi-"), "resources")
        with open(resources, "w") as f:
            f.write("Xft.dpi: %d\n" % dpi)
        desktop.run("xrdb", "-merge", resources)
        tavelo = Tavelo(desktop)
        self.addCleanup(tavelo.stop)
        w, h, pixels = tavelo.screenshot(tavelo.window)
        # The bar ends where the form's white begins (its right end is bare bar).
        x = w - 2
        bar = next(y for y in range(h) if pixels[(y * w + x) * 3:(y * w + x) * 3 + 3] == b"\xff\xff\xff")
        desktop.move(1050, 515)
        readout = tavelo.wait_readout("120x33")
        tavelo.stop()
        desktop.stop()
        return w, bar, h - bar, readout

    def test_client_area_is_the_stored_one_scaled(self):
        width, bar, client, readout = self.window_at(96)
        self.assertEqual((width, bar + client, readout), (MAIN_WIDTH, MAIN_HEIGHT, "120x33"))
        for dpi in (144, 192):
            with self.subTest(dpi=dpi):
                w, b, c, readout = self.window_at(dpi)
                self.assertAlmostEqual(w, width * dpi / 96, delta=2)
                self.assertAlmostEqual(c, client * dpi / 96, delta=2)
                self.assertAlmostEqual(b, bar * dpi / 96, delta=3)  # the menu bar follows the density too
                self.assertEqual(readout, "120x33")


class Failures(unittest.TestCase):
    def test_lost_server_ends_with_one_clear_line_and_failure_status(self):
        desktop = Desktop()
        desktop.scene(GREY)
        tavelo = Tavelo(desktop)
        self.addCleanup(tavelo.stop)
        desktop.stop()
        self.assertNotEqual(tavelo.proc.wait(timeout=10), 0)
        lines = tavelo.errors().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^tavelo: lost the connection to X display")

    def test_without_record_the_program_runs_unmeasured_and_says_why(self):
        desktop = Desktop(extra=["-extension", "RECORD"])
        self.addCleanup(desktop.stop)
        desktop.scene(GREY)
        tavelo = Tavelo(desktop)
        self.addCleanup(tavelo.stop)
        desktop.move(1500, 800)
        time.sleep(1)
        self.assertEqual(tavelo.readout_by_glyph(10), "??????????")
        self.assertEqual(tavelo.errors().splitlines(),
                         ["tavelo: cannot install the input recording hook: "
                          "the X server has no RECORD extension"])
        tavelo.close()
        self.assertEqual(tavelo.proc.wait(timeout=10), 0)


    def test_without_a_display_the_program_ends_with_one_clear_line(self):
        for display, named in [(None, ""), (":97", ":97")]:  # none set; one no server answers
            with self.subTest(display=display):
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
                if display:
                    env["DISPLAY"] = display
                r = subprocess.run([TAVELO], env=env, capture_output=True, text=True, timeout=30)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stderr, 'tavelo: cannot open X display "%s"\n' % named)

    def test_without_xrandr_the_whole_screen_is_the_primary_display(self):
        desktop = Desktop(extra=["-extension", "RANDR"])
        self.addCleanup(desktop.stop)
        desktop.scene(GREY, Readout.BOX)
        tavelo = Tavelo(desktop)
        self.addCleanup(tavelo.stop)
        desktop.move(1500, 800)
        self.assertEqual(tavelo.wait_readout("1920x1080"), "1920x1080")
        desktop.move(1050, 515)
        self.assertEqual(tavelo.wait_readout("120x33"), "120x33")
        self.assertEqual(tavelo.errors().splitlines(),
                         ["tavelo: the X server has no XRandR 1.5 monitors; the whole screen counts as "
                          "the primary display"])
        tavelo.close()
        self.assertEqual(tavelo.proc.wait(timeout=10), 0)


class Alerts(unittest.TestCase):
    """A fatal X error (another client frees the window's back buffer, the
    next paint fails) told to a user who reads no stderr."""

    def fail(self, terminal):
        desktop = Desktop()
        self.addCleanup(desktop.stop)
        desktop.scene(GREY)
        before = desktop.clients()
        tavelo = Tavelo(desktop, terminal=terminal)
        self.addCleanup(tavelo.stop)
        self.assertGreater(int(desktop.run(XSCENE, "free-pixmaps", str(tavelo.window)).stdout), 0)
        desktop.move(1500, 800)
        self.assertEqual(tavelo.proc.wait(timeout=10), 1)
        self.assertRegex(tavelo.errors(), r"^tavelo: X error: ")
        return desktop, tavelo, before

    def test_with_stderr_in_a_file_a_message_window_says_it_until_closed(self):
        desktop, tavelo, before = self.fail(terminal=False)
        alerts = wait_for(desktop.alerts)
        self.assertEqual(len(alerts), 1)
        alert = alerts[0]
        name = desktop.run("xdotool", "getwindowname", str(alert)).stdout.strip()
        self.assertEqual(name, "Tavelo")
        # The message itself, read from the screen.
        w, h, pixels = tavelo.screenshot(alert)
        text = tavelo.tesseract(w, h, pixels, 6)
        self.assertRegex(text, r"X\s*error")
        self.assertIn("OK", text)
        # OK is at the bottom right, 16 pixels in from both edges.
        geometry = desktop.run("xdotool", "getwindowgeometry", "--shell", str(alert)).stdout
        g = dict(line.split("=") for line in geometry.split())
        x, y = int(g["X"]) + w - 16 - 44, int(g["Y"]) + h - 16 - 14
        desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        self.assertTrue(wait_for(lambda: not desktop.alerts()), "the message window stays")
        self.assertTrue(wait_for(lambda: desktop.clients() == before), "a client of ours is left")

    def test_with_stderr_on_a_terminal_the_line_is_enough(self):
        desktop, _, before = self.fail(terminal=True)
        self.assertFalse(wait_for(desktop.alerts, timeout=2))
        self.assertTrue(wait_for(lambda: desktop.clients() == before), "a client of ours is left")


class Monitors(Case):
    def test_point_on_right_monitor_off_primary_gives_zero_width(self):
        self.desktop.run("xrandr", "--setmonitor", "*LEFT", "960/254x1080/286+0+0", "screen")
        self.desktop.run("xrandr", "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none")
        # A box wholly on the right monitor, and a band that reaches back
        # onto the primary one.
        self.desktop.scene(GREY, (1200, 400, 200, 50, BLUE), (700, 800, 600, 20, GREEN))
        self.desktop.move(1300, 420)
        self.assertReadout("0x50")
        self.desktop.move(1100, 810)
        self.assertReadout("260x20")
        self.desktop.move(1700, 100)  # the flat background: as wide as the primary monitor
        self.assertReadout("960x1080")


class Closing(Case):
    def setUp(self):
        self.desktop = Desktop(self.size)
        self.addCleanup(self.desktop.stop)
        self.desktop.scene(GREY)
        self.before = self.desktop.clients()
        self.tavelo = Tavelo(self.desktop)
        self.addCleanup(self.tavelo.stop)

    def test_close_ends_with_status_zero_and_no_client_left(self):
        self.desktop.move(1500, 800)
        self.assertReadout("1920x1080")
        self.tavelo.close()
        self.assertEqual(self.tavelo.proc.wait(timeout=10), 0, self.tavelo.errors())
        self.assertEqual(self.desktop.clients(), self.before)
        self.assertEqual(self.tavelo.errors(), "")


class About(Case):
    def setUp(self):
        self.desktop = Desktop(self.size)
        self.addCleanup(self.desktop.stop)
        self.desktop.scene(GREY, (1000, 500, 120, 33, BLUE))
        # A stand-in xdg-open on PATH that records the argument it is given.
        self.bin = tempfile.mkdtemp(prefix="tavelo-bin-")
        self.opened = os.path.join(self.bin, "opened")
        with open(os.path.join(self.bin, "xdg-open"), "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % self.opened)
        os.chmod(os.path.join(self.bin, "xdg-open"), 0o755)
        env = dict(self.desktop.env, PATH=self.bin + ":" + os.environ["PATH"])
        self.tavelo = Tavelo(self.desktop, env)
        self.addCleanup(self.tavelo.stop)

    def link_address(self):
        with open(os.path.join(HERE, "..", "..", "ui", "about", "Unit2.dfm")) as f:
            return re.search(r"HREF = '([^']*)'", f.read()).group(1)

    def test_about_window_shows_texts_and_link_opens(self):
        about = self.tavelo.open_about()
        # The name and version: Label1, 29 pixels down, 18 high.
        deadline, text = time.time() + 10, ""
        while text != "Tavelo ver. 0.10" and time.time() < deadline:
            text = self.tavelo.ocr_rows(about, 22, 54)
        self.assertEqual(text, "Tavelo ver. 0.10")
        self.assertRegex(self.tavelo.ocr(about, 6, False), r"tavelo\.org")
        self.tavelo.click_link()
        deadline = time.time() + 10
        while not os.path.exists(self.opened) and time.time() < deadline:
            time.sleep(0.1)
        with open(self.opened) as f:
            self.assertEqual(f.read(), self.link_address() + "\n")
        self.assertTrue(self.tavelo.visible("About"))
        self.tavelo.close(about)
        deadline = time.time() + 5
        while self.tavelo.visible("About") and time.time() < deadline:
            time.sleep(0.1)
        self.assertFalse(self.tavelo.visible("About"))
        # The main window takes input again: its menu opens the window anew.
        self.tavelo.click_menu_about()
        self.tavelo.find_window("About")

    def test_windows_offer_the_border_icons_their_forms_ask_for(self):
        about = self.tavelo.open_about()

        def motif(window):
            """(functions, decorations) of a window's Motif hints."""
            out = self.desktop.run("xprop", "-id", str(window), "_MOTIF_WM_HINTS").stdout
            values = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]
            self.assertEqual(len(values), 5, out)
            return values[1], values[2]

        resize, close, minimise, maximise = 2, 32, 8, 16  # functions
        decor_resize, decor_menu, decor_min, decor_max = 4, 16, 32, 64
        # The About form: a single border with the window menu, minimise and maximise boxes.
        functions, decorations = motif(about)
        self.assertEqual(functions & (resize | close | minimise | maximise),
                         close | minimise | maximise)
        self.assertEqual(decorations & (decor_resize | decor_menu | decor_min | decor_max),
                         decor_menu | decor_min | decor_max)
        # The main form: a sizeable tool window with the window menu alone.
        functions, decorations = motif(self.tavelo.window)
        self.assertEqual(functions & (resize | close | minimise | maximise), resize | close)
        self.assertEqual(decorations & (decor_resize | decor_menu | decor_min | decor_max),
                         decor_resize | decor_menu)

    def test_readout_follows_pointer_while_about_is_open(self):
        self.tavelo.open_about()
        self.desktop.move(1050, 515)
        self.assertReadout("120x33")
        self.assertTrue(self.tavelo.visible("About"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
