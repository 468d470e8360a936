"""A private headless GNOME Wayland session for tests: its own D-Bus session
bus, PipeWire with WirePlumber, mutter on virtual monitors (with XWayland),
the permission store and the screen-cast portal with its GNOME back end.
Everything it starts it stops again, by process id, last started first.

Needs Debian's dbus-daemon, pipewire, wireplumber, mutter, xwayland,
xdg-desktop-portal, xdg-desktop-portal-gnome, python3-gi, gir1.2-glib-2.0.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import sys
import time
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import tavelotest  # noqa: E402

LIBEXEC = "/usr/libexec"
WLSCENE = os.environ.get("WLSCENE", "build/x11/tests/wayland/wlscene")
WLMONITOR = os.environ.get("WLMONITOR", "build/x11/tests/wayland/wlmonitor")
# The stand-in for KDE's screen-cast portal (tests/wayland/kdeportal.py).
KDE_PORTAL = os.environ.get("TAVELO_KDE_PORTAL",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wayland", "kdeportal.py"))
# A bus that starts nothing but the portal again (below): every service of
# the session is one we start and stop ourselves, and a test without a
# portal really has none.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <servicedir>%s</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


# The screen-cast portal's services, which a desktop's bus starts again
# when one has exited and a request comes for it (D-Bus activation; GNOME's
# systemd units): xdg-desktop-portal-gnome 48 now and then crashes when a
# monitor's change ends the mutter session of a screen cast it is
# restoring ("Error restoring stream from session", then a segfault), and
# on a desktop the program's next request starts it again.
PORTAL_SERVICES = (("org.freedesktop.impl.portal.desktop.gnome", "xdg-desktop-portal-gnome"),
                   ("org.freedesktop.portal.Desktop", "xdg-desktop-portal"))


class SessionError(RuntimeError):
    pass


class Services:
    """What a private desktop session has in common: the processes it starts,
    each with its log in self.logs (made by _spawn), a start that stops
    whatever it started when it fails (its _start, its stop), and a look at
    a process's log so far."""

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def stop_services(self):
        """Stops every process started, last first (SIGTERM, then SIGKILL
        after 10 s), and closes their logs."""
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

    def log(self, name):
        log = self.logs[name]
        log.flush()
        with open(log.name) as f:
            return f.read()


