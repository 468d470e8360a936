"""A private headless sway session for tests: sway 1.11 or later on the
headless back end with the pixman renderer (WLR_BACKENDS=headless
WLR_RENDERER=pixman), XWayland, the outputs' own flat background, a
virtual pointer device (tests/sway/wlpointer) kept for the whole session.
Everything it starts it stops again, by process id, last started first.
Run as the unprivileged user of scripts/sway-root (tests/wayland/in-root).

The program's window is a utility window: sway floats it, but does not keep
it above other floating windows, so the tests place it clear of the scene.

Under load, sway 1.12 with XWayland now and then never shows an X window
that X has mapped (X says it is viewable; sway's tree has no node for it, or
the screen does not show it, and neither changes while it is redrawn; seen
here in one case start in eight to one in thirty with several sessions on
two cores, for the program's window and for the scene's override-redirect
windows alike). Unmapping and mapping the window again shows it within
milliseconds. The cases therefore check that
what they put on the screen is on it (from a screenshot, or sway's tree)
before they measure, and map a stuck window again, saying so on stderr.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import tavelotest
import wlsession

WLPOINTER = os.environ.get("WLPOINTER", "build/x11/tests/sway/wlpointer")
WLWINDOW = os.environ.get("WLWINDOW", "build/x11/tests/sway/wlwindow")
WLRECORD = os.environ.get("WLRECORD", "build/x11/tests/sway/wlrecord")
BACKGROUND = "808080"


class Output:
    """One of the session's outputs: its mode, logical place and scale."""

    def __init__(self, mode="1280x800", x=0, y=0, scale=1):
        self.mode, self.x, self.y, self.scale = mode, x, y, scale
        self.width, self.height = (int(v) for v in mode.split("x"))


