#!/usr/bin/env python3
"""The README's and the software centres' pictures of the Linux program, as
a person sees it on GNOME on Wayland: a private headless GNOME session
(tests/lib/wlsession.py) with one monitor, the real program measuring a
button of another real program (xmessage), then its About window, each
window in the desktop's own frame; the whole monitor is taken from
mutter's screen cast with the pointer in it (wlgrab).
    pictures_gnome.py OUT_DIR
Needs TAVELO (the program), TAVELO_WLGRAB (scripts/tools/wlgrab.cpp,
built) and tests/lib on PYTHONPATH. The readout in each picture is checked against the
screen: a picture of a wrong measurement is never written."""
import os
import re
import subprocess
import sys
import time

from gi.repository import GLib

import tavelotest
import wlsession

WLGRAB = os.environ.get("TAVELO_WLGRAB", "build/pictures/wlgrab")
MONITOR = (960, 600)
# A real X program with a button to measure: xmessage, its button made a
# plain rectangle with room around its label.
MESSAGE = ["xmessage", "-geometry", "+300+270", "-xrm", "*Command.shapeStyle: rectangle",
           "-xrm", "*Command.internalHeight: 9", "-xrm", "*Command.internalWidth: 16",
           "-buttons", "Measure me", "Tavelo shows the size of what the pointer is over."]
BTN_LEFT = 0x110  # evdev's left button, as mutter's remote desktop takes it


def fail(message):
    sys.exit("pictures_gnome: " + message)


def run(session, *args):
    return subprocess.run(list(args), env=session.env, check=True, capture_output=True, text=True, timeout=60).stdout


def window_place(session, window):
    """(x, y) of an X window's top-left corner on the screen."""
    out = run(session, "xwininfo", "-id", str(window))
    values = dict(line.strip().split(":  ", 1) for line in out.splitlines() if ":  " in line)
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])


def button_place(session, window):
    """(x, y) on the screen of the top-left corner of xmessage's button: the
    lowest of the widgets' windows inside its form."""
    out = run(session, "xwininfo", "-tree", "-id", str(window))
    places = [tuple(int(v) for v in m.groups()) for m in re.finditer(r"\d+x\d+[+-]\d+[+-]\d+  \+(-?\d+)\+(-?\d+)", out)]
    if len(places) < 3:
        fail("xmessage's window has no widgets to find its button by:\n" + out)
    return max(places[1:], key=lambda p: p[1])


def find_window(session, *query, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", *query], env=session.env,
                           capture_output=True, text=True)
        if r.stdout.split():
            return int(r.stdout.split()[0])
        time.sleep(0.1)
    fail("no window %s" % " ".join(query))


def run_through(pixels, w, h, x, y):
    """The run of one colour through (x, y) along the row and the column, as
    "WIDTHxHEIGHT", and whether it reached the picture's edge."""
    def at(px, py):
        i = (py * w + px) * 3
        return pixels[i:i + 3]
    colour = at(x, y)
    left = right = x
    while left > 0 and at(left - 1, y) == colour:
        left -= 1
    while right < w - 1 and at(right + 1, y) == colour:
        right += 1
    top = bottom = y
    while top > 0 and at(x, top - 1) == colour:
        top -= 1
    while bottom < h - 1 and at(x, bottom + 1) == colour:
        bottom += 1
    edge = left == 0 or top == 0 or right == w - 1 or bottom == h - 1
    return "%dx%d" % (right - left + 1, bottom - top + 1), edge


