#!/usr/bin/python3
"""The program over a still screen, as on a person's desktop: two monitors,
the whole scene painted before the program starts, nothing painted by the
test after that, and no pointer image (a hardware pointer repaints nothing;
headless mutter draws the pointer in software, so the scene hides it). The
compositor then sends a monitor's frames only when it paints it by itself
(when a stream starts, or a monitor comes): the pointer on the still second
monitor and on the primary must give a new, right readout within a second
of its movement (the program's trace says when it measured) at the start,
after the pixel session's pause, after a monitor is added and shared, and
after a monitor is unplugged and the sharing resumes; on GNOME and on the
KDE stand-in (kdeportal.py). Each check logs when the streams that started
sent their first frame and when the first readout came ("stream timings").

Run one case:  PYTHONPATH=tests/lib TAVELO=build/x11/tavelo WLSCENE=build/x11/tests/wayland/wlscene \\
               XSCENE=build/x11/tests/x11/xscene tests/wayland/still_test.py StillScreen
"""
import time
import unittest

import tavelotest
from wlsession import Case

GREY, BLUE, RED, GREEN = "808080", "3366cc", "cc2200", "11aa44"
SECOND_X = 1920  # mutter puts the larger monitor, the primary, at the origin
# Two values on each monitor, so that every check is a new measurement.
PRIMARY = ((1000, 500, 120, 33, BLUE), (1500, 300, 1, 400, RED))
PRIMARY_CHECKS = ((1050, 515, "120x33"), (1500, 450, "1x400"))


def second_monitor(left):
    """A monitor's floor and two boxes, left being its x: the floor keeps the
    pointer hidden on a monitor the scene's background does not reach (one
    plugged in later), and gives the boxes a flat surround."""
    rects = ((left, 0, 1280, 1024, GREY), (left + 280, 300, 200, 100, GREEN), (left + 680, 600, 100, 40, BLUE))
    checks = ((left + 330, 350, "0x100"), (left + 700, 620, "0x40"))
    return rects, checks


# A rest longer than the pixel session runs on after a movement (2 s).
REST = 3.5
ADDED = ("tavelo: a monitor was added (MetaVendor, 1280x1024 at 1920,0): share it too in the screen-sharing "
         "dialog to measure on it (until then Tavelo measures on the monitors shared before)")
REMOVED = ("tavelo: a shared monitor was removed, and the desktop ended the screen sharing with it: Tavelo shares "
           "the remaining monitors again (the desktop may ask in its dialog)")


class StillCase(Case):
    def paint_still(self, *rects):
        """The whole scene, then the pointer image hidden; the compositor's
        last frames of it have gone out before the program starts."""
        self.scene.show(GREY, *rects)
        self.scene.hide_pointer()
        time.sleep(1.0)

    def check_both(self, tavelo, second, primary, what, since):
        """The still second monitor, then the primary, each measured at once."""
        self.assertMeasuresAtOnce(tavelo, *second, note="(%s, the second monitor) " % what)
        self.assertMeasuresAtOnce(tavelo, *primary, note="(%s, the primary) " % what)
        self.stream_timings(tavelo, since, what)

    def new_sharing(self, before):
        """Waits until the sharings of `before` have ended and another is
        there (with the pixel session, where it begins, two)."""
        self.assertTrue(tavelotest.wait_for(
            lambda: (lambda now: now and not set(now) & set(before))(self.session.portal_sessions()), 20, 0.2),
            "a new sharing: %s" % self.session.portal_sessions())


class StillScreen(StillCase):
    monitors = ("1920x1080", "1280x1024")

    def test_at_start_and_after_the_pause(self):
        rects, checks = second_monitor(SECOND_X)
        self.paint_still(*PRIMARY, *rects)
        tavelo = self.start_tavelo()
        self.check_both(tavelo, checks[0], PRIMARY_CHECKS[0], "at start", 0)
        # The pixel session (where there is one) pauses while the pointer
        # rests, and its streams start again at the next movement.
        time.sleep(REST)
        since = self.trace_size(tavelo)
        self.check_both(tavelo, checks[1], PRIMARY_CHECKS[1], "after the pixel session's pause", since)
        self.assertEqual(tavelo.errors(), "")
        self.close_cleanly(tavelo)


