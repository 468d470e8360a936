#!/usr/bin/python3
"""The program against what KDE Plasma's portal sends: a stand-in portal
(kdeportal.py) on the session's bus answers as xdg-desktop-portal-kde does,
with real streams that mutter records. Two monitors, the primary not at the
origin, and the portal's answers as a user's choices in KDE's dialog: the
monitors (each with its mapping_id), "Share full Workspace", "Share region"
and "Share virtual screen" (streams with a size and no position); and a
monitor plugged in during the session, shared in the dialog that follows,
and unplugged again.

KWin's own screen cast needs OpenGL compositing, and these machines have no
GPU render node: KWin itself is not run here.

Run one case:  PYTHONPATH=tests/lib TAVELO=build/x11/tavelo WLSCENE=build/x11/tests/wayland/wlscene \\
               XSCENE=build/x11/tests/x11/xscene tests/wayland/kde_test.py KdePortal.test_monitors_map_by_mapping_id
"""
import re
import time
import unittest

import tavelotest
from wlsession import Case

GREY, BLUE, GREEN = "808080", "3366cc", "11aa44"
# The primary right of a smaller monitor: the stream at the origin is not it.
LAYOUT = (("Meta-1", 0, 0, False), ("Meta-0", 1280, 0, True))
SCENE = ((1280 + 1000, 500, 120, 33, BLUE), (200, 300, 200, 100, GREEN))
WHOLE_MONITORS = re.compile(r"whole monitor")
SECOND_SHARING = re.compile(r"second screen sharing")
STOPPED = ("tavelo: screen sharing was stopped on the desktop: the readout keeps its last value; start Tavelo "
           "again to measure again")
# Named as GNOME's display settings name mutter's virtual monitors, with its size and place.
ADDED = ("tavelo: a monitor was added (MetaVendor, 1280x1024 at 1920,0): share it too in the screen-sharing "
         "dialog to measure on it (until then Tavelo measures on the monitors shared before)")


class KdePortal(Case):
    monitors = ("1920x1080", "1280x1024")
    arrangement = LAYOUT
    portal = False

    def assertMeasuresOnPrimary(self, tavelo):
        for name, x, y, expected in [("box on the primary", 1280 + 1050, 515, "120x33"),
                                     ("the primary's flat background", 1280 + 100, 900, "1920x1080")]:
            with self.subTest(name):
                self.assertMeasures(tavelo, x, y, expected)

    def test_monitors_map_by_mapping_id(self):
        self.session.start_kde_portal("monitors")
        self.scene.show(GREY, *SCENE)
        tavelo = self.start_tavelo()
        self.assertMeasuresOnPrimary(tavelo)
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)

    def test_second_sharing_cancelled(self):
        """A second sharing, for the pixels, is asked for only where the
        first one's streams starve (mutter 48 records the stand-in's streams
        too). When the user cancels its dialog, the program says so in one
        line and goes on with the first sharing's pixels; where the first
        one does not starve, nothing is asked and it measures."""
        self.session.start_kde_portal("monitors", "cancel", "monitors")
        self.scene.show(GREY, *SCENE)
        tavelo = self.start_tavelo()
        time.sleep(4.0)  # longer than the starving decision
        starts = self.session.log("portal-kde").count(" answering ")
        if starts == 1:
            self.assertMeasuresOnPrimary(tavelo)
            self.assertEqual(tavelo.errors(), "", "one sharing: nothing to say")
        else:
            self.assertEqual(starts, 2, self.session.log("portal-kde"))
            errors = self.wait_for_message(tavelo, SECOND_SHARING)
            lines = errors.strip().splitlines()
            self.assertEqual(len(lines), 1, errors)
            self.assertRegex(lines[0], r"^tavelo: the second screen sharing, for the pixels, did not start: "
                                       r".*\(screen sharing was not allowed")
            self.assertEqual(tavelo.errors(), errors, "one line only")
        self.assertIsNone(tavelo.proc.poll(), "the program goes on")
        self.close_cleanly(tavelo)

    def test_two_monitors_one_sharing_where_frames_come(self):
        """Two monitors in one sharing whose streams send their frames, as
        KWin's do (each monitor painted once the streams run): no second
        sharing, also after the pointer rests. Where they starve (mutter 48
        records the stand-in's streams too), the second one comes, as on
        GNOME 48."""
        self.session.start_kde_portal("monitors")
        self.scene.show(GREY, *SCENE)
        tavelo = self.start_tavelo()
        self.assertMeasuresOnPrimary(tavelo)
        self.scene.repaint()
        # Left of the primary: the width only from the pointer rightwards
        # (the run never goes below the primary's x of 0).
        self.assertMeasures(tavelo, 250, 350, "150x100", "(on the other monitor) ")
        time.sleep(4.0)  # a rest longer than the starving decisions
        self.assertMeasures(tavelo, 1280 + 1050, 515, "120x33", "(after a rest) ")
        starts = self.session.log("portal-kde").count(" answering ")
        self.assertEqual(starts, 1 if self.session.mutter_major() <= 43 else 2, self.session.log("portal-kde"))
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)

    def test_end_is_final(self):
        """The person's "End" on KDE's tray icon closes the session: the
        program says so once and starts no new one."""
        self.session.start_kde_portal("monitors")
        self.scene.show(GREY, *SCENE)
        tavelo = self.start_tavelo()
        self.assertMeasuresOnPrimary(tavelo)
        self.session.end_kde_sharing()
        errors = self.wait_for_message(tavelo, STOPPED)
        self.assertEqual(errors.strip().splitlines(), [STOPPED], errors)
        time.sleep(3.0)
        self.assertEqual(self.session.screencast_sessions(), [self.pointer.screencast], "no new session")
        self.pointer.move(200 + 50, 300 + 50)
        time.sleep(1.5)
        self.assertEqual(tavelo.readout(), "1920x1080", "the readout keeps its last value")
        self.assertEqual(tavelo.errors(), errors, "one alert only")
        self.close_cleanly(tavelo)

    def refused_then_monitors(self, answer):
        """The program refuses a stream that is not a whole monitor, in one
        line, and asks again; the user then shares the monitors."""
        self.session.start_kde_portal(answer, "monitors")
        self.scene.show(GREY, *SCENE)
        tavelo = self.start_tavelo()
        errors = self.wait_for_message(tavelo, WHOLE_MONITORS)
        lines = errors.strip().splitlines()
        self.assertEqual(len(lines), 1, errors)
        self.assertRegex(lines[0], r"^tavelo: .*" + WHOLE_MONITORS.pattern)
        # Without a terminal it is also a message window (the dialog comes
        # again): the person reads it and clicks OK.
        self.assertEqual(self.dismiss_alerts(), 1)
        self.assertMeasuresOnPrimary(tavelo)
        self.assertEqual(tavelo.errors(), errors, "one line only")
        self.close_cleanly(tavelo)

    def test_workspace_stream_is_refused(self):
        self.refused_then_monitors("workspace")

    def test_region_stream_is_refused(self):
        self.refused_then_monitors("region")

    def test_virtual_screen_is_refused(self):
        self.refused_then_monitors("virtual")