class Grabber:
    """Pictures of the whole monitor, through mutter's own screen cast with
    the pointer painted in."""

    def __init__(self, session, pointer, connector):
        self.session, self.pointer, self.connector = session, pointer, connector

    def take(self, out, x, y):
        s = self.session
        cast = s.call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast",
                      "CreateSession", GLib.Variant("(a{sv})", ({},)), "(o)").unpack()[0]
        stream = s.call("org.gnome.Mutter.ScreenCast", cast, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                        GLib.Variant("(sa{sv})", (self.connector, {"cursor-mode": GLib.Variant("u", 1)})),
                        "(o)").unpack()[0]
        nodes = []
        handle = s.bus.signal_subscribe(None, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", stream,
                                        None, 0, lambda *a: nodes.append(a[5].unpack()[0]))
        try:
            s.call("org.gnome.Mutter.ScreenCast", cast, "org.gnome.Mutter.ScreenCast.Session", "Start")
            deadline = time.time() + 10
            while not nodes and time.time() < deadline:
                GLib.MainContext.default().iteration(False)
                time.sleep(0.02)
            if not nodes:
                fail("mutter announced no stream for the picture")
            grab = subprocess.Popen([WLGRAB, str(nodes[0]), out, "15"], env=s.env)
            # mutter drops a stream's first frame when it comes before the
            # buffers are in place: a pointer moved off and back makes more.
            while grab.poll() is None:
                time.sleep(0.3)
                self.pointer.move(x + 1, y)
                time.sleep(0.1)
                self.pointer.move(x, y)
            if grab.returncode != 0:
                fail("no picture of the monitor (wlgrab ended with %d)" % grab.returncode)
        finally:
            s.bus.signal_unsubscribe(handle)
            try:
                s.call("org.gnome.Mutter.ScreenCast", cast, "org.gnome.Mutter.ScreenCast.Session", "Stop")
            except GLib.Error:
                pass


def click(pointer):
    for down in (True, False):
        pointer._rd("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, down)))
        time.sleep(0.05)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: pictures_gnome.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with wlsession.Session(("%dx%d" % MONITOR,)) as session:
        session.seed_restore_token(session.grant_screencast())
        displays = wlsession.Displays(session)
        connector = displays.layout()[0].connector
        pointer = wlsession.Pointer(session)
        message = subprocess.Popen(MESSAGE, env=session.env)
        tavelo = None
        try:
            button_window = find_window(session, "--name", "^xmessage$")
            tavelo = tavelotest.Tavelo(wlsession.Desktop(session))
            time.sleep(1.0)
            grabber = Grabber(session, pointer, connector)

            # The readout over the button: a point on its face, above and
            # left of its label, where the run is the face's inner width and
            # height. What the screen holds there is read from xmessage's own
            # window (the face lies inside it), with the pointer over it: the
            # button shows that it is hovered.
            wx, wy = window_place(session, button_window)
            x, y = (v + 6 for v in button_place(session, button_window))
            pointer.move(x - 1, y)
            expected = shown = None
            for _ in range(3):
                pointer.move(x, y)
                time.sleep(0.5)
                w, h, pixels = tavelo.screenshot(button_window)
                expected, edge = run_through(pixels, w, h, x - wx, y - wy)
                if edge:
                    fail("the button's face reaches its window's edge: the screen may hold a longer run")
                # The picture is taken while the pointer steps to x + 1 and back.
                if run_through(pixels, w, h, x + 1 - wx, y - wy)[0] != expected:
                    fail("the run one pixel right of %d,%d is not %s: pick another point" % (x, y, expected))
                shown = tavelo.wait_readout(expected, timeout=10)
                if shown == expected:
                    break
                pointer.move(x + 1, y)
            if shown != expected:
                fail("the readout shows %r over the button, the screen holds %s" % (shown, expected))
            ppm = os.path.join(out, "readout-gnome.ppm")
            grabber.take(ppm, x, y)
            print("pictures_gnome: readout %s over xmessage's button at %d,%d" % (expected, x, y))

            # The About window, opened from the menu, the pointer on its link.
            pointer.move(tavelotest.MAIN_LEFT + 18, tavelotest.MAIN_TOP + 8)
            time.sleep(0.3)
            click(pointer)
            about = tavelo.find_window("About")
            ax, ay = window_place(session, about)
            pointer.move(ax + 82 + 40, ay + 103 + 10)
            time.sleep(1.0)
            grabber.take(os.path.join(out, "about-gnome.ppm"), ax + 82 + 40, ay + 103 + 10)
            print("pictures_gnome: the About window at %d,%d" % (ax, ay))
            if tavelo.errors():
                fail("the program reported: " + tavelo.errors())
        finally:
            if tavelo is not None:
                tavelo.stop()
            message.kill()
            message.wait()
            pointer.stop()


main()
