#!/usr/bin/python3
"""The real Linux program on a Wayland desktop: a private headless GNOME
session (wlsession.py), the screen-sharing permission pre-seeded in the
portal's store as a user's earlier "Share" leaves it, windows of known
colours shown through XWayland, the pointer moved through mutter's
remote-desktop interface, and the readout read back from the program's
window with tesseract (the helpers of the X11 end-to-end tests).

Run one case:  PYTHONPATH=tests/lib TAVELO=build/x11/tavelo WLSCENE=build/x11/tests/wayland/wlscene \\
               XSCENE=build/x11/tests/x11/xscene tests/wayland/wayland_test.py Readout.test_table_of_scenes
"""
import time
import unittest

from wlsession import Case

GREY, BLUE, RED, GREEN = "808080", "3366cc", "cc2200", "11aa44"


class Readout(Case):
    SCENE = ((1000, 500, 120, 33, BLUE), (1500, 300, 1, 400, RED), (700, 900, 300, 1, GREEN))
    TABLE = [
        ("box, middle", 1050, 515, "120x33"),
        ("box, top-left corner", 1000, 500, "120x33"),
        ("box, bottom-right corner", 1119, 532, "120x33"),
        ("one-pixel vertical line", 1500, 450, "1x400"),
        ("one-pixel horizontal line", 800, 900, "300x1"),
        ("flat background", 100, 700, "1920x1080"),
    ]

    def test_table_of_scenes(self):
        self.scene.show(GREY, *self.SCENE)
        tavelo = self.start_tavelo()
        for name, x, y, expected in self.TABLE:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected)
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)

    def test_permission_is_kept_for_the_next_start(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE))
        for run, (x, y) in enumerate([(1050, 515), (1060, 520)]):
            tavelo = self.start_tavelo()
            self.assertMeasures(tavelo, x, y, "120x33", "run %d " % run)
            self.close_cleanly(tavelo)
            # The portal hands out a new token each time; the program keeps it.
            self.assertTrue(self.session.restore_token(), "run %d" % run)
        self.assertEqual(tavelo.errors(), "")


class Monitors(Case):
    monitors = ("1920x1080", "1280x1024")

    def test_point_on_second_monitor_reads_its_own_frame(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (2200, 300, 200, 100, GREEN))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        # As on Windows: the width counts only up to the primary display's
        # edge, so off it the width is 0; the height is read from the second
        # monitor's own stream.
        self.assertMeasures(tavelo, 2250, 350, "0x100")
        self.assertMeasures(tavelo, 1010, 505, "120x33")
        self.close_cleanly(tavelo)


class Failures(Case):
    def test_dialog_cancelled(self):
        # No permission this time, only a damaged token the portal rejects:
        # the program asks again, and the user says no.
        self.session.seed_restore_token("not-a-known-token")
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE))
        tavelo = self.start_tavelo()
        # The dialog is a Wayland window, out of X's sight: Escape (its
        # Cancel) until the program hears the answer.
        deadline = time.time() + 30
        while "not allowed" not in tavelo.errors() and time.time() < deadline:
            time.sleep(2.0)
            self.pointer.key(0xff1b)
        self.assertUnmeasured(tavelo, "screen sharing was not allowed (the dialog was cancelled)")
        self.close_cleanly(tavelo)

    def test_stream_lost(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        self.session.stop_one("pipewire")
        deadline = time.time() + 20
        while not tavelo.errors() and time.time() < deadline:
            time.sleep(0.2)
        lines = tavelo.errors().strip().splitlines()
        self.assertEqual(len(lines), 1, tavelo.errors())
        self.assertRegex(lines[0], r"^tavelo: .*(PipeWire|screen cast).*start Tavelo again")
        self.close_cleanly(tavelo)


class NoPortal(Case):
    portal = False
    grant = False

    def test_no_portal_service(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE))
        tavelo = self.start_tavelo()
        self.assertUnmeasured(tavelo, "no screen-cast portal answers")
        self.assertIn("install xdg-desktop-portal", tavelo.errors())
        self.close_cleanly(tavelo)


if __name__ == "__main__":
    unittest.main()