class Session(Services):
    """monitors: sizes such as "1920x1080"; portal: start the screen-cast
    portal (False: a session where nothing answers for it); features:
    mutter's experimental features (its org.gnome.mutter settings), such as
    "scale-monitor-framebuffer" for a layout in logical pixels."""

    def __init__(self, monitors=("1920x1080",), portal=True, features=()):
        self.monitors = list(monitors)
        self.portal = portal
        self.features = list(features)
        self.procs = []  # (name, Popen), in the order started
        self.tmp = tempfile.mkdtemp(prefix="tavelo-wl-")
        self.bus = None
        self.logs = {}
        self.activatable = []

    # --- starting

    def _spawn(self, name, args, env=None):
        log = open(os.path.join(self.tmp, name + ".log"), "w+")
        self.logs[name] = log
        proc = subprocess.Popen(args, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, cwd=self.home)
        self.procs.append((name, proc))
        return proc

    def mutter_major(self):
        """The session's mutter: 43 on Debian 12, 48 in the Debian 13 root."""
        version = subprocess.run(["mutter", "--version"], env=self.env, capture_output=True, text=True,
                                 timeout=20).stdout
        return int(re.search(r"mutter (\d+)", version).group(1))

    def _wait(self, what, ready, timeout=30, proc=None):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if ready():
                return
            if proc is not None and proc.poll() is not None:
                break
            time.sleep(0.05)
        names = [n for n, _ in self.procs]
        raise SessionError("%s did not come up; logs in %s (%s)" % (what, self.tmp, ", ".join(names)))

    @staticmethod
    def _x11_socket_folder():
        """XWayland's socket folder, as X servers make it (mode 1777): mutter
        43 makes a missing one 0755 and then aborts ("is not writable")."""
        path = "/tmp/.X11-unix"
        if not os.path.isdir(path):
            os.makedirs(path, exist_ok=True)
            os.chmod(path, 0o1777)
        elif os.stat(path).st_mode & 0o1777 != 0o1777 and os.stat(path).st_uid == os.getuid():
            os.chmod(path, 0o1777)

    def _start(self):
        self._x11_socket_folder()
        self.home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(self.home)
        os.makedirs(runtime, mode=0o700)
        socket = os.path.join(runtime, "bus")
        config = os.path.join(self.tmp, "bus.conf")
        services = os.path.join(self.tmp, "bus-services")
        os.makedirs(services)
        with open(config, "w") as f:
            f.write(BUS_CONFIG % (socket, services))
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")}
        self.wayland_display = "tavelo-wayland-0"
        self.env = dict(base, HOME=self.home, XDG_RUNTIME_DIR=runtime, XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="GNOME", DBUS_SESSION_BUS_ADDRESS="unix:path=" + socket,
                        GSETTINGS_BACKEND="memory", GSK_RENDERER="cairo", GDK_BACKEND="wayland",
                        NO_AT_BRIDGE="1", WAYLAND_DISPLAY=self.wayland_display)
        # mutter's settings: its experimental features from a key file of
        # the session's own (mutter alone reads it).
        mutter_env = self.env
        if self.features:
            settings = os.path.join(self.tmp, "mutter-config")
            os.makedirs(os.path.join(settings, "glib-2.0", "settings"))
            with open(os.path.join(settings, "glib-2.0", "settings", "keyfile"), "w") as f:
                f.write("[org/gnome/mutter]\nexperimental-features=%r\n" % self.features)
            mutter_env = dict(self.env, GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=settings)
        bus = self._spawn("dbus", ["dbus-daemon", "--nofork", "--config-file=" + config])
        # The socket's file is there from bind on, before the bus listens
        # (a connection then is refused): ready once one connects.
        self._wait("the session bus", lambda: os.path.exists(socket) and self._connect_bus(socket), proc=bus)

        self._no_realtime_requests()
        pw = self._spawn("pipewire", ["pipewire"])
        self._wait("pipewire", lambda: os.path.exists(os.path.join(runtime, "pipewire-0")), proc=pw)
        time.sleep(0.5)
        wp = self._spawn("wireplumber", ["wireplumber"])
        self._wait("wireplumber", lambda: self.has_name("org.freedesktop.ReserveDevice1.Audio0") or
                   time.sleep(1.0) is None, proc=wp)

        args = ["mutter", "--headless", "--wayland", "--wayland-display", self.wayland_display]
        for m in self.monitors:
            args += ["--virtual-monitor", m]
        mutter = self._spawn("mutter", args, env=mutter_env)
        self._wait("mutter", lambda: self.has_name("org.gnome.Mutter.ScreenCast") and
                   self._xwayland_display() is not None, proc=mutter)
        self.display = self._xwayland_display()
        auth = glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*"))
        if not auth:
            raise SessionError("mutter made no XWayland authority file in " + runtime)
        self.env["DISPLAY"] = self.display
        self.env["XAUTHORITY"] = auth[0]
        self._wait("XWayland", lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True)
                   .returncode == 0, proc=mutter)

        store = self._spawn("permission-store", [LIBEXEC + "/xdg-permission-store", "--replace"])
        self._wait("the permission store", lambda: self.has_name("org.freedesktop.impl.portal.PermissionStore"),
                   proc=store)
        if self.portal:
            # Logs kept to be read: the portal's own debugging lines too.
            debug = dict(self.env, G_MESSAGES_DEBUG="all") if os.environ.get("TAVELO_KEEP_SESSION_LOGS") else None
            # Its Wayland requests and events in its log: they show when its
            # dialog is on the screen (dialog_shown).
            gnome = self._spawn("portal-gnome", [LIBEXEC + "/xdg-desktop-portal-gnome"],
                                env=dict(debug or self.env, WAYLAND_DEBUG="1"))
            self._wait("xdg-desktop-portal-gnome",
                       lambda: self.has_name("org.freedesktop.impl.portal.desktop.gnome"), proc=gnome)
            portal = self._spawn("portal", [LIBEXEC + "/xdg-desktop-portal"], env=debug)
            self._wait("xdg-desktop-portal", lambda: self.has_name("org.freedesktop.portal.Desktop"), proc=portal)
            # Only now: before, a request (mutter-x11-frames asks for the
            # settings portal) would start them early, in place of ours.
            self._activatable(services, PORTAL_SERVICES)

    def _no_realtime_requests(self):
        """The session's PipeWire clients (mutter, the program) ask for no
        realtime scheduling. A desktop answers that from RealtimeKit on the
        system bus, which this session has not: PipeWire 1.4's module-rt
        (GNOME 48's root) then asks the portal's Realtime interface, and
        when mutter ends a screen cast while that request is out, its main
        loop waits for the request's thread (pw_context_destroy, then
        pw_thread_loop_stop; the thread in dbus_connection_send_with_reply_
        and_block), seen for over 20 s, every screen cast and display
        request stalled behind it."""
        folder = os.path.join(self.home, ".config", "pipewire", "client.conf.d")
        os.makedirs(folder)
        with open(os.path.join(folder, "90-no-realtime.conf"), "w") as f:
            f.write("context.properties = { module.rt = false }\n")

    def dialog_shown(self):
        """Whether a window of GNOME's portal (its dialog) is on the screen:
        made, and its first configuration acknowledged (in the Wayland
        protocol in its log; libwayland before 1.22 writes #id as @id)."""
        toplevel_of, shown = {}, set()
        for line in self.log("portal-gnome").splitlines():
            if m := re.search(r"xdg_surface[#@](\d+)\.get_toplevel\(new id xdg_toplevel[#@](\d+)\)", line):
                toplevel_of[m.group(1)] = m.group(2)
            elif m := re.search(r"xdg_surface[#@](\d+)\.ack_configure\(", line):
                if m.group(1) in toplevel_of:
                    shown.add(toplevel_of[m.group(1)])
            elif m := re.search(r"xdg_toplevel[#@](\d+)\.destroy\(\)", line):
                shown.discard(m.group(1))
        return bool(shown)

    def _activatable(self, folder, services):
        """The bus starts each of services ((name, program in LIBEXEC)) when
        a request comes for its name and nobody has it, with the session's
        environment; its output goes to the bus's log."""
        for name, program in services:
            with open(os.path.join(folder, name + ".service"), "w") as f:
                f.write("[D-BUS Service]\nName=%s\nExec=%s/%s\n" % (name, LIBEXEC, program))
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({k: self.env[k] for k in (
                      "DISPLAY", "XAUTHORITY")},)))
        self.activatable = [name for name, _ in services]

    def _restarted(self):
        """(name, pid) of each of the session's names that the bus started
        again, its first process gone."""
        found = []
        ours = {proc.pid for _, proc in self.procs}
        for name in self.activatable:
            try:
                pid = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)").unpack()[0]
            except GLib.Error:
                continue  # nobody has it now
            if pid not in ours:
                found.append((name, pid))
        return found

    def _connect_bus(self, socket):
        try:
            self.bus = Gio.DBusConnection.new_for_address_sync(
                "unix:path=" + socket,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
        except GLib.Error:
            return False
        return True

    def _xwayland_display(self):
        log = self.log("mutter")
        m = re.search(r"Using public X11 display (:\d+)", log)
        return m.group(1) if m else None

    def start_kde_portal(self, *answers):
        """The stand-in for KDE's portal, in place of GNOME's (start the
        session with portal=False): each Start is answered with the next of
        answers (the last one again when they run out), as a user's choice in
        KDE's dialog: "monitors", "workspace", "region" or "virtual"."""
        portal = self._spawn("portal-kde", [sys.executable, KDE_PORTAL, *answers])
        self._wait("the stand-in KDE portal", lambda: self.has_name("org.freedesktop.portal.Desktop"), proc=portal)

    # --- the bus

    def call(self, name, path, interface, method, args=None, reply=None, timeout=10000):
        return self.bus.call_sync(name, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, timeout, None)

    def has_name(self, name):
        r = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                      GLib.Variant("(s)", (name,)), "(b)")
        return r.unpack()[0]

    def grant_screencast(self, token="0e6d1c3a-7a1b-4f7e-9c2d-5b8e0f4a1d22", monitors=1, plugged=0, first=0):
        """Pre-seeds the portal's permission for the virtual monitors (the
        session's from the first on, then plugged of plug_monitor), as a
        user's earlier "Share" would have left it; returns the restore token."""
        # The portal knows a monitor by vendor, product and serial; mutter
        # numbers RecordVirtual's monitors from 1 (meta-screen-cast-virtual-stream-src.c).
        ids = (["MetaVendor:MetaVirtualMonitor:0x%02x" % i for i in range(first, monitors)] +
               ["MetaVendor:Virtual remote monitor:0x%06x" % (i + 1) for i in range(plugged)])
        streams = [(GLib.Variant("u", 0).unpack(), 1, GLib.Variant("s", i)) for i in ids]
        data = GLib.Variant("(suv)", ("GNOME", 1, GLib.Variant("(xxa(uuv))", (0, 0, streams))))
        self.call("org.freedesktop.impl.portal.PermissionStore", "/org/freedesktop/impl/portal/PermissionStore",
                  "org.freedesktop.impl.portal.PermissionStore", "Set",
                  GLib.Variant("(sbsa{sas}v)", ("screencast", True, token, {"": ["yes"]}, data)))
        return token

    def seed_restore_token(self, token):
        """Leaves the token where the program keeps it, as an earlier run would have."""
        folder = os.path.join(self.home, ".local", "state", "tavelo")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "restore-token"), "w") as f:
            f.write(token + "\n")

    def restore_token(self):
        try:
            with open(os.path.join(self.home, ".local", "state", "tavelo", "restore-token")) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    # --- the sharing, as the desktop ends it

    def _children(self, name, path):
        xml = self.call(name, path, "org.freedesktop.DBus.Introspectable", "Introspect", None, "(s)").unpack()[0]
        return [path.rstrip("/") + "/" + child for child in re.findall(r'<node name="([^"]+)"', xml)]

    def screencast_sessions(self):
        """mutter's screen-cast sessions (the portal's and the test pointer's)."""
        return self._children("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast/Session")

    def portal_sessions(self):
        """The screen-cast portal back end's sessions, by their handles."""
        handles = []
        for sender in self._children("org.freedesktop.impl.portal.desktop.gnome",
                                     "/org/freedesktop/portal/desktop/session"):
            handles += self._children("org.freedesktop.impl.portal.desktop.gnome", sender)
        return handles

    def stop_sharing(self):
        """Ends the program's screen sharing as the desktop does when the
        person stops it: the portal back end closes its own session (and
        with it mutter's, whose streams' nodes go away). GNOME Shell's
        indicator reaches the same end through mutter's session (mutter
        refuses Stop from anyone but the session's owner, so a test cannot
        press the indicator)."""
        for handle in self.portal_sessions():
            self.call("org.freedesktop.impl.portal.desktop.gnome", handle, "org.freedesktop.impl.portal.Session",
                      "Close")

    def end_kde_sharing(self):
        """The person's "End" on the stand-in KDE portal's tray icon."""
        self.call("org.freedesktop.portal.Desktop", "/org/tavelo/KdePortal", "org.tavelo.KdePortal", "End")

    # --- monitors plugged in and out

    def plug_monitor(self, size="1280x1024", timeout=20):
        """A monitor plugged in during the session: a virtual monitor of
        mutter's own screen cast (RecordVirtual), there while wlmonitor
        takes its stream. Returns it, for unplug_monitor; waits until
        XWayland shows it."""
        before = {m.connector for m in Displays(self).layout()}
        path = self.call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                         "org.gnome.Mutter.ScreenCast", "CreateSession", GLib.Variant("(a{sv})", ({},)),
                         "(o)").unpack()[0]
        stream = self.call("org.gnome.Mutter.ScreenCast", path, "org.gnome.Mutter.ScreenCast.Session",
                           "RecordVirtual", GLib.Variant("(a{sv})", ({},)), "(o)").unpack()[0]
        nodes = []
        watch = self.bus.signal_subscribe("org.gnome.Mutter.ScreenCast", "org.gnome.Mutter.ScreenCast.Stream",
                                          "PipeWireStreamAdded", stream, None, Gio.DBusSignalFlags.NONE,
                                          lambda *signal: nodes.append(signal[5].unpack()[0]))
        try:
            self.call("org.gnome.Mutter.ScreenCast", path, "org.gnome.Mutter.ScreenCast.Session", "Start")
            context = GLib.MainContext.default()
            deadline = time.time() + timeout
            while not nodes and time.time() < deadline:
                context.iteration(False) or time.sleep(0.05)
        finally:
            self.bus.signal_unsubscribe(watch)
        if not nodes:
            raise SessionError("mutter announced no stream for the virtual monitor")
        consumer = subprocess.Popen([WLMONITOR, str(nodes[0]), size], env=self.env, stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True)
        self.procs.append(("wlmonitor", consumer))
        if consumer.stdout.readline().strip() != "ok":
            raise SessionError("the virtual monitor's stream did not run")
        displays = Displays(self)
        deadline = time.time() + timeout
        while len(displays.layout()) <= len(before):
            if time.time() > deadline:
                raise SessionError("mutter shows no monitor for the virtual one")
            time.sleep(0.1)
        displays.wait_for_xwayland()
        added = [m for m in displays.layout() if m.connector not in before]
        return PluggedMonitor(path, consumer, added[0])

    def unplug_monitor(self, plugged):
        """Unplugs a monitor of plug_monitor: its screen cast stops, and
        with it the virtual monitor."""
        self.call("org.gnome.Mutter.ScreenCast", plugged.path, "org.gnome.Mutter.ScreenCast.Session", "Stop")
        displays = Displays(self)
        deadline = time.time() + 20
        while plugged.monitor.connector in [m.connector for m in displays.layout()]:
            if time.time() > deadline:
                raise SessionError("the virtual monitor stayed")
            time.sleep(0.1)
        displays.wait_for_xwayland()
        plugged.consumer.stdin.close()
        plugged.consumer.wait(timeout=10)

    # --- stopping

    def stop_one(self, name, crash=False):
        """Stops one service of the session, as when it fails (crash: at
        once, as a crash ends it, with nothing done on the way out)."""
        for n, proc in self.procs:
            if n == name and proc.poll() is None:
                proc.kill() if crash else proc.terminate()
                proc.wait(timeout=10)

    def started_again(self):
        """The session's portal services that the bus started again: [(name, process id)]."""
        return self._restarted()

    def stop(self):
        # Those the bus started again are stopped first, by process id.
        restarted = self._restarted() if self.bus is not None else []
        for name, pid in restarted:
            print("session: the bus had started %s again (process %d)" % (name, pid), file=sys.stderr)
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for _, pid in restarted:
            if not tavelotest.wait_for(lambda: not os.path.exists("/proc/%d" % pid), 10, 0.05):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if self.bus is not None:
            try:
                self.bus.close_sync(None)
            except GLib.Error:
                pass
            self.bus = None
        self.stop_services()
        self.logs = {}
        if os.environ.get("TAVELO_KEEP_SESSION_LOGS"):
            print("session logs kept in", self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)


