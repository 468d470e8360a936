#!/usr/bin/python3
"""A stand-in for KDE Plasma's screen-cast portal, for tests on a private
session bus where mutter runs (KWin's own screen cast needs OpenGL
compositing, which machines without a GPU render node lack).

It owns org.freedesktop.portal.Desktop and answers
org.freedesktop.portal.ScreenCast as xdg-desktop-portal does in front of
xdg-desktop-portal-kde: version 5, every source type and cursor mode,
CreateSession / SelectSources / Start answered through Request objects and
their Response signals, sessions closed on Session.Close, when the client
leaves the bus, and when the compositor ends the streams. The streams are
real: mutter's own org.gnome.Mutter.ScreenCast records them (real pixels,
cursor metadata), each monitor in a mutter session of its own, so that a
monitor unplugged ends only its own stream, as KWin ends an output's stream
when the output goes; the portal session, as KDE's (src/screencast.cpp,
streamClosed), ends only with its last stream. Their properties are the
ones KDE's portal gives (xdg-desktop-portal-kde, src/screencasting.cpp):
  a monitor          position, size, source_type 1, mapping_id (the output's
                     name, which is also its name in XWayland's RandR)
  "Share full Workspace" / "Share region"
                     size and source_type 1, no position
  "Share virtual screen"
                     size, source_type 4, mapping_id "Virtual-<name>", no position

The person's "End" on the portal's tray icon is the test-only method
org.tavelo.KdePortal.End at /org/tavelo/KdePortal: every session is closed
and its client told (Session.Closed), mutter's streams stopped first, as
KDE's portal ends a session the person ends.

  kdeportal.py ANSWER...   each Start is answered with the next ANSWER (the
                           last again when they run out), as a user's choice
                           in KDE's dialog: monitors | workspace | region | virtual
                           | cancel
"""
import os
import re
import socket
import subprocess
import sys
import uuid

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

DESKTOP, DESKTOP_PATH = "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"
SCREEN_CAST, REQUEST, SESSION = ("org.freedesktop.portal.ScreenCast", "org.freedesktop.portal.Request",
                                 "org.freedesktop.portal.Session")
MUTTER_SC, MUTTER_SC_PATH = "org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast"
MONITOR, VIRTUAL = 1, 4
# The portal's cursor modes (hidden 1, embedded 2, metadata 4) in mutter's numbering.
MUTTER_CURSOR_MODE = {1: 0, 2: 1, 4: 2}

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SelectSources">
      <arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" name="session_handle" direction="in"/><arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="OpenPipeWireRemote">
      <arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="h" name="fd" direction="out"/>
    </method>
    <property name="AvailableSourceTypes" type="u" access="read"/>
    <property name="AvailableCursorModes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response"><arg type="u" name="response"/><arg type="a{sv}" name="results"/></signal>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}" name="details"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>""")
CONTROL, CONTROL_PATH = "org.tavelo.KdePortal", "/org/tavelo/KdePortal"
CONTROL_INTERFACE = Gio.DBusNodeInfo.new_for_xml("""<node>
  <interface name="org.tavelo.KdePortal"><method name="End"/></interface>
</node>""").lookup_interface(CONTROL)
PROPERTIES = {SCREEN_CAST: {"AvailableSourceTypes": 7, "AvailableCursorModes": 7, "version": 5},
              SESSION: {"version": 1}}


def log(*what):
    print("kdeportal:", *what, flush=True)


class PortalError(Exception):
    pass


