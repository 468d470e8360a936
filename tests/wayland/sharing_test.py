#!/usr/bin/python3
"""What the screen sharing does when the person acts: their "stop sharing" is
final (one alert, no new session, the readout keeps its value), made the way
the desktop makes it (wlsession.Session.stop_sharing); a monitor they plug in
is asked for in the dialog while measuring goes on on the monitors shared
before (mutter's virtual monitor: wlsession.Session.plug_monitor). Each case
starts its own headless GNOME session (wlsession.py).

Run one case:  PYTHONPATH=tests/lib TAVELO=build/x11/tavelo WLSCENE=build/x11/tests/wayland/wlscene \\
               XSCENE=build/x11/tests/x11/xscene tests/wayland/sharing_test.py PersonStops
"""
import time
import unittest

import tavelotest
from wlsession import Case

GREY, BLUE, GREEN = "808080", "3366cc", "11aa44"
STOPPED = ("tavelo: screen sharing was stopped on the desktop: the readout keeps its last value; start Tavelo "
           "again to measure again")


class PersonStops(Case):
    def test_stopped_on_the_desktop(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (300, 700, 64, 48, GREEN))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        self.assertEqual(len(self.session.screencast_sessions()), 2, "the program's and the pointer's")
        self.session.stop_sharing()
        errors = self.wait_for_message(tavelo, STOPPED)
        self.assertEqual(errors.strip().splitlines(), [STOPPED], errors)
        # No new session comes, and movements measure nothing any more.
        time.sleep(3.0)
        self.assertEqual(self.session.screencast_sessions(), [self.pointer.screencast])
        self.assertEqual(self.session.portal_sessions(), [])
        self.pointer.move(310, 710)
        time.sleep(1.5)
        self.assertEqual(tavelo.readout(), "120x33", "the readout keeps its last value")
        self.assertEqual(tavelo.errors(), errors, "one alert only")
        self.close_cleanly(tavelo)


ADDED = ("tavelo: a monitor was added: share it too in the screen-sharing dialog to measure on it (until then "
         "Tavelo measures on the monitors shared before)")
NOT_ADDED = ("tavelo: the monitor added is not measured: screen sharing was not allowed (the dialog was "
             "cancelled); the monitors shared before still are")
ESCAPE = 0xff1b


class MonitorAdded(Case):
    def test_asked_for_while_measuring_goes_on(self):
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (300, 700, 64, 48, GREEN))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        first = self.session.portal_sessions()
        self.assertEqual(len(first), 1, first)
        plugged = self.session.plug_monitor("1280x1024")
        self.assertEqual((plugged.monitor.x, plugged.monitor.y), (1920, 0), "placed right of the primary")
        errors = self.wait_for_message(tavelo, ADDED)
        self.assertEqual(errors.strip().splitlines(), [ADDED], errors)
        # Without a terminal it is also a message window: the person reads it.
        self.assertEqual(self.dismiss_alerts(), 1)
        # The portal is asked again (its dialog shows, out of X's sight),
        # beside the sharing so far, which measures on.
        self.assertTrue(tavelotest.wait_for(lambda: len(self.session.portal_sessions()) == 2, 20, 0.2),
                        self.session.portal_sessions())
        self.assertIn(first[0], self.session.portal_sessions())
        self.assertMeasures(tavelo, 310, 710, "64x48", "(the dialog showing) ")
        # The person cancels the dialog (Escape, until the program hears it):
        # the sharing so far goes on, and nothing asks again.
        deadline = time.time() + 30
        while NOT_ADDED not in tavelo.errors() and time.time() < deadline:
            self.pointer.key(ESCAPE)
            time.sleep(2.0)
        errors = tavelo.errors()
        self.assertEqual(errors.strip().splitlines(), [ADDED, NOT_ADDED], errors)
        self.assertEqual(self.session.portal_sessions(), first)
        self.assertMeasures(tavelo, 1050, 515, "120x33", "(the dialog cancelled) ")
        self.assertMeasures(tavelo, 310, 710, "64x48", "(the dialog cancelled) ")
        time.sleep(2.0)
        self.assertEqual(tavelo.errors(), errors, "asked once only")
        self.assertEqual(self.session.portal_sessions(), first)
        self.close_cleanly(tavelo)


if __name__ == "__main__":
    unittest.main()
