"""A private headless sway session for tests: sway 1.11 or later on the
headless back end with the pixman renderer (WLR_BACKENDS=headless
WLR_RENDERER=pixman), XWayland, the outputs' own flat background, a
virtual pointer device (tests/sway/wlpointer) kept for the whole session.
Everything it starts it stops again, by process id, last started first.
Run as the unprivileged user of scripts/sway-root (tests/wayland/in-root).

The program's window is a utility window: sway floats it, but does not keep
it above other floating windows, so the tests place it clear of the scene.
"""
import glob
import json
import os
import re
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


class Session:
    def __init__(self, outputs=(Output(),)):
        self.outputs = list(outputs)
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="tavelo-sway-")
        self.logs = {}

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _spawn(self, name, args, env=None, stdin=subprocess.DEVNULL, stdout=None):
        log = open(os.path.join(self.tmp, name + ".log"), "w+")
        self.logs[name] = log
        proc = subprocess.Popen(args, env=env or self.env, stdout=stdout or log, stderr=log, stdin=stdin,
                                cwd=self.tmp, text=True)
        self.procs.append((name, proc))
        return proc

    def log(self, name):
        self.logs[name].flush()
        with open(self.logs[name].name) as f:
            return f.read()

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
        sway = self._spawn("sway", ["sway", "-c", config], env=sway_env)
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

    def stop(self):
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []
        for log in self.logs.values():
            log.close()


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


class Case(wlsession.Case):
    """A fresh sway session per case, the X scene helper and the virtual
    pointer ready; the measuring helpers are the GNOME cases'."""
    outputs = (Output(),)

    def setUp(self):
        self.shown = {}
        self.session = Session(self.outputs).start()
        self.addCleanup(self.session.stop)
        self.scene = wlsession.Scene(self.session, wlsession.WLSCENE)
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
            moved = tavelotest.wait_for(lambda: '"success": true' in self.session.swaymsg(
                '[title="^Tavelo$"]', "move absolute position %d %d" % at, check=False), 10, 0.1)
            if not moved:
                titles = re.findall(r'"name": ("[^"]*"|null)', self.session.swaymsg("-t", "get_tree"))
                raise wlsession.SessionError("sway did not move the program's window; its nodes: %s; sway said: %s" %
                                             (titles, self.session.log("sway")[-3000:]))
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

    def close_cleanly(self, tavelo):
        tavelo.close()
        self.assertEqual(tavelo.proc.wait(timeout=20), 0, tavelo.errors())


def print_figures(*lines):
    for line in lines:
        print(line, file=sys.stderr)