class Session(wlsession.Services):
    def __init__(self, outputs=(Output(),)):
        self.outputs = list(outputs)
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="tavelo-sway-")
        self.logs = {}

    def _spawn(self, name, args, env=None, stdin=subprocess.DEVNULL, stdout=None):
        log = open(os.path.join(self.tmp, name + ".log"), "w+")
        self.logs[name] = log
        proc = subprocess.Popen(args, env=env or self.env, stdout=stdout or log, stderr=log, stdin=stdin,
                                cwd=self.tmp, text=True)
        self.procs.append((name, proc))
        return proc

    def _wait(self, what, ready, timeout=30, proc=None):
        if tavelotest.wait_for(lambda: ready() or (proc is not None and proc.poll() is not None), timeout, 0.05) \
                and (proc is None or proc.poll() is None) and ready():
            return
        raise wlsession.SessionError("%s did not come up; logs in %s" % (what, self.tmp))

    @staticmethod
    def output_config(name, o):
        return "output %s mode %s position %d %d scale %s bg #%s solid_color" % (
            name, o.mode, o.x, o.y, o.scale, BACKGROUND)

    def _start(self):
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as f:
            for i, o in enumerate(self.outputs):
                f.write(self.output_config("HEADLESS-%d" % (i + 1), o) + "\n")
            f.write("xwayland force\ndefault_border none\ndefault_floating_border none\n"
                    "for_window [app_id=\"wlwindow\"] floating enable\n")
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
        self.env = dict(base, XDG_RUNTIME_DIR=runtime, XDG_SESSION_TYPE="wayland", HOME=self.tmp)
        sway_env = dict(self.env, WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_HEADLESS_OUTPUTS=str(len(self.outputs)))
        # TAVELO_SWAY_DEBUG: sway's debug log (every frame and window event) in sway.log.
        debug = ["-d"] if os.environ.get("TAVELO_SWAY_DEBUG") else []
        sway = self._spawn("sway", ["sway", "-c", config] + debug, env=sway_env)
        sockets = lambda: [p for p in glob.glob(os.path.join(runtime, "wayland-*")) if not p.endswith(".lock")]  # noqa
        ipc = lambda: glob.glob(os.path.join(runtime, "sway-ipc.*"))  # noqa: E731
        self._wait("sway", lambda: sockets() and ipc(), proc=sway)
        self.env["WAYLAND_DISPLAY"] = os.path.basename(sockets()[0])
        self.env["SWAYSOCK"] = ipc()[0]
        self._wait("XWayland", lambda: re.search(r"DISPLAY=(:\d+)|Xserver is ready", self.log("sway")) or
                   glob.glob("/tmp/.X11-unix/X*"), proc=sway)
        displays = sorted(glob.glob("/tmp/.X11-unix/X*"))
        if not displays:
            raise wlsession.SessionError("sway started no XWayland; logs in " + self.tmp)
        self.env["DISPLAY"] = ":" + displays[0].rsplit("X", 1)[1]
        self._wait("XWayland", lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True)
                   .returncode == 0, proc=sway)

    def swaymsg(self, *args, check=True):
        r = subprocess.run(["swaymsg"] + list(args), env=self.env, capture_output=True, text=True, timeout=20)
        if check and r.returncode != 0:
            raise wlsession.SessionError("swaymsg %s: %s%s" % (" ".join(args), r.stdout, r.stderr))
        return r.stdout

    def layout(self):
        """The outputs as sway has them: name and logical rectangle, scale."""
        return [(o["name"], o["rect"]["x"], o["rect"]["y"], o["rect"]["width"], o["rect"]["height"], o["scale"])
                for o in json.loads(self.swaymsg("-r", "-t", "get_outputs")) if o.get("active")]

    def add_output(self, output):
        """A headless output plugged in; placed and sized as output says."""
        before = {o[0] for o in self.layout()}
        self.swaymsg("create_output")
        added = None
        deadline = time.time() + 10
        while not added and time.time() < deadline:
            added = next((o[0] for o in self.layout() if o[0] not in before), None)
            time.sleep(0.05)
        if not added:
            raise wlsession.SessionError("sway made no new output")
        self.swaymsg(self.output_config(added, output))
        return added

    def set_primary(self, name):
        """XWayland's primary output, as a desktop's settings would flag it."""
        subprocess.run(["xrandr", "--output", name, "--primary"], env=self.env, check=True, timeout=20)

    def screenshot(self, output):
        """An output's pixels as the compositor shows them (grim, without the
        pointer): width, height and RGB bytes, in the output's buffer pixels."""
        shot = os.path.join(self.tmp, "screen-%s.ppm" % output)
        subprocess.run(["grim", "-t", "ppm", "-o", output, shot], env=self.env, check=True, timeout=20)
        return tavelotest.read_ppm(shot)

    def colour_at(self, x, y, shots=None):
        """The colour shown at x, y of the logical layout (hex RRGGBB), or None
        off every output; shots caches the screenshots by output."""
        shots = {} if shots is None else shots
        for name, ox, oy, w, h, scale in self.layout():
            if ox <= x < ox + w and oy <= y < oy + h:
                if name not in shots:
                    shots[name] = self.screenshot(name)
                sw, sh, pixels = shots[name]
                i = (int((y - oy) * scale) * sw + int((x - ox) * scale)) * 3
                return pixels[i:i + 3].hex()
        return None

    def remap(self, window):
        """Maps an X window again (unmapped first): what shows a window that
        sway never showed (see above)."""
        for step in ("windowunmap", "windowmap"):
            subprocess.run(["xdotool", step, "--sync", str(window)], env=self.env, check=True, timeout=20,
                           capture_output=True)

    def x_windows(self):
        """X's top-level windows: (id, x, y, width, height, name)."""
        out = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True, text=True,
                             timeout=20).stdout
        found = []
        for m in re.finditer(r"^\s+(0x[0-9a-f]+) (\(has no name\)|\"[^\"]*\"):.*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", out, re.M):
            found.append((int(m.group(1), 16), int(m.group(5)), int(m.group(6)), int(m.group(3)), int(m.group(4)),
                          m.group(2)))
        return found

    def stop(self):
        self.stop_services()