class PluggedMonitor:
    """A monitor of Session.plug_monitor: mutter's screen-cast session that
    made it, its stream's consumer, and the monitor as laid out."""

    def __init__(self, path, consumer, monitor):
        self.path, self.consumer, self.monitor = path, consumer, monitor


class Monitor:
    """One monitor as the desktop lays it out: its connector, its place and
    size in the layout, and whether it is the primary."""

    def __init__(self, connector, x, y, width, height, primary=False, scale=1.0):
        self.connector, self.x, self.y, self.width, self.height = connector, x, y, width, height
        self.primary, self.scale = primary, scale

    def contains(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height

    def __repr__(self):
        return "%s %dx%d+%d+%d%s" % (self.connector, self.width, self.height, self.x, self.y,
                                     " primary" if self.primary else "")


class Displays:
    """The monitors' arrangement through mutter's org.gnome.Mutter.DisplayConfig,
    as GNOME's display settings change it."""

    NAME, PATH = "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"
    TEMPORARY = 1  # ApplyMonitorsConfig's method: no confirmation asked

    def __init__(self, session):
        self.session = session

    def _state(self):
        return self.session.call(self.NAME, self.PATH, self.NAME, "GetCurrentState", None).unpack()

    def layout(self):
        """The monitors, primary first."""
        _, monitors, logical, _ = self._state()
        sizes = {}
        for (connector, *_), modes, _ in monitors:
            for _, width, height, _, _, _, props in modes:
                if props.get("is-current"):
                    sizes[connector] = (width, height)
        out = []
        for x, y, scale, _, primary, assigned, _ in logical:
            for connector, *_ in assigned:
                width, height = sizes[connector]
                out.append(Monitor(connector, x, y, round(width / scale), round(height / scale), primary, scale))
        return sorted(out, key=lambda m: not m.primary)

    def arrange(self, *places):
        """places: (connector, x, y, primary[, scale]), one per monitor, each
        in its current mode (at scale 1 unless given). Waits until XWayland
        shows the new layout."""
        serial, monitors, _, _ = self._state()
        modes = {}
        for (connector, *_), mode_list, _ in monitors:
            for mode_id, *_, props in mode_list:
                if props.get("is-current"):
                    modes[connector] = mode_id
        logical = [(x, y, (rest or [1.0])[0], 0, primary, [(connector, modes[connector], {})])
                   for connector, x, y, primary, *rest in places]
        self.session.call(self.NAME, self.PATH, self.NAME, "ApplyMonitorsConfig",
                          GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, self.TEMPORARY, logical, {})))
        wanted = sorted((c, x, y, p) for c, x, y, p, *_ in places)
        deadline = time.time() + 10
        while sorted((m.connector, m.x, m.y, m.primary) for m in self.layout()) != wanted:
            if time.time() > deadline:
                raise SessionError("mutter did not take the layout %r" % (places,))
            time.sleep(0.1)
        self.wait_for_xwayland()

    def xrandr_monitors(self):
        """XWayland's monitors as X programs see them: (name, x, y, width,
        height, primary), in xrandr's order."""
        out = subprocess.run(["xrandr", "--listmonitors"], env=self.session.env, capture_output=True,
                             text=True, timeout=20).stdout
        found = []
        for line in out.splitlines()[1:]:
            m = re.match(r"\s*\d+: \+(\*?)(\S+) (\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)", line)
            if m:
                found.append((m.group(2), int(m.group(5)), int(m.group(6)), int(m.group(3)), int(m.group(4)),
                              m.group(1) == "*"))
        return found

    def xrandr_name(self, monitor):
        """The XRandR output XWayland shows for a monitor (matched by place)."""
        for name, x, y, width, height, _ in self.xrandr_monitors():
            if (x, y, width, height) == (monitor.x, monitor.y, monitor.width, monitor.height):
                return name
        raise SessionError("XWayland shows no output for %r" % monitor)

    def wait_for_xwayland(self, timeout=10):
        want = sorted((m.x, m.y, m.width, m.height, m.primary) for m in self.layout())
        deadline = time.time() + timeout
        while True:
            seen = sorted(tuple(v[1:]) for v in self.xrandr_monitors())
            if seen == want:
                return
            if time.time() > deadline:
                raise SessionError("XWayland shows %r, not the layout %r" % (seen, want))
            time.sleep(0.1)


