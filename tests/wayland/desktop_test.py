#!/usr/bin/python3
"""The program over a user's whole GNOME session: two monitors with the
primary not at the origin, the layout changed while it measures, and a
pointer that repaints nothing (a hardware cursor's cursor-only buffers) over
a second monitor that stays still. Each case starts its own headless GNOME
session (wlsession.py); the monitors are arranged through mutter's
org.gnome.Mutter.DisplayConfig, as GNOME's display settings do.

Run one case:  PYTHONPATH=tests/lib TAVELO=build/x11/tavelo WLSCENE=build/x11/tests/wayland/wlscene \\
               XSCENE=build/x11/tests/x11/xscene tests/wayland/desktop_test.py PrimaryNotAtOrigin
"""
import re
import sys
import time
import unittest

import tavelotest
from wlsession import Case

GREY, BLUE, RED, GREEN = "808080", "3366cc", "cc2200", "11aa44"
# A laptop panel left of the external monitor the user made primary.
LEFT_PANEL = (("Meta-1", 0, 0, False), ("Meta-0", 1280, 0, True))
PRIMARY_LEFT = (("Meta-0", 0, 0, True), ("Meta-1", 1920, 0, False))
NOT_SHARED = ("tavelo: the primary monitor set in the display settings (MetaVendor, 1920x1080 at 1280,0) is not "
              "among the shared ones: the monitor at the desktop's top-left corner counts as the primary; share the "
              "primary too to measure on it")
ENDED = re.compile(r"ended|not allowed|start Tavelo again")


class PrimaryNotAtOrigin(Case):
    monitors = ("1920x1080", "1280x1024")
    arrangement = LEFT_PANEL

    def test_readout_on_the_primary(self):
        self.assertEqual([(m.connector, m.x, m.primary) for m in self.displays.layout()],
                         [("Meta-0", 1280, True), ("Meta-1", 0, False)])
        self.scene.show(GREY, (1280 + 1000, 500, 120, 33, BLUE), (1280 + 1500, 300, 1, 400, RED),
                        (200, 300, 200, 100, GREEN))
        tavelo = self.start_tavelo()
        for name, x, y, expected in [
                ("box on the primary", 1280 + 1050, 515, "120x33"),
                ("one-pixel line on the primary", 1280 + 1500, 450, "1x400"),
                ("the primary's flat background", 1280 + 100, 900, "1920x1080"),
                ("box on the primary, its corner", 1280 + 1000, 500, "120x33")]:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected)
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class PrimaryNotShared(Case):
    """Only the monitor beside the primary shared: one alert names the
    primary as the display settings do, and the shared monitor is measured
    with its own corner as the origin."""
    monitors = ("1920x1080", "1280x1024")
    arrangement = LEFT_PANEL
    grant = False

    def test_said_and_the_shared_one_measured(self):
        self.session.seed_restore_token(self.session.grant_screencast(monitors=2, first=1))
        self.scene.show(GREY, (200, 300, 200, 100, GREEN))
        tavelo = self.start_tavelo()
        errors = self.wait_for_message(tavelo, NOT_SHARED)
        self.assertEqual(errors.strip().splitlines(), [NOT_SHARED], errors)
        self.assertEqual(self.dismiss_alerts(), 1)
        # mutter sends a still monitor's first frame only when it is painted
        # after the stream started, and the program's own window is on the
        # primary: the scene is painted again.
        self.scene.show(GREY, (200, 300, 200, 100, GREEN))
        self.assertMeasures(tavelo, 250, 350, "200x100")
        self.assertEqual(tavelo.errors(), errors, "one alert only")
        self.close_cleanly(tavelo)


class DisplayChange(Case):
    monitors = ("1920x1080", "1280x1024")

    def test_measuring_resumes_after_new_layouts(self):
        tavelo = None
        # The screen keeps its size (3200x1080): the scene's windows stay.
        for step, (layout, primary_x) in enumerate([(PRIMARY_LEFT, 0), (LEFT_PANEL, 1280), (PRIMARY_LEFT, 0)]):
            with self.subTest(step=step, layout=layout):
                if tavelo is not None:
                    self.displays.arrange(*layout)
                self.scene.show(GREY, (primary_x + 1000, 500, 120, 33, BLUE),
                                (primary_x + 300, 700, 64, 48, GREEN))
                if tavelo is None:
                    tavelo = self.start_tavelo()
                # Without a dialog: none answers one here, so a measurement
                # proves the session came back silently.
                self.assertMeasures(tavelo, primary_x + 1050, 515, "120x33", "after layout %d " % step, 30)
                self.assertMeasures(tavelo, primary_x + 310, 710, "64x48")
                self.assertNotRegex(tavelo.errors(), ENDED)
        self.close_cleanly(tavelo)


