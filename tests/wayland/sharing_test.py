#!/usr/bin/python3
"""What the screen sharing does when the person acts: their "stop sharing" is
final (one alert, no new session, the readout keeps its value), made the way
the desktop makes it (wlsession.Session.stop_sharing). Each case starts its
own headless GNOME session (wlsession.py).

Run one case:  PYTHONPATH=tests/lib TAVELO=build/x11/tavelo WLSCENE=build/x11/tests/wayland/wlscene \\
               XSCENE=build/x11/tests/x11/xscene tests/wayland/sharing_test.py PersonStops
"""
import time
import unittest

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


if __name__ == "__main__":
    unittest.main()