class Pointer:
    """Moves the pointer as a user's mouse would, through mutter's own
    remote-desktop interface (private to GNOME: for tests only). One stream
    per monitor: positions are given in layout coordinates and sent to the
    monitor they fall on. A change of the monitors' layout ends mutter's
    streams: the next move starts a new remote-desktop session."""

    def __init__(self, session):
        self.session = session
        self.rd = None
        self._begin()

    def _begin(self):
        session = self.session
        self.monitors = Displays(session).layout()
        rd = session.call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                          "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)").unpack()[0]
        self.rd = rd
        sid = session.call("org.gnome.Mutter.RemoteDesktop", rd, "org.freedesktop.DBus.Properties", "Get",
                           GLib.Variant("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session", "SessionId")),
                           "(v)").unpack()[0]
        sc = session.call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                          "org.gnome.Mutter.ScreenCast", "CreateSession",
                          GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", sid)},)),
                          "(o)").unpack()[0]
        self.screencast = sc  # not the program's: the person's stop leaves it
        self.streams = []
        for monitor in self.monitors:
            self.streams.append(session.call(
                "org.gnome.Mutter.ScreenCast", sc, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                GLib.Variant("(sa{sv})", (monitor.connector, {"cursor-mode": GLib.Variant("u", 2)})),
                "(o)").unpack()[0])
        self._rd("Start")
        # mutter 48 drops the first event of a new remote-desktop session (a
        # move to where the pointer already is does not count): spend it on
        # a real move, then go back.
        for step in (1.0, -1.0):
            self._rd("NotifyPointerMotionRelative", GLib.Variant("(dd)", (step, step)))
            time.sleep(0.15)
        time.sleep(0.3)  # an absolute move right after is now and then lost on mutter 43

    def _rd(self, method, args=None):
        return self.session.call("org.gnome.Mutter.RemoteDesktop", self.rd,
                                 "org.gnome.Mutter.RemoteDesktop.Session", method, args)

    def _places(self, monitors):
        return [(m.connector, m.x, m.y, m.width, m.height) for m in monitors]

    def move(self, x, y):
        for attempt in range(2):
            if attempt or self._places(Displays(self.session).layout()) != self._places(self.monitors):
                # The layout changed: mutter closed this session's streams.
                self.stop()
                self._begin()
            monitor = next((m for m in self.monitors if m.contains(x, y)), None)
            if monitor is None:
                raise ValueError("%d,%d is on no monitor of %r" % (x, y, self.monitors))
            stream = self.streams[self.monitors.index(monitor)]
            try:
                # When the movement went out (CLOCK_MONOTONIC, the program's
                # trace's clock), after any new session's start.
                self.sent_at = time.monotonic()
                # In the stream's own pixels: a scaled monitor's frames are
                # its physical size.
                self._rd("NotifyPointerMotionAbsolute",
                         GLib.Variant("(sdd)", (stream, float(x - monitor.x) * monitor.scale,
                                                float(y - monitor.y) * monitor.scale)))
                return
            except GLib.Error:
                if attempt:
                    raise

    def keys(self, *keysyms):
        """Keys pressed together, then released (X keysyms): a shortcut."""
        if self._places(Displays(self.session).layout()) != self._places(self.monitors):
            # The layout changed: mutter may have closed this session.
            self.stop()
            self._begin()
        for keysym in keysyms:
            self._rd("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, True)))
        for keysym in reversed(keysyms):
            self._rd("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, False)))

    def key(self, keysym):
        """A key pressed and released (an X keysym)."""
        self.keys(keysym)

    def stop(self):
        try:
            self._rd("Stop")
        except GLib.Error:
            pass


class Scene:
    """The scene helper (wlscene): X windows of known colours and sizes."""

    def __init__(self, session, program):
        self.proc = subprocess.Popen([program], env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        self.drawn = None  # (background, rects) as last shown

    def _say(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        if self.proc.stdout.readline().strip() != "ok":
            raise SessionError("the scene helper failed on: " + line)

    def show(self, background, *rects):
        """rects: (x, y, width, height, colour). Repainted once after a pause:
        mutter may leave out the last frame of a change."""
        self._say(" ".join(["scene", background] + [str(v) for r in rects for v in r]))
        self.drawn = (background, rects)
        time.sleep(0.4)
        self._say("repaint")

    def colour_at(self, x, y):
        """The colour the scene shows at layout point x, y (RRGGBB; the
        last rectangle drawn is on top); None where it shows nothing."""
        if self.drawn is None:
            return None
        background, rects = self.drawn
        for rx, ry, width, height, colour in reversed(rects):
            if rx <= x < rx + width and ry <= y < ry + height:
                return colour
        return None if background == "none" else background

    def hide_pointer(self):
        self._say("hide-pointer")

    def repaint(self, *area):
        """Draws the scene again (area: x, y, width, height: only there)."""
        self._say(" ".join(["repaint"] + [str(v) for v in area]))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()


class Desktop:
    """What the X11 tests' Tavelo helper expects of a desktop, in the session."""

    def __init__(self, session):
        self.env = session.env

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, text=True, timeout=60)


class Case(unittest.TestCase):
    """A fresh session per case: monitors (sizes; mutter puts the largest at
    the origin and makes it the primary), arranged as `arrangement` says
    (Displays.arrange) before anything is shown, the screen-cast permission
    granted as a user's earlier "Share" leaves it, the scene helper and the
    pointer ready."""
    monitors = ("1920x1080",)
    arrangement = None
    features = ()
    portal = True
    grant = True

    def setUp(self):
        self.shown = {}  # each program's readout as last checked, by process id
        self.session = Session(self.monitors, portal=self.portal, features=self.features).start()
        self.addCleanup(self.session.stop)
        self.displays = Displays(self.session)
        if self.arrangement:
            self.displays.arrange(*self.arrangement)
        if self.grant:
            self.session.seed_restore_token(self.session.grant_screencast(monitors=len(self.monitors)))
        self.scene = Scene(self.session, WLSCENE)
        self.addCleanup(self.scene.stop)
        self.pointer = Pointer(self.session)
        self.addCleanup(self.pointer.stop)

    def start_tavelo(self):
        """The program, with its trace (what its screen source heard and
        did) in a file of the session's, shown when a check fails."""
        trace = os.path.join(self.session.tmp, "trace-%d" % len(self.shown))
        tavelo = tavelotest.Tavelo(Desktop(self.session), env=dict(self.session.env, TAVELO_TRACE=trace))
        tavelo.trace = trace
        self.shown[tavelo.proc.pid] = None
        self.addCleanup(tavelo.stop)
        return tavelo

    @staticmethod
    def trace(tavelo, since=0):
        """The program's trace from byte `since` on."""
        try:
            with open(tavelo.trace, errors="replace") as f:
                f.seek(since)
                return f.read()
        except OSError:
            return ""

    @staticmethod
    def trace_size(tavelo):
        try:
            return os.path.getsize(tavelo.trace)
        except OSError:
            return 0

    # A pointer movement that reached the desktop comes to the program in
    # its streams' next buffer, within milliseconds; a readout waited for
    # this long without the program hearing of any movement means the test
    # pointer's movement was lost before it (mutter's remote-desktop input).
    HEARD_WITHIN = 5.0

    def heard_last(self, tavelo, x, y):
        """Whether the last pointer position the program heard of is x, y
        (screen coordinates have the primary's corner as their origin)."""
        heard = re.findall(r"pointer moved to (-?\d+),(-?\d+)", self.trace(tavelo))
        primary = next((m for m in Displays(self.session).layout() if m.primary), None)
        origin = (primary.x, primary.y) if primary else (0, 0)
        return bool(heard) and tuple(map(int, heard[-1])) == (x - origin[0], y - origin[1])

    def measured_on_an_older_screen(self, tavelo, x, y, since):
        """The colour under the pointer in the frame the program's last
        measurement at x, y read (in its trace from byte `since`), when it
        is not the scene's there: a frame the compositor sent before the
        scene's last change; else None. Only a frame the program could not
        have done better with counts: the newest its stream had kept, since
        that stream last started (one from before a pause would be the
        program's fault, and so is a wrong readout on a frame that shows
        the scene)."""
        expected = self.scene.colour_at(x, y)
        whole = self.trace(tavelo)
        if expected is None or " under the pointer: " not in whole[since:]:
            return None  # the screen cast's trace names the frames it reads, other sources' do not
        sx, sy = self.screen_point(x, y)
        lines = whole.splitlines()
        first = whole[:since].count("\n")
        measured = [i for i in range(first, len(lines)) if lines[i].endswith(" measuring at %d,%d" % (sx, sy))]
        if not measured:
            return None
        for at in range(measured[-1], len(lines)):
            read = re.search(r" reads (\w+ stream \d+) frame (\d+) under the pointer: (\w+)$", lines[at])
            if read:
                break
        else:
            return None
        stream, number, seen = read.group(1), int(read.group(2)), read.group(3)
        if seen.lower() == expected.lower():
            return None
        kept = [m for m in (re.search(r" %s: frame (\d+)(, the first since it started)?$" % stream, line)
                            for line in lines[:at]) if m]
        firsts = [int(m.group(1)) for m in kept if m.group(2)]
        if kept and int(kept[-1].group(1)) == number and firsts and firsts[-1] <= number:
            return seen
        return None

    def move_and_wait(self, tavelo, x, y, done, timeout):
        """Moves the pointer to x, y and waits until done() holds. If the
        program heard of no movement at all meanwhile, the movement is made
        again from one pixel away, as a hand would, and said on stderr. A
        movement the program heard and did not answer is never made again;
        one it answered on the newest frame it had, when that frame shows
        under the pointer what the scene showed before its last change (the
        compositor sent the change only after the movement), is made once
        more (the next movement must measure the change), and said: mutter
        now and then sends no frame of a change on a monitor until something
        paints it again (here the pointer, which headless mutter draws in
        software), or sends one, at the movement, of the screen as it was."""
        deadline = time.time() + timeout
        since = self.trace_size(tavelo)
        again = self.moved_again_on_newer_frame = False
        while True:
            self.pointer.move(x, y)
            self.moved_at = self.pointer.sent_at
            if tavelotest.wait_for(done, min(self.HEARD_WITHIN, max(0.0, deadline - time.time())), 0.2):
                return True
            if time.time() >= deadline:
                return False
            if self.heard_last(tavelo, x, y):
                seen = None if again else self.measured_on_an_older_screen(tavelo, x, y, since)
                if seen is None:
                    return tavelotest.wait_for(done, max(0.0, deadline - time.time()), 0.2) is True
                again = self.moved_again_on_newer_frame = True
                print("measure: the program measured %d,%d on the newest frame it had, which shows %s there where "
                      "the scene has %s: the compositor sent the scene's last change only after the movement: "
                      "moved again" % (x, y, seen, self.scene.colour_at(x, y)), file=sys.stderr)
            else:
                print("measure: the program heard of no movement to %d,%d in %.0f s: moved again" %
                      (x, y, self.HEARD_WITHIN), file=sys.stderr)
            since = self.trace_size(tavelo)
            try:
                self.pointer.move(x - 1, y)
            except ValueError:  # the desktop's left edge
                self.pointer.move(x + 1, y)
            time.sleep(0.2)

    def measure(self, tavelo, x, y, expected, timeout=20):
        """The readout after the pointer moved to x, y, once it shows
        expected. Only a new measurement may pass: when the readout already
        shows expected, the pointer first goes where the value differs (the
        program's own window) and the readout must change there."""
        pid = tavelo.proc.pid
        if self.shown.get(pid) == expected:
            other = lambda: (lambda r: r != expected or None)(tavelo.readout())  # noqa: E731
            if not self.move_and_wait(tavelo, *self.elsewhere(tavelo), other, timeout):
                return "no new measurement (still %s) over the program's own window" % expected
        tavelo.require_new(expected)
        self.move_and_wait(tavelo, x, y, lambda: tavelo.readout() == expected, timeout)
        self.shown[pid] = tavelo.shown
        return tavelo.shown

    def elsewhere(self, tavelo):
        """A point whose readout is none of a scene's: inside the program's
        own window, near its bottom (XWayland's root is the layout's)."""
        out = Desktop(self.session).run("xdotool", "getwindowgeometry", "--shell", str(tavelo.window)).stdout
        g = dict(line.split("=", 1) for line in out.split())
        return int(g["X"]) + int(g["WIDTH"]) // 2, int(g["Y"]) + int(g["HEIGHT"]) - 4

    def assertMeasures(self, tavelo, x, y, expected, note="", timeout=20):
        since = self.trace_size(tavelo)
        seen = self.measure(tavelo, x, y, expected, timeout)
        if seen != expected:
            before, during = self.trace(tavelo)[:since], self.trace(tavelo, since)
            self.fail("%r != %r at %d,%d %s(stderr: %r)\nthe program's trace (its end):\n%s%s" %
                      (seen, expected, x, y, note, tavelo.errors(), before[-4000:],
                       "--- this check began here\n" + during[-6000:]))

    def screen_point(self, x, y):
        """A layout point in screen coordinates (the primary's corner is 0,0)."""
        primary = next((m for m in Displays(self.session).layout() if m.primary), None)
        return (x - primary.x, y - primary.y) if primary else (x, y)

    @staticmethod
    def traced(text, pattern):
        """(time, match) of each trace line from text that matches pattern."""
        found = []
        for line in text.splitlines():
            stamp, _, rest = line.partition(" ")
            rest = rest.removeprefix("screen cast: ")
            m = re.search(pattern, rest)
            if m:
                found.append((float(stamp), m))
        return found

    def measured_after(self, tavelo, x, y, since):
        """How long after the last pointer movement to x, y the program
        measured there (from its trace), in seconds; None if it did not."""
        sx, sy = self.screen_point(x, y)
        for stamp, _ in self.traced(self.trace(tavelo, since), r"measuring at %d,%d$" % (sx, sy)):
            if stamp >= self.moved_at - 0.002:  # the trace's stamps are whole milliseconds
                return stamp - self.moved_at
        return None

    # What a person sees as at once: a readout that follows the pointer
    # within this long of its movement, however still the screen.
    AT_ONCE = 1.0

    def assertMeasuresAtOnce(self, tavelo, x, y, expected, note=""):
        """The readout shows expected after the pointer moved to x, y, and
        the program measured there within AT_ONCE of the movement (its
        trace says when; reading the readout back takes longer)."""
        since = self.trace_size(tavelo)
        self.assertMeasures(tavelo, x, y, expected, note)
        self.assertFalse(self.moved_again_on_newer_frame, "a still screen sends no newer frame to measure %s" % note)
        after = self.measured_after(tavelo, x, y, since)
        self.assertIsNotNone(after, "no measurement at %d,%d in the trace %s" % (x, y, note))
        self.assertLessEqual(after, self.AT_ONCE, "measured %.0f ms after the movement to %d,%d %s\n%s" %
                             (after * 1000, x, y, note, self.trace(tavelo, since)[-6000:]))
        return after

    def stream_timings(self, tavelo, since, what):
        """One line for the log: when each stream that started (or was
        started again) after byte `since` of the trace sent its first frame,
        and when the program first measured, in ms from the streams' start."""
        text = self.trace(tavelo, since)
        starts = {}
        for stamp, m in self.traced(text, r"(pointer|pixels) stream (\d+) streaming$"):
            starts.setdefault((m.group(1), int(m.group(2))), stamp)
        resumed = self.traced(text, r"Activate\(pixels, on\)")
        if resumed:
            for stream in [s for s in starts if s[0] == "pixels"] or []:
                starts[stream] = min(starts[stream], resumed[0][0])
        if not starts:
            print("stream timings: %s (mutter %d): no stream started" % (what, self.session.mutter_major()),
                  file=sys.stderr)
            return None
        begun = min(starts.values())
        parts = []
        for (session, index), start in sorted(starts.items()):
            first = [t for t, m in self.traced(text, r"^%s stream %d: frame \d+, the first" % (session, index))
                     if t >= start]
            parts.append("%s stream %d: first frame %s" % (
                session, index, "+%.0f ms" % ((first[0] - start) * 1000) if first else "none"))
        readouts = [t for t, _ in self.traced(text, r"^measuring at ") if t >= begun]
        readout = "+%.0f ms" % ((readouts[0] - begun) * 1000) if readouts else "none"
        line = "%s (mutter %d): %s; first readout %s" % (what, self.session.mutter_major(), "; ".join(parts),
                                                        readout)
        print("stream timings: " + line, file=sys.stderr)
        return line

    def wait_for_message(self, tavelo, message, timeout=20):
        """stderr once it holds message (a text or a compiled pattern)."""
        def seen():
            text = tavelo.errors()
            return message.search(text) if hasattr(message, "search") else message in text
        tavelotest.wait_for(seen, timeout, 0.2)
        return tavelo.errors()

    def assertUnmeasured(self, tavelo, message):
        """One line on stderr with the message; movements leave the readout unmeasured."""
        self.wait_for_message(tavelo, message)
        lines = tavelo.errors().strip().splitlines()
        self.assertEqual(len(lines), 1, tavelo.errors())
        self.assertIn(message, lines[0])
        self.assertTrue(lines[0].startswith("tavelo: "), lines[0])
        self.pointer.move(1050, 515)
        time.sleep(1.0)
        self.assertEqual(tavelo.readout_by_glyph(10), "??????????")

    def dismiss_alerts(self):
        """Closes the program's message windows, as the person's OK does
        (they cover part of the screen); waits until they are gone."""
        desktop = Desktop(self.session)

        def alerts():
            # Each window once: xdotool lists a window once for each place
            # it meets it while walking the tree, and the window manager may
            # be reparenting it into its frame (GNOME 48: one line on
            # stderr, one alert, and yet two counted).
            r = desktop.run("xdotool", "search", "--onlyvisible", "--classname", "^tavelo-alert$", check=False)
            return sorted(set(r.stdout.split()))
        shown = tavelotest.wait_for(alerts, 10, 0.2)
        for window in shown or []:
            desktop.run(tavelotest.XSCENE, "close", window, check=False)
        if tavelotest.wait_for(lambda: not alerts(), 10, 0.2) is not True:
            raise SessionError("the message windows did not close")
        return len(shown or [])

    def share_first_monitor(self):
        self.share_monitors(1)

    def share_monitors(self, count):
        """The person shares the first count monitors in the portal's dialog
        (a Wayland window, out of X's sight), by keyboard, then Share
        (Alt+S). GNOME 43's dialog has the focus on its buttons first, then
        a list of rows (Space picks the first, Shift+Down extends the
        choice). 48's picks a lone monitor itself; with several, Tab goes
        from "Remember this selection" to each monitor's toggle button in
        turn (seen in pictures of the dialog)."""
        # The dialog shows late under load (2.7 s after it was made, seen):
        # keys before it is on the screen go to another window.
        if not tavelotest.wait_for(self.session.dialog_shown, 20, 0.1):
            raise SessionError("the portal's dialog did not show in 20 s; its log:\n" +
                               self.session.log("portal-gnome")[-3000:])
        time.sleep(1.0)  # and it takes the keyboard
        tab, space, alt, s, shift, down = 0xff09, 0x20, 0xffe9, 0x73, 0xffe1, 0xff54
        if self.session.mutter_major() <= 43:
            steps = [(tab,), (tab,), (space,)] + [(shift, down)] * (count - 1)
        else:
            steps = [(space,)] + ([(tab,), (space,)] * count if count > 1 else [])
        for step in steps + [(alt, s)]:
            self.pointer.keys(*step)
            time.sleep(0.5)

    def close_cleanly(self, tavelo):
        tavelo.close()
        self.assertEqual(tavelo.proc.wait(timeout=20), 0, tavelo.errors())