class StillMonitorAdded(StillCase):
    def test_added_and_shared(self):
        """A monitor plugged in and shared with the primary in GNOME's dialog."""
        rects, checks = second_monitor(SECOND_X)  # beyond the screen until the monitor comes
        self.paint_still(*PRIMARY, *rects)
        tavelo = self.start_tavelo()
        self.assertMeasuresAtOnce(tavelo, *PRIMARY_CHECKS[0], note="(at start) ")
        first = self.session.portal_sessions()
        self.session.plug_monitor("1280x1024")
        self.wait_for_message(tavelo, ADDED)
        self.assertEqual(self.dismiss_alerts(), 1)
        self.assertTrue(tavelotest.wait_for(lambda: len(self.session.portal_sessions()) == 2, 20, 0.2),
                        self.session.portal_sessions())
        time.sleep(2.0)  # the dialog shows
        since = self.trace_size(tavelo)
        self.share_monitors(2)
        self.new_sharing(first)
        self.check_both(tavelo, checks[0], PRIMARY_CHECKS[1], "after a monitor was added and shared", since)
        self.assertEqual(tavelo.errors().strip().splitlines(), [ADDED])
        self.close_cleanly(tavelo)


class StillMonitorRemoved(StillCase):
    monitors = ("1920x1080", "1280x1024")
    grant = False

    def test_unplugged_and_shared_again(self):
        """Three monitors shared; one unplugged ends GNOME's sharing, and the
        person shares the two that remain in the dialog that follows."""
        plugged = self.session.plug_monitor("1280x1024")
        self.session.seed_restore_token(self.session.grant_screencast(monitors=2, plugged=1))
        rects, checks = second_monitor(SECOND_X)
        third, _ = second_monitor(plugged.monitor.x)
        self.paint_still(*PRIMARY, *rects, *third)
        tavelo = self.start_tavelo()
        self.check_both(tavelo, checks[0], PRIMARY_CHECKS[0], "three monitors at start", 0)
        first = self.session.portal_sessions()
        self.session.unplug_monitor(plugged)
        self.wait_for_message(tavelo, REMOVED)
        self.assertEqual(self.dismiss_alerts(), 1, "said: %r; trace: %s" % (tavelo.errors(), self.trace(tavelo)[-6000:]))
        self.new_sharing(first)
        time.sleep(2.0)  # the dialog shows
        since = self.trace_size(tavelo)
        self.share_monitors(2)
        self.check_both(tavelo, checks[1], PRIMARY_CHECKS[1], "after a monitor was unplugged and the sharing resumed",
                        since)
        self.assertEqual(tavelo.errors().strip().splitlines(), [REMOVED])
        self.close_cleanly(tavelo)


class StillKde(StillCase):
    """The KDE stand-in, two monitors: at start, after the pause, and with a
    third plugged in, shared (the stand-in answers with every monitor) and
    unplugged (only its stream ends)."""
    monitors = ("1920x1080", "1280x1024")
    portal = False

    def test_at_start_after_the_pause_and_a_monitor_added_and_removed(self):
        self.session.start_kde_portal("monitors")
        rects, checks = second_monitor(SECOND_X)
        third, third_checks = second_monitor(SECOND_X + 1280)  # where mutter will put the third
        self.paint_still(*PRIMARY, *rects, *third)
        tavelo = self.start_tavelo()
        self.check_both(tavelo, checks[0], PRIMARY_CHECKS[0], "at start", 0)
        time.sleep(REST)
        since = self.trace_size(tavelo)
        self.check_both(tavelo, checks[1], PRIMARY_CHECKS[1], "after the pixel session's pause", since)
        since = self.trace_size(tavelo)
        plugged = self.session.plug_monitor("1280x1024")
        self.assertEqual(plugged.monitor.x, SECOND_X + 1280, "placed right of the second")
        self.assertTrue(tavelotest.wait_for(lambda: "a monitor was added" in tavelo.errors(), 20, 0.2))
        self.assertEqual(self.dismiss_alerts(), 1)
        answered = lambda: self.session.log("portal-kde").count(" answering ") >= 2  # noqa: E731
        self.assertTrue(tavelotest.wait_for(answered, 20, 0.2), self.session.log("portal-kde"))
        # The stand-in answers at once, where a person's movement comes
        # after their choice in the dialog: the movement waits until the
        # sharing they chose streams (each of its three monitors).
        adopted = lambda: len(self.traced(self.trace(tavelo, since), r"^pointer stream \d+ streaming$")) >= 3  # noqa: E731
        self.assertTrue(tavelotest.wait_for(adopted, 10, 0.05), self.trace(tavelo, since)[-4000:])
        self.assertMeasuresAtOnce(tavelo, *third_checks[0], note="(on the monitor added) ")
        self.check_both(tavelo, checks[0], PRIMARY_CHECKS[0], "after a monitor was added and shared", since)
        since = self.trace_size(tavelo)
        self.session.unplug_monitor(plugged)
        self.assertTrue(tavelotest.wait_for(lambda: "mutter ended" in self.session.log("portal-kde"), 20, 0.2),
                        self.session.log("portal-kde"))
        self.check_both(tavelo, checks[1], PRIMARY_CHECKS[1], "after a monitor was unplugged", since)
        self.assertEqual(len(tavelo.errors().strip().splitlines()), 1, tavelo.errors())
        self.close_cleanly(tavelo)


if __name__ == "__main__":
    unittest.main()