class PortalStartedAgain(Case):
    """The desktop's portal back end ends at a layout change (GNOME 48's
    now and then crashes when the change ends a screen cast it restores):
    the program's resume, refused while nobody answers for the portal, is
    asked again, and the bus starts the back end again for it, as a
    desktop's does; the readout follows the new layout without a word.
    The refused attempt may have spent the permission (xdg-desktop-portal
    deletes a restore token's choice when a request uses it, and stores it
    again when that session closes): then GNOME asks in its dialog, and the
    person shares both monitors there."""
    monitors = ("1920x1080", "1280x1024")
    arrangement = PRIMARY_LEFT
    # The new back end answers a restore within this long of the program's
    # first resume (its start under load included); a sharing not answered
    # by then waits for the person's choice in the dialog.
    RESTORED_WITHIN = 8.0

    def test_resumed_through_the_portal_started_again(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (300, 700, 64, 48, GREEN))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        since = self.trace_size(tavelo)
        self.displays.arrange(*LEFT_PANEL)
        self.session.stop_one("portal-gnome", crash=True)
        self.scene.show(GREY, (1280 + 1000, 500, 120, 33, BLUE), (1280 + 300, 700, 64, 48, GREEN))
        answered = lambda: self.traced(self.trace(tavelo, since), r"^Answered\(pointer")  # noqa: E731
        if not tavelotest.wait_for(answered, self.RESTORED_WITHIN, 0.2):
            print("PortalStartedAgain: the resume was not restored in %.0f s: GNOME asks in its dialog, and "
                  "both monitors are shared there" % self.RESTORED_WITHIN, file=sys.stderr)
            self.share_monitors(2)
        self.assertMeasures(tavelo, 1280 + 1050, 515, "120x33", "(the portal's back end started again) ", 30)
        self.assertMeasures(tavelo, 1280 + 310, 710, "64x48")
        self.assertEqual([name for name, _ in self.session.started_again()],
                         ["org.freedesktop.impl.portal.desktop.gnome"])
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class PrimaryChanged(Case):
    """Only the primary changes: mutter keeps streams whose monitor is
    unchanged, so the session may go on; the readout follows the new
    primary either way."""
    monitors = ("1920x1080", "1280x1024")
    arrangement = PRIMARY_LEFT

    def test_readout_follows_the_new_primary(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (1920 + 100, 200, 200, 100, GREEN))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        self.assertMeasures(tavelo, 2050, 250, "0x100")
        self.displays.arrange(("Meta-0", 0, 0, False), ("Meta-1", 1920, 0, True))
        for name, x, y, expected in [("box on the new primary", 2050, 250, "200x100"),
                                     # Left of the primary the run is counted
                                     # from the point on: 1050..1119.
                                     ("box on the old primary", 1050, 515, "70x33"),
                                     ("the new primary's background", 1920 + 600, 800, "1280x1024")]:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected, "(primary changed) ")
        self.assertNotRegex(tavelo.errors(), ENDED)
        self.close_cleanly(tavelo)


class ScaledPrimary(Case):
    """The primary at scale 2, laid out in logical pixels (mutter's
    scale-monitor-framebuffer): the readout counts the monitor's own pixels,
    so an X window, drawn at the logical size and doubled, measures twice
    its size."""
    monitors = ("2560x1600",)
    features = ("scale-monitor-framebuffer",)
    arrangement = (("Meta-0", 0, 0, True, 2.0),)

    def test_readout_in_the_primarys_pixels(self):
        self.scene.show(GREY, (400, 300, 120, 33, BLUE), (900, 500, 64, 48, GREEN))
        tavelo = self.start_tavelo()
        for name, x, y, expected in [("box", 450, 310, "240x66"),
                                     ("second box", 910, 510, "128x96"),
                                     ("background", 100, 700, "2560x1600")]:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected, "(scale 2) ")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class FractionalPrimary(Case):
    """The primary at scale 1.5: the whole monitor maps into its frame, the
    pointer's last logical column included."""
    monitors = ("2880x1620",)
    features = ("scale-monitor-framebuffer",)
    arrangement = (("Meta-0", 0, 0, True, 1.5),)

    def test_whole_monitor_in_its_frame(self):
        self.scene.show(GREY, (400, 300, 120, 40, BLUE))
        tavelo = self.start_tavelo()
        for name, x, y, expected in [("background", 100, 700, "2880x1620"),
                                     ("box", 450, 320, "180x60"),
                                     ("the last logical column", 1919.9, 700, "2880x1620")]:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected, "(scale 1.5) ")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class HiddenPointer(Case):
    monitors = ("1920x1080", "1280x1024")

    def test_cursor_only_buffers_and_a_still_second_monitor(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (1500, 300, 1, 400, RED), (2200, 300, 200, 100, GREEN))
        # No pointer image: moves repaint nothing, and the streams carry the
        # pointer in buffers without pixels.
        self.scene.hide_pointer()
        tavelo = self.start_tavelo()
        # The second monitor has not sent a frame since the program started.
        for name, x, y, expected in [
                ("box", 1050, 515, "120x33"),
                ("line", 1500, 450, "1x400"),
                ("box again", 1010, 505, "120x33")]:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected, "(second monitor still) ")
        # One frame of the second monitor, then it stays still.
        self.scene.repaint(1920, 0, 1280, 1024)
        for name, x, y, expected in [
                ("second monitor", 2250, 350, "0x100"),
                ("back on the primary", 1050, 515, "120x33"),
                ("second monitor again", 2300, 380, "0x100")]:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected, "(second monitor repainted once) ")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)



class PointerAtRest(Case):
    """With two monitors the pixels come from a second sharing whose streams
    pause while the pointer rests: what changed meanwhile is measured as it
    is now, on both monitors, never from the frames before the rest."""
    monitors = ("1920x1080", "1280x1024")

    def test_screen_changed_while_the_pointer_rested(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (2200, 300, 200, 100, GREEN))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        self.assertMeasures(tavelo, 2250, 350, "0x100")
        for rest, (box, x, y, expected) in enumerate([
                ((1000, 500, 64, 48, RED), 1010, 510, "64x48"),
                ((2200, 300, 200, 30, BLUE), 2250, 310, "0x30")]):
            with self.subTest(rest=rest):
                time.sleep(3.5)  # longer than the streams run on after a movement
                self.scene.show(GREY, box)
                self.assertMeasures(tavelo, x, y, expected, "(after a rest) ")
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


if __name__ == "__main__":
    unittest.main()