class Pointer:
    """The virtual pointer, kept for the session: move(x, y) in the logical
    layout, answered once sway has it."""

    def __init__(self, session):
        self.proc = session._spawn("wlpointer", [WLPOINTER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._answer()

    def _answer(self):
        line = self.proc.stdout.readline().strip()
        if line != "ok":
            raise wlsession.SessionError("wlpointer: %r" % line)

    def move(self, x, y):
        self.sent_at = time.monotonic()  # the program's trace's clock
        self.proc.stdin.write("move %d %d\n" % (x, y))
        self.proc.stdin.flush()
        line = self.proc.stdout.readline().strip()
        if line == "off the layout":
            raise ValueError("%d,%d is off the layout" % (x, y))
        if line != "ok":
            raise wlsession.SessionError("wlpointer: %r" % line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(timeout=10)
        self.proc.stdout.close()


class NativeWindow:
    """A native Wayland window of one colour, floated and placed exactly."""

    count = 0

    def __init__(self, session, x, y, width, height, colour):
        NativeWindow.count += 1
        self.title = "wlwindow-%d" % NativeWindow.count
        self.proc = session._spawn(self.title, [WLWINDOW, self.title, colour, str(width), str(height)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if self.proc.stdout.readline().strip() != "ok":
            raise wlsession.SessionError("wlwindow did not show; logs in " + session.tmp)
        criteria = '[title="^%s$"]' % self.title
        session.swaymsg(criteria, "floating enable, resize set %d %d, move absolute position %d %d" %
                        (width, height, x, y))
        # sway configures the new size; the window draws it before the next check.
        time.sleep(0.3)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(timeout=10)
        self.proc.stdout.close()


class Scene(wlsession.Scene):
    """The X scene helper's windows, shown once the screen shows them."""

    # An X window is on sway's screen within a frame or two of being mapped;
    # one not shown after this long is stuck (see above) and is mapped again.
    SHOWN_WITHIN = 1.0
    # A window mapped again can be stuck again (seen once in about 200 runs
    # with four sessions on two cores): so many tries, then it is a fault.
    TRIES = 3

    def __init__(self, session, program):
        super().__init__(session, program)
        self.session = session

    def missing(self, rects):
        """The rectangles whose middle the screen does not show in their colour."""
        shots = {}
        return [r for r in rects if self.session.colour_at(r[0] + r[2] // 2, r[1] + r[3] // 2, shots) != r[4].lower()]

    def show(self, background, *rects):
        super().show(background, *rects)
        for _ in range(self.TRIES):
            if tavelotest.wait_for(lambda: not self.missing(rects), self.SHOWN_WITHIN, 0.05) is True:
                return
            for x, y, w, h, colour in self.missing(rects):
                for window, wx, wy, ww, wh, name in self.session.x_windows():
                    if (wx, wy, ww, wh) == (x, y, w, h) and name == "(has no name)":
                        print("scene: X maps the %dx%d+%d+%d window but sway does not show it after %.1f s: "
                              "mapped again" % (w, h, x, y, self.SHOWN_WITHIN), file=sys.stderr)
                        self.session.remap(window)
        if tavelotest.wait_for(lambda: not self.missing(rects), 5, 0.1) is not True:
            raise wlsession.SessionError("the screen does not show the scene's windows %s; screenshots in %s" %
                                         (self.missing(rects), self.session.tmp))


class Case(wlsession.Case):
    """A fresh sway session per case, the X scene helper and the virtual
    pointer ready; the measuring helpers are the GNOME cases'."""
    outputs = (Output(),)

    def setUp(self):
        self.shown = {}
        self.session = Session(self.outputs).start()
        self.addCleanup(self.session.stop)
        self.scene = Scene(self.session, wlsession.WLSCENE)
        self.addCleanup(self.scene.stop)
        self.pointer = Pointer(self.session)
        self.addCleanup(self.pointer.stop)

    def window(self, x, y, width, height, colour):
        w = NativeWindow(self.session, x, y, width, height, colour)
        self.addCleanup(w.stop)
        return w

    def start_tavelo(self, at=None):
        """The program, its window moved to at (logical layout) clear of the scene."""
        tavelo = super().start_tavelo()
        if at:
            # X may show the window a moment before sway has it as a node.
            def move():
                return '"success": true' in self.session.swaymsg(
                    '[title="^Tavelo$"]', "move absolute position %d %d" % at, check=False)
            moved = tavelotest.wait_for(move, Scene.SHOWN_WITHIN, 0.1)
            for _ in range(Scene.TRIES):
                if moved:
                    break
                print("start_tavelo: X maps the program's window but sway has no node for it after %.1f s: "
                      "mapped again" % Scene.SHOWN_WITHIN, file=sys.stderr)
                self.session.remap(tavelo.window)
                moved = tavelotest.wait_for(move, Scene.SHOWN_WITHIN, 0.1)
            if not moved:
                moved = tavelotest.wait_for(move, 10, 0.1)
            if not moved:
                titles = re.findall(r'"name": ("[^"]*"|null)', self.session.swaymsg("-t", "get_tree"))
                raise wlsession.SessionError("sway did not move the program's window; its nodes: %s; sway said: %s\n%s" %
                                             (titles, self.session.log("sway")[-3000:], self.evidence(*at)))
            time.sleep(0.3)
        return tavelo

    def primary(self):
        layout = self.session.layout()
        flagged = subprocess.run(["xrandr", "--listmonitors"], env=self.session.env, capture_output=True,
                                 text=True).stdout
        m = re.search(r"\+\*(\S+)", flagged)
        if m:
            return next(o for o in layout if o[0] == m.group(1))
        return next((o for o in layout if o[1] == 0 and o[2] == 0), layout[0])

    def heard_last(self, tavelo, x, y):
        """Whether the last pointer position the program heard of is x, y of
        the layout (screen coordinates: the primary's buffer pixels from its corner)."""
        heard = re.findall(r"pointer moved to (-?\d+),(-?\d+)", self.trace(tavelo))
        name, px, py, w, h, scale = self.primary()
        return bool(heard) and tuple(map(int, heard[-1])) == (round((x - px) * scale), round((y - py) * scale))

    def assertMeasures(self, tavelo, x, y, expected, note="", timeout=20):
        try:
            super().assertMeasures(tavelo, x, y, expected, note, timeout)
        except AssertionError as failed:
            raise AssertionError("%s\n%s" % (failed, self.evidence(x, y))) from None

    def evidence(self, x, y):
        """What the screen shows at x, y of the layout once a check failed
        (a screenshot of that output, kept in the session's folder), and the
        windows as X and sway have them: whether the scene or the program's
        reading of it was at fault."""
        lines = []
        try:
            output = next((o for o in self.session.layout()
                           if o[1] <= x < o[1] + o[3] and o[2] <= y < o[2] + o[4]), None)
            if output:
                name = output[0]
                colour = self.session.colour_at(x, y)
                shot = os.path.join(self.session.tmp, "failed-%s-%d-%d.ppm" % (name, x, y))
                shutil.copyfile(os.path.join(self.session.tmp, "screen-%s.ppm" % name), shot)
                lines.append("the screen at %d,%d (%s): #%s; screenshot %s" % (x, y, name, colour, shot))
            xtree = subprocess.run(["xwininfo", "-root", "-children"], env=self.session.env, capture_output=True,
                                   text=True, timeout=20).stdout
            lines.append("X's top-level windows:\n" + "\n".join(line for line in xtree.splitlines() if "0x" in line))
            tree = json.loads(self.session.swaymsg("-r", "-t", "get_tree"))
            views = []

            def walk(node):
                if node.get("type") in ("con", "floating_con") and node.get("pid"):
                    r = node["rect"]
                    views.append("%s %dx%d+%d+%d" % (node.get("name"), r["width"], r["height"], r["x"], r["y"]))
                for child in node.get("nodes", []) + node.get("floating_nodes", []):
                    walk(child)
            walk(tree)
            lines.append("sway's windows: %s" % views)
        except (OSError, subprocess.SubprocessError, ValueError, wlsession.SessionError) as e:
            lines.append("(no more evidence: %s)" % e)
        return "\n".join(lines)

    def close_cleanly(self, tavelo):
        tavelo.close()
        self.assertEqual(tavelo.proc.wait(timeout=20), 0, tavelo.errors())


def print_figures(*lines):
    for line in lines:
        print(line, file=sys.stderr)