class MonitorShared(Case):
    """A monitor plugged in during the session (mutter's virtual monitor),
    then shared in the dialog that follows (the stand-in answers with every
    monitor): the new sharing takes over and measures on both; unplugged,
    only its stream ends, as KWin ends an output's, and the same sharing
    goes on with the remaining one: no dialog, nothing to say."""
    portal = False

    def test_plugged_in_shared_and_unplugged(self):
        self.session.start_kde_portal("monitors")
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        plugged = self.session.plug_monitor("1280x1024")
        self.assertEqual((plugged.monitor.x, plugged.monitor.y), (1920, 0), "placed right of the primary")
        errors = self.wait_for_message(tavelo, ADDED)
        self.assertEqual(errors.strip().splitlines(), [ADDED], errors)
        self.assertEqual(self.dismiss_alerts(), 1)
        self.assertGreaterEqual(self.session.log("portal-kde").count(" answering "), 2, "the dialog again")
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (1920 + 200, 300, 200, 100, GREEN))
        # As on the second monitor from the start: the height from its own
        # frame, the width only up to the primary's edge.
        self.assertMeasures(tavelo, 1920 + 250, 350, "0x100", "(on the monitor added) ")
        self.assertMeasures(tavelo, 1050, 515, "120x33", "(back on the primary) ")
        self.assertEqual(tavelo.errors(), errors, "nothing more to say")
        # Unplugged again: its stream ends, the portal session stays.
        answered = self.session.log("portal-kde").count(" answering ")
        self.session.unplug_monitor(plugged)
        self.assertTrue(tavelotest.wait_for(lambda: "mutter ended" in self.session.log("portal-kde"), 20, 0.2),
                        self.session.log("portal-kde"))
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (300, 700, 64, 48, GREEN))
        self.assertMeasures(tavelo, 310, 710, "64x48", "(the monitor unplugged) ")
        self.assertMeasures(tavelo, 1050, 515, "120x33", "(the monitor unplugged) ")
        self.assertEqual(self.session.log("portal-kde").count(" answering "), answered, "no dialog")
        self.assertNotIn("session closed", self.session.log("portal-kde").split("mutter ended")[-1])
        self.assertEqual(tavelo.errors(), errors, "nothing more to say")
        self.close_cleanly(tavelo)


if __name__ == "__main__":
    unittest.main()
