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
import sys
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


# Named as GNOME's display settings name mutter's virtual monitors, with its size and place.
ADDED = ("tavelo: a monitor was added (MetaVendor, 1280x1024 at 1920,0): share it too in the screen-sharing "
         "dialog to measure on it (until then Tavelo measures on the monitors shared before)")
NOT_ADDED = ("tavelo: the monitor added is not measured: screen sharing was not allowed (the dialog was "
             "cancelled); the monitors shared before still are")
REMOVED = ("tavelo: a shared monitor was removed, and the desktop ended the screen sharing with it: Tavelo shares "
           "the remaining monitors again (the desktop may ask in its dialog)")
NOT_RESUMED = ("tavelo: screen sharing ended (the display changed) and could not be resumed: start Tavelo again to "
               "measure")
ESCAPE = 0xff1b


def cancel_dialog(case, tavelo, message):
    """The person cancels the portal's dialog (a Wayland window, out of X's
    sight): Escape until the program says message; its stderr then."""
    deadline = time.time() + 30
    while message not in tavelo.errors() and time.time() < deadline:
        case.pointer.key(ESCAPE)
        time.sleep(2.0)
    if message not in tavelo.errors():
        print("cancel_dialog: Escape did not cancel the dialog; the portal's log:\n" +
              case.session.log("portal-gnome")[-3000:], file=sys.stderr)
    return tavelo.errors()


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
        # The person cancels the dialog: the sharing so far goes on, and
        # nothing asks again.
        errors = cancel_dialog(self, tavelo, NOT_ADDED)
        self.assertEqual(errors.strip().splitlines(), [ADDED, NOT_ADDED], errors)
        self.assertEqual(self.session.portal_sessions(), first)
        self.assertMeasures(tavelo, 1050, 515, "120x33", "(the dialog cancelled) ")
        self.assertMeasures(tavelo, 310, 710, "64x48", "(the dialog cancelled) ")
        time.sleep(2.0)
        self.assertEqual(tavelo.errors(), errors, "asked once only")
        self.assertEqual(self.session.portal_sessions(), first)
        self.close_cleanly(tavelo)


class MonitorAddedShared(Case):
    def test_shared_with_the_monitors_before(self):
        """The person shares the monitor shared before and the new one
        together in GNOME's dialog: the new sharing replaces the old one and
        measures on both, with nothing more to say."""
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        first = self.session.portal_sessions()
        self.session.plug_monitor("1280x1024")
        errors = self.wait_for_message(tavelo, ADDED)
        self.assertEqual(self.dismiss_alerts(), 1)
        self.assertTrue(tavelotest.wait_for(lambda: len(self.session.portal_sessions()) == 2, 20, 0.2),
                        self.session.portal_sessions())
        time.sleep(2.0)  # the dialog shows
        self.share_monitors(2)
        self.assertTrue(tavelotest.wait_for(
            lambda: (lambda now: now and not set(now) & set(first))(self.session.portal_sessions()), 20, 0.2),
            "the new sharing replaces the old: %s" % self.session.portal_sessions())
        # Painted once the new streams run: mutter drops a first frame that
        # comes before their buffers, and the monitor added stays still.
        time.sleep(1.0)
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (1920 + 200, 300, 200, 100, GREEN))
        # As on the second monitor from the start: the height from its own
        # frame, the width only up to the primary's edge.
        self.assertMeasures(tavelo, 1920 + 250, 350, "0x100", "(on the monitor added) ")
        self.assertMeasures(tavelo, 1050, 515, "120x33", "(back on the primary) ")
        self.assertEqual(tavelo.errors(), errors, "nothing more to say")
        self.close_cleanly(tavelo)


class MonitorRemoved(Case):
    """A shared monitor unplugged: mutter ends the whole sharing (it closes a
    session when one of its streams closes), and GNOME's portal cannot
    restore a choice whose monitor is missing: it asks again, and the person
    shares the remaining monitor."""
    grant = False

    def test_sharing_ends_and_is_shared_again(self):
        plugged = self.session.plug_monitor("1280x1024")
        self.session.seed_restore_token(self.session.grant_screencast(monitors=1, plugged=1))
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (1920 + 200, 300, 200, 100, GREEN))
        tavelo = self.start_tavelo()
        self.assertMeasures(tavelo, 1050, 515, "120x33")
        self.assertMeasures(tavelo, 1920 + 250, 350, "0x100", "(both monitors shared) ")
        first = self.session.portal_sessions()
        self.session.unplug_monitor(plugged)
        errors = self.wait_for_message(tavelo, REMOVED)
        self.assertEqual(errors.strip().splitlines(), [REMOVED], errors)
        self.assertEqual(self.dismiss_alerts(), 1)
        # The portal is asked again, and its dialog shows.
        self.assertTrue(tavelotest.wait_for(
            lambda: (lambda now: now and not set(now) & set(first))(self.session.portal_sessions()), 20, 0.2),
            self.session.portal_sessions())
        time.sleep(2.0)
        # The person shares the remaining monitor: measuring goes on there.
        self.share_first_monitor()
        self.scene.show(GREY, (1000, 500, 120, 33, BLUE), (300, 700, 64, 48, GREEN))
        self.assertMeasures(tavelo, 310, 710, "64x48", "(shared again) ")
        self.assertMeasures(tavelo, 1050, 515, "120x33", "(shared again) ")
        self.assertEqual(tavelo.errors(), errors, "one alert only")
        self.close_cleanly(tavelo)


if __name__ == "__main__":
    unittest.main()