class Session:
    def __init__(self, portal, sender, path):
        self.portal, self.sender, self.path = portal, sender, path
        self.options = {}
        self.mutters = []  # mutter's screen-cast sessions: one a monitor
        self.subscriptions = []
        self.registration = portal.bus.register_object(path, INTERFACES.lookup_interface(SESSION),
                                                       portal.on_call, portal.on_property, None)

    def close(self, tell_client):
        if self.registration is None:
            return
        for sub in self.subscriptions:
            self.portal.bus.signal_unsubscribe(sub)
        self.subscriptions = []
        for mutter in self.mutters:
            try:
                self.portal.mutter_call(mutter, MUTTER_SC + ".Session", "Stop")
            except GLib.Error:
                pass  # mutter closed it already
        self.mutters = []
        self.portal.bus.unregister_object(self.registration)
        self.registration = None
        self.portal.sessions.pop(self.path, None)
        if tell_client:
            self.portal.bus.emit_signal(None, self.path, SESSION, "Closed", GLib.Variant("(a{sv})", ({},)))
        log("session closed", self.path)


class Portal:
    def __init__(self, bus, answers):
        self.bus = bus
        self.answers = list(answers)
        self.sessions = {}
        self.clients = set()
        bus.register_object(DESKTOP_PATH, INTERFACES.lookup_interface(SCREEN_CAST), self.on_call, self.on_property,
                            None)
        bus.register_object(CONTROL_PATH, CONTROL_INTERFACE, self.on_call, None, None)

    # --- D-Bus plumbing

    def on_property(self, bus, sender, path, interface, name):
        return GLib.Variant("u", PROPERTIES[interface][name])

    def on_call(self, bus, sender, path, interface, method, args, invocation):
        try:
            handler = getattr(self, "do_%s_%s" % (interface.rsplit(".", 1)[1], method))
            handler(sender, path, args.unpack(), invocation)
        except PortalError as e:
            invocation.return_dbus_error("org.freedesktop.portal.Error.InvalidArgument", str(e))

    def mutter_call(self, path, interface, method, args=None, reply=None):
        return self.bus.call_sync(MUTTER_SC, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 10000,
                                  None)

    @staticmethod
    def sender_element(sender):
        return sender[1:].replace(".", "_")

    def new_request(self, sender, options, invocation):
        """The Request object for a call, at the path the client can work out
        from its handle_token; the call answers with that path."""
        token = options.get("handle_token") or "t%d" % id(invocation)
        path = "%s/request/%s/%s" % (DESKTOP_PATH, self.sender_element(sender), token)
        registration = [None]

        def on_request(bus, sender_, path_, interface, method, args, inv):
            bus.unregister_object(registration[0])
            inv.return_value(None)

        registration[0] = self.bus.register_object(path, INTERFACES.lookup_interface(REQUEST), on_request, None,
                                                   None)
        invocation.return_value(GLib.Variant("(o)", (path,)))
        self.watch(sender)

        def respond(code, results):
            self.bus.unregister_object(registration[0])
            self.bus.emit_signal(None, path, REQUEST, "Response", GLib.Variant("(ua{sv})", (code, results)))
        return respond

    def watch(self, sender):
        """Closes a client's sessions when it leaves the bus."""
        if sender in self.clients:
            return
        self.clients.add(sender)

        def gone(bus, _sender, _path, _interface, _signal, args):
            name, _old, new = args.unpack()
            if name == sender and not new:
                for session in [s for s in self.sessions.values() if s.sender == sender]:
                    session.close(False)
                self.clients.discard(sender)
        self.bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                  "/org/freedesktop/DBus", sender, Gio.DBusSignalFlags.NONE, gone)

    def session_of(self, sender, path):
        session = self.sessions.get(path)
        if session is None or session.sender != sender:
            raise PortalError("Invalid session")
        return session

    # --- org.freedesktop.portal.ScreenCast

    def do_ScreenCast_CreateSession(self, sender, path, args, invocation):
        (options,) = args
        token = options.get("session_handle_token") or "s%d" % id(invocation)
        session_path = "%s/session/%s/%s" % (DESKTOP_PATH, self.sender_element(sender), token)
        if session_path in self.sessions:
            raise PortalError("Session %s exists" % session_path)
        self.sessions[session_path] = Session(self, sender, session_path)
        respond = self.new_request(sender, options, invocation)
        # As xdg-desktop-portal does: the handle as a string.
        GLib.idle_add(respond, 0, {"session_handle": GLib.Variant("s", session_path)})
        log("session", session_path)

    def do_ScreenCast_SelectSources(self, sender, path, args, invocation):
        session_path, options = args
        session = self.session_of(sender, session_path)
        mode = options.get("cursor_mode", 1)
        if mode not in MUTTER_CURSOR_MODE:
            raise PortalError("Unavailable cursor mode %x" % mode)
        session.options = options
        respond = self.new_request(sender, options, invocation)
        GLib.idle_add(respond, 0, {})

    def do_ScreenCast_Start(self, sender, path, args, invocation):
        session_path, _parent, options = args
        session = self.session_of(sender, session_path)
        answer = self.answers.pop(0) if len(self.answers) > 1 else self.answers[0]
        respond = self.new_request(sender, options, invocation)
        log("start", session_path, "answering", answer)
        if answer == "cancel":  # the dialog's Cancel
            GLib.idle_add(respond, 1, {})
            return
        GLib.idle_add(self.start_streams, session, answer, respond)

    def do_ScreenCast_OpenPipeWireRemote(self, sender, path, args, invocation):
        session_path, _options = args
        self.session_of(sender, session_path)
        # A plain connection to the PipeWire daemon (the real portal hands
        # out one that sees only the session's streams).
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as remote:
            remote.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pipewire-0"))
            fds = Gio.UnixFDList.new()
            index = fds.append(remote.fileno())
            invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (index,)), fds)

    # --- org.freedesktop.portal.Session

    def do_Session_Close(self, sender, path, args, invocation):
        self.session_of(sender, path).close(False)
        invocation.return_value(None)

    # --- the person, on the tray icon

    def do_KdePortal_End(self, sender, path, args, invocation):
        for session in list(self.sessions.values()):
            session.close(True)
        invocation.return_value(None)

    # --- the streams, recorded by mutter

    def layout(self):
        """The monitors: (connector, x, y, width, height, primary)."""
        _, monitors, logical, _ = self.bus.call_sync(
            "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig",
            "GetCurrentState", None, None, Gio.DBusCallFlags.NONE, 10000, None).unpack()
        sizes = {connector: (w, h) for (connector, *_), modes, _ in monitors
                 for _, w, h, _, _, _, props in modes if props.get("is-current")}
        return [(c, x, y, round(sizes[c][0] / scale), round(sizes[c][1] / scale), primary)
                for x, y, scale, _, primary, assigned, _ in logical for c, *_ in assigned]

    def output_names(self, env):
        """XWayland's RandR outputs by place: under KWin they carry the
        outputs' own names, the names KDE's portal gives as mapping_id."""
        out = subprocess.run(["xrandr", "--listmonitors"], env=env, capture_output=True, text=True,
                             timeout=20).stdout
        names = {}
        for m in re.finditer(r"\+\*?(\S+) (\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)", out):
            names[(int(m.group(4)), int(m.group(5)), int(m.group(2)), int(m.group(3)))] = m.group(1)
        return names

    def new_mutter_session(self, session):
        path = self.mutter_call(MUTTER_SC_PATH, MUTTER_SC, "CreateSession", GLib.Variant("(a{sv})", ({},)),
                                "(o)").unpack()[0]
        session.mutters.append(path)
        return path

    def start_streams(self, session, answer, respond):
        mode = GLib.Variant("u", MUTTER_CURSOR_MODE[session.options.get("cursor_mode", 1)])
        try:
            recordings = []  # (mutter stream path, properties)
            monitors = self.layout()
            if answer == "monitors":
                names = self.output_names(dict(os.environ))
                # The primary last: a client must not take the first stream for it.
                for connector, x, y, w, h, _ in sorted(monitors, key=lambda m: m[5]):
                    stream = self.mutter_call(self.new_mutter_session(session), MUTTER_SC + ".Session",
                                              "RecordMonitor",
                                              GLib.Variant("(sa{sv})", (connector, {"cursor-mode": mode})),
                                              "(o)").unpack()[0]
                    recordings.append((stream, {
                        "position": GLib.Variant("(ii)", (x, y)), "size": GLib.Variant("(ii)", (w, h)),
                        "source_type": GLib.Variant("u", MONITOR),
                        "mapping_id": GLib.Variant("s", names[(x, y, w, h)])}))
            elif answer in ("workspace", "region"):
                left = min(m[1] for m in monitors)
                top = min(m[2] for m in monitors)
                right = max(m[1] + m[3] for m in monitors)
                bottom = max(m[2] + m[4] for m in monitors)
                x, y, w, h = ((left, top, right - left, bottom - top) if answer == "workspace"
                              else (left + 100, top + 100, 800, 600))
                stream = self.mutter_call(self.new_mutter_session(session), MUTTER_SC + ".Session", "RecordArea",
                                          GLib.Variant("(iiiia{sv})", (x, y, w, h, {"cursor-mode": mode})),
                                          "(o)").unpack()[0]
                recordings.append((stream, {"size": GLib.Variant("(ii)", (w, h)),
                                            "source_type": GLib.Variant("u", MONITOR)}))
            elif answer == "virtual":
                stream = self.mutter_call(self.new_mutter_session(session), MUTTER_SC + ".Session",
                                          "RecordVirtual", GLib.Variant("(a{sv})", ({"cursor-mode": mode},)),
                                          "(o)").unpack()[0]
                recordings.append((stream, {"size": GLib.Variant("(ii)", (1920, 1080)),
                                            "source_type": GLib.Variant("u", VIRTUAL),
                                            "mapping_id": GLib.Variant("s", "Virtual-Virtual")}))
            else:
                raise PortalError("unknown answer %r" % answer)
        except (GLib.Error, PortalError) as e:
            log("could not start:", e)
            respond(2, {})
            session.close(True)
            return False

        nodes = {}

        def added(bus, _sender, stream, _interface, _signal, args):
            nodes[stream] = args.unpack()[0]
            if len(nodes) < len(recordings):
                return
            streams = [(nodes[s], props) for s, props in recordings]
            results = {"streams": GLib.Variant("a(ua{sv})", streams)}
            if session.options.get("persist_mode", 0):
                results["persist_mode"] = GLib.Variant("u", session.options["persist_mode"])
                results["restore_token"] = GLib.Variant("s", str(uuid.uuid4()))
            log("streams", [(n, {k: v.unpack() for k, v in p.items()}) for n, p in streams])
            respond(0, results)

        def closed(bus, _sender, mutter, *_):
            # One stream ended (its monitor went): the session goes on with
            # the others, and ends with the last.
            log("mutter ended", mutter)
            if mutter in session.mutters:
                session.mutters.remove(mutter)
            if not session.mutters:
                session.close(True)

        for stream, _ in recordings:
            session.subscriptions.append(self.bus.signal_subscribe(
                MUTTER_SC, MUTTER_SC + ".Stream", "PipeWireStreamAdded", stream, None,
                Gio.DBusSignalFlags.NONE, added))
        for mutter in session.mutters:
            session.subscriptions.append(self.bus.signal_subscribe(
                MUTTER_SC, MUTTER_SC + ".Session", "Closed", mutter, None, Gio.DBusSignalFlags.NONE, closed))
        try:
            for mutter in list(session.mutters):
                self.mutter_call(mutter, MUTTER_SC + ".Session", "Start")
        except GLib.Error as e:
            log("mutter did not start the streams:", e.message)
            respond(2, {})
            session.close(True)
        return False


def main():
    answers = sys.argv[1:] or ["monitors"]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    Portal(bus, answers)

    def lost(*_):
        log("lost the name", DESKTOP)
        loop.quit()
    Gio.bus_own_name_on_connection(bus, DESKTOP, Gio.BusNameOwnerFlags.NONE, lambda *_: log("ready"), lost)
    loop.run()


if __name__ == "__main__":
    main()
