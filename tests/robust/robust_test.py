#!/usr/bin/env python3
"""The program leaves the desktop intact, whatever happens: every way it can
end removes its recording hook, it survives what its desktop does to it, it
holds a flood of input, and it stays on top under a real window manager.

Each case runs the real program on an Xvfb of its own. Run one case:
  ctest --test-dir build/x11 -R robust.Faults.test_pointer_between_monitors
or by hand:
  PYTHONPATH=tests/lib TAVELO=build/x11/tavelo XSCENE=build/x11/tests/x11/xscene \
  TAVELO_ASAN=build/x11-asan/tavelo python3 tests/robust/robust_test.py Faults.test_pointer_between_monitors
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from tavelotest import (BLUE, GREEN, GREY, MAIN_LEFT, MAIN_TOP, TAVELO, XSCENE, Desktop, Tavelo,
                        wait_for)

HERE = os.path.dirname(os.path.abspath(__file__))

TAVELO_ASAN = os.environ.get("TAVELO_ASAN", "build/x11-asan/tavelo")
BOX = (1000, 500, 120, 33, BLUE)


def read_text(path):
    """The file's text, stripped; empty while it does not exist."""
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


def poke(desktop, *args):
    return desktop.run(XSCENE, *[str(a) for a in args]).stdout.strip()


def recording_contexts(desktop):
    return int(poke(desktop, "contexts"))


def connections_of(desktop, pid):
    return int(poke(desktop, "clients", pid))


def wait_exit(tavelo, timeout=15):
    """The exit status, or None if the process is still there."""
    try:
        return tavelo.proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def client_origin(desktop, window):
    """Where a window's own top-left corner is on the root, frame or not."""
    info = desktop.run("xwininfo", "-id", str(window)).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


def stacking(desktop):
    """The managed windows, bottom to top, as the window manager lists them."""
    out = desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False).stdout
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def above(desktop, upper, lower):
    order = stacking(desktop)
    return upper in order and lower in order and order.index(upper) > order.index(lower)


def wm_state(desktop, window):
    return desktop.run("xprop", "-id", str(window), "_NET_WM_STATE", check=False).stdout


class WindowManager:
    """openbox on a desktop, with a configuration and cache of its own."""

    def __init__(self, desktop, replace=False):
        self.desktop = desktop
        self.home = tempfile.mkdtemp(prefix="tavelo-wm-")
        env = dict(desktop.env, HOME=self.home, XDG_CONFIG_HOME=self.home, XDG_CACHE_HOME=self.home)
        args = ["openbox", "--sm-disable"] + (["--replace"] if replace else [])
        previous = self.check_window()
        self.proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        # A manager has taken the screen when its own check window is named on the root.
        if not wait_for(lambda: self.proc.poll() is None and
                        self.check_window() not in (None, previous)):
            raise AssertionError("openbox did not take the screen")

    def check_window(self):
        out = self.desktop.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout
        m = re.search(r"window id # (0x[0-9a-f]+)", out)
        return m and m.group(1)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class Cover:
    """An ordinary window of another program (xmessage) over the Tavelo window."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.proc = subprocess.Popen(
            ["xmessage", "-geometry", "500x300+150+60", "an ordinary window over Tavelo"],
            env=desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        search = ["xdotool", "search", "--onlyvisible", "--class", "Xmessage"]
        ids = wait_for(lambda: desktop.run(*search, check=False).stdout.split())
        if not ids:
            raise AssertionError("xmessage did not show")
        self.window = int(ids[0])

    def activate(self):
        # The way a user brings a window to the front: it gets the focus and is raised.
        self.desktop.run("xdotool", "windowactivate", str(self.window), check=False)
        self.desktop.run("xdotool", "windowraise", str(self.window), check=False)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


class ExitPaths(unittest.TestCase):
    """However the program ends, its recording context and both of its
    connections are gone from the server, and so is the process."""

    def run_path(self, name, act, status, message, server_lives=True, env=None):
        desktop = Desktop()
        try:
            desktop.scene(GREY, BOX)
            before = desktop.clients()
            tavelo = Tavelo(desktop, env(desktop) if env else None)
            try:
                return self.end(name, desktop, tavelo, before, act, status, message, server_lives)
            finally:
                tavelo.stop()
        finally:
            desktop.stop()

    def end(self, name, desktop, tavelo, before, act, status, message, server_lives):
        desktop.move(1500, 800)
        self.assertEqual(tavelo.wait_readout("1920x1080"), "1920x1080", name)
        # What the checks below must see vanish: the context and the two connections.
        self.assertEqual(recording_contexts(desktop), 1, name)
        self.assertEqual(connections_of(desktop, tavelo.proc.pid), 2, name)

        act(desktop, tavelo)
        code = wait_exit(tavelo)
        self.assertIsNotNone(code, "%s: the process is still there" % name)
        errors = tavelo.errors()
        if status == 0:
            self.assertEqual(code, 0, "%s: %s" % (name, errors))
            self.assertEqual(errors, "", name)
        elif status == "either":  # the end is a close or an error, depending on timing
            if code == 0:
                self.assertEqual(errors, "", name)
            else:
                self.assertRegex(errors, message, name)
        else:
            self.assertNotEqual(code, 0, name)
            self.assertRegex(errors, message, name)
        left = "- (no server)"
        if server_lives and code != 0:
            # A fatal end with stderr in a file is also told in a message
            # window, which outlives the program until the user closes it.
            alerts = wait_for(desktop.alerts)
            self.assertEqual(len(alerts), 1, "%s: no message window" % name)
            poke(desktop, "close", alerts[0])
            self.assertTrue(wait_for(lambda: not desktop.alerts()), "%s: the message window stays" % name)
        if server_lives:
            contexts = recording_contexts(desktop)
            connections = connections_of(desktop, tavelo.proc.pid)
            left = contexts + connections
            self.assertEqual(contexts, 0, "%s: a recording context left" % name)
            self.assertEqual(connections, 0, "%s: a connection left" % name)
            wait_for(lambda: desktop.clients() == before, timeout=5)
            self.assertEqual(desktop.clients(), before, name)
        print("exit path %-48s status %-3s contexts and connections left %s" % (name, code, left))
        return 1 if server_lives and left else 0

    def test_every_exit_removes_the_hook_and_ends_the_process(self):
        def close(desktop, tavelo):
            tavelo.close()

        def signalled(number):
            return lambda desktop, tavelo: tavelo.proc.send_signal(number)

        def signal_while_about_open(desktop, tavelo):
            tavelo.click_menu_about()
            tavelo.find_window("About")
            tavelo.proc.send_signal(signal.SIGTERM)

        def signal_during_flood(desktop, tavelo):
            flood = subprocess.Popen(
                [XSCENE, "motion", "100000", "600", "650", "300", "100", "700", "700"],
                env=desktop.env, stdout=subprocess.DEVNULL)
            time.sleep(0.3)
            tavelo.proc.send_signal(signal.SIGTERM)
            flood.wait(timeout=60)

        # A browser opened from the About window's link outlives the program;
        # it must not hold the program's connections open.
        browser = {}

        def with_browser(desktop):
            bin_dir = tempfile.mkdtemp(prefix="tavelo-bin-")
            self.addCleanup(shutil.rmtree, bin_dir, True)
            browser["pidfile"] = os.path.join(bin_dir, "pid")
            with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
                f.write("#!/bin/sh\necho $$ > '%s'\nexec sleep 60\n" % browser["pidfile"])
            os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
            return dict(desktop.env, PATH=bin_dir + ":" + os.environ["PATH"])

        def close_after_link(desktop, tavelo):
            about = tavelo.open_about()
            tavelo.click_link()
            pid = wait_for(lambda: read_text(browser["pidfile"]))
            self.assertTrue(pid, "the link started no browser")
            browser["pid"] = int(pid)
            tavelo.close(about)
            wait_for(lambda: not tavelo.visible("About"))
            tavelo.close()

        def destroy_window(desktop, tavelo):
            poke(desktop, "destroy", tavelo.window)

        def kill_connection(desktop, tavelo):
            poke(desktop, "kill", tavelo.window)

        def fail_own_request(desktop, tavelo):
            # Any client may free our back buffer; the next paint then fails.
            self.assertGreater(int(poke(desktop, "free-pixmaps", tavelo.window)), 0)
            desktop.move(1050, 515)

        def end_server(number):
            return lambda desktop, tavelo: desktop.signal_server(number)

        lost = r"^tavelo: lost the connection to X display"
        paths = [
            ("the window closed", close, 0, None, True, None),
            ("SIGINT", signalled(signal.SIGINT), 0, None, True, None),
            ("SIGTERM", signalled(signal.SIGTERM), 0, None, True, None),
            ("SIGHUP", signalled(signal.SIGHUP), 0, None, True, None),
            ("SIGTERM while the About window is open", signal_while_about_open, 0, None, True,
             None),
            ("SIGTERM during 100000 movements", signal_during_flood, 0, None, True, None),
            ("the window closed, the link's browser running", close_after_link, 0, None, True,
             with_browser),
            ("the window destroyed by another client", destroy_window, "either",
             r"^tavelo: X error: ", True, None),
            ("the connection killed by another client", kill_connection, 1, lost, True, None),
            ("an X error in its own request", fail_own_request, 1,
             r"^tavelo: X error: Bad(Drawable|Pixmap) .* in request X_\w+", True, None),
            ("the X server ended (SIGTERM)", end_server(signal.SIGTERM), 1, lost, False, None),
            ("the X server killed (SIGKILL)", end_server(signal.SIGKILL), 1, lost, False, None),
        ]
        hooks_left = 0
        for name, act, status, message, server_lives, env in paths:
            with self.subTest(name):
                hooks_left += self.run_path(name, act, status, message, server_lives, env)
            if "pid" in browser:
                alive = subprocess.run(["kill", str(browser.pop("pid"))]).returncode == 0
                self.assertTrue(alive, "the browser ended with the program: nothing was proved")
        print("exits tried %d, hooks left %d" % (len(paths), hooks_left))


class Faults(unittest.TestCase):
    """What the desktop does to a running program: it keeps measuring, right."""

    def open_desktop(self, size="1920x1080x24"):
        self.desktop = Desktop(size)
        self.addCleanup(self.desktop.stop)

    def start(self):
        self.tavelo = Tavelo(self.desktop)
        self.addCleanup(self.tavelo.stop)

    def assertReadout(self, x, y, expected):
        self.desktop.move(x, y)
        self.assertEqual(self.tavelo.wait_readout(expected), expected, "at %d,%d" % (x, y))

    def assertStillWell(self):
        self.assertIsNone(self.tavelo.proc.poll(), self.tavelo.errors())
        self.assertEqual(self.tavelo.errors(), "")

    def set_monitors(self, *monitors):
        """(name, width, height, x, y): the first is primary and takes the output."""
        for i, (name, w, h, x, y) in enumerate(monitors):
            geometry = "%d/%dx%d/%d+%d+%d" % (w, w * 254 // 960, h, h * 286 // 1080, x, y)
            self.desktop.run("xrandr", "--setmonitor", ("*" if i == 0 else "") + name, geometry,
                             "screen" if i == 0 else "none")

    def test_window_manager_started_late_then_replaced(self):
        self.open_desktop()
        self.desktop.scene(GREY, BOX)
        self.start()
        cover = Cover(self.desktop)  # with no manager, the later window simply covers Tavelo
        self.addCleanup(cover.stop)
        manager = WindowManager(self.desktop)
        self.addCleanup(lambda: manager.stop())
        # Framed late, the window keeps its place; the frame goes around it.
        window = self.tavelo.window
        self.assertTrue(wait_for(lambda: client_origin(self.desktop, window) == (MAIN_LEFT, MAIN_TOP)),
                        client_origin(self.desktop, window))
        self.assertIn("_NET_WM_STATE_ABOVE", wm_state(self.desktop, self.tavelo.window))
        self.assertTrue(wait_for(lambda: above(self.desktop, self.tavelo.window, cover.window)),
                        "the manager did not keep Tavelo above: %s" % stacking(self.desktop))
        cover.activate()
        time.sleep(0.5)
        self.assertTrue(above(self.desktop, self.tavelo.window, cover.window),
                        stacking(self.desktop))
        self.assertReadout(1050, 515, "120x33")

        replacement = WindowManager(self.desktop, replace=True)
        self.addCleanup(replacement.stop)
        self.assertTrue(wait_for(lambda: manager.proc.poll() is not None),
                        "the old manager did not give way")
        self.assertTrue(wait_for(lambda: self.tavelo.window in stacking(self.desktop)))
        cover.activate()
        time.sleep(0.5)
        self.assertIn("_NET_WM_STATE_ABOVE", wm_state(self.desktop, self.tavelo.window))
        self.assertTrue(above(self.desktop, self.tavelo.window, cover.window),
                        stacking(self.desktop))
        self.assertReadout(1500, 800, "1920x1080")
        self.assertStillWell()

    def test_monitors_changed_while_running(self):
        self.open_desktop()
        self.desktop.scene(GREY, BOX, (700, 800, 600, 20, GREEN))
        self.start()
        self.assertReadout(1500, 100, "1920x1080")
        # The right half becomes the primary monitor: its size and its origin count.
        self.set_monitors(("RIGHT", 960, 1080, 960, 0))
        self.assertReadout(1500, 101, "960x1080")
        self.assertReadout(1100, 810, "340x20")  # the band from the primary's left edge
        # A second monitor, primary, over the top half.
        self.set_monitors(("TOP", 1920, 540, 0, 0))
        self.assertReadout(1500, 100, "1920x540")
        self.desktop.run("xrandr", "--delmonitor", "TOP")
        self.desktop.run("xrandr", "--delmonitor", "RIGHT")
        self.assertReadout(1500, 102, "1920x1080")
        self.assertReadout(1100, 811, "600x20")
        self.assertStillWell()

    def test_sixteen_bit_screen_compares_colours_exactly(self):
        self.open_desktop("1280x1024x16")
        # Raw 5-6-5 pixel values, not colours rounded through the visual: the
        # box is one step of blue away from the background, the line one step
        # of green.
        poke(self.desktop, "paint", "8410", 1000, 500, 120, 33, "8411", 600, 300, 1, 400, "8430")
        self.start()
        self.assertReadout(1050, 515, "120x33")
        self.assertReadout(600, 450, "1x400")
        self.assertReadout(1200, 900, "1280x1024")
        self.assertStillWell()

    def test_pointer_between_monitors(self):
        self.open_desktop()
        # Two monitors with a gap between them that no monitor covers.
        self.set_monitors(("LEFT", 800, 1080, 0, 0), ("RIGHT", 800, 1080, 1120, 0))
        self.desktop.scene(GREY, (900, 400, 100, 50, BLUE), (600, 800, 400, 20, GREEN))
        self.start()
        self.assertReadout(960, 420, "0x50")  # wholly in the gap
        self.assertReadout(960, 810, "200x20")  # reaching back onto the primary
        self.assertStillWell()

    def test_reads_beyond_the_screen_raise_no_x_error(self):
        self.open_desktop()
        self.desktop.scene(GREY)
        self.start()
        # A primary monitor larger than the screen itself: the counts run on
        # past the screen's last row and column.
        self.set_monitors(("BIG", 2400, 1200, 0, 0))
        self.assertReadout(1500, 800, "1920x1080")
        self.desktop.run("xrandr", "--delmonitor", "BIG")
        # One that hangs off the screen's bottom right corner, with the pointer
        # both on it and above and left of it.
        self.set_monitors(("CORNER", 1000, 600, 1400, 700))
        self.assertReadout(1700, 900, "520x380")
        self.assertReadout(500, 300, "1420x780")
        self.assertStillWell()


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


class Load(unittest.TestCase):
    MOVES = 100000

    def flood(self, program, env_extra):
        """Memory after 100, MOVES and twice MOVES movements; the final readout; the end."""
        desktop = Desktop()
        self.addCleanup(desktop.stop)
        desktop.scene(GREEN, BOX)
        tavelo = Tavelo(desktop, dict(desktop.env, **env_extra), program)
        self.addCleanup(tavelo.stop)
        poke(desktop, "motion", 100, 600, 690, 50, 2, 600, 700)
        self.assertEqual(tavelo.wait_readout("1920x1080"), "1920x1080")
        resident = [resident_kib(tavelo.proc.pid)]
        # Across the box's edges and the background, each flood ending where
        # the readout must differ from the last.
        for end, expected in [((1051, 516), "120x33"), ((700, 700), "1920x1080"), ((1051, 516), "120x33")]:
            started = time.time()
            sent = poke(desktop, "motion", self.MOVES, 900, 450, 300, 150, *end)
            self.assertEqual(tavelo.wait_readout(expected, timeout=90), expected)
            print("%s: %s, readout right %.1f s after the first"
                  % (program, sent, time.time() - started))
            resident.append(resident_kib(tavelo.proc.pid))
        tavelo.close()
        code = wait_exit(tavelo, 60)
        errors = tavelo.errors()
        print("%s: VmRSS after 100 movements %d KiB, then after each %d: %s KiB"
              % (program, resident[0], self.MOVES, ", ".join(str(r) for r in resident[1:])))
        self.assertEqual(code, 0, errors[-4000:])
        self.assertEqual(errors, "", errors[-4000:])
        return resident

    def test_hundred_thousand_movements_under_the_sanitizers(self):
        # A missing build is a failure, never a skip: the suite would pass
        # without having tried the program under the sanitizers at all.
        self.assertTrue(os.path.exists(TAVELO_ASAN),
                        "no sanitizer build at %s (cmake --preset x11-asan && "
                        "cmake --build build/x11-asan --target tavelo)" % TAVELO_ASAN)
        # Full stacks, so that the suppressions can name where fontconfig allocated.
        self.flood(TAVELO_ASAN, {
            "ASAN_OPTIONS": "detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=40",
            "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0"
                            % os.path.join(HERE, "lsan.supp"),
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"})
        # The memory figures of the plain build, without the sanitizers' own
        # (whose quarantine of freed memory grows on purpose): a leak of a
        # few bytes a movement grows it by as much in every flood, so the
        # second and the third must not both grow it by more than that. One
        # step alone is the allocator or Xlib settling on a larger buffer
        # (seen under load: 600 to 1400 KiB once, then nothing).
        resident = self.flood(os.path.abspath(TAVELO), {})
        leak = self.MOVES * 8 // 1024
        growth = [after - before for before, after in zip(resident[1:], resident[2:])]
        self.assertLessEqual(min(growth), leak,
                             "VmRSS grew in every flood of %d movements: %s KiB" % (self.MOVES, resident[1:]))


class StayOnTop(unittest.TestCase):
    def test_above_other_windows_except_while_about_is_open(self):
        desktop = Desktop()
        self.addCleanup(desktop.stop)
        desktop.scene(GREY, BOX)
        manager = WindowManager(desktop)
        self.addCleanup(manager.stop)
        tavelo = Tavelo(desktop)
        self.addCleanup(tavelo.stop)
        main = tavelo.window
        # The manager frames the window outside: the window itself (menu bar
        # and client area) is where its form puts it.
        self.assertTrue(wait_for(lambda: client_origin(desktop, main) == (MAIN_LEFT, MAIN_TOP)),
                        client_origin(desktop, main))
        cover = Cover(desktop)
        self.addCleanup(cover.stop)
        self.assertTrue(wait_for(lambda: above(desktop, main, cover.window)), stacking(desktop))
        cover.activate()
        time.sleep(0.5)
        self.assertTrue(above(desktop, main, cover.window), "covered: %s" % stacking(desktop))

        # The About window, shown modally, lets other windows cover the main one.
        x, y = client_origin(desktop, main)
        desktop.run("xdotool", "mousemove", str(x + 18), str(y + 8), "click", "1")
        about = tavelo.find_window("About")
        self.assertTrue(wait_for(lambda: "_NET_WM_STATE_ABOVE" not in wm_state(desktop, main)))
        cover.activate()
        self.assertTrue(wait_for(lambda: above(desktop, cover.window, main)),
                        "the main window stayed on top: %s" % stacking(desktop))

        # Once it is closed, the main window is on top again, and stays there.
        tavelo.close(about)
        self.assertTrue(wait_for(lambda: not tavelo.visible("About")))
        self.assertTrue(wait_for(lambda: above(desktop, main, cover.window)),
                        "not on top again: %s" % stacking(desktop))
        cover.activate()
        time.sleep(0.5)
        self.assertTrue(above(desktop, main, cover.window), "covered: %s" % stacking(desktop))
        self.assertIn("_NET_WM_STATE_ABOVE", wm_state(desktop, main))
        desktop.move(1050, 515)  # measuring all along, and readable again
        self.assertEqual(tavelo.wait_readout("120x33"), "120x33")

        tavelo.close()
        self.assertEqual(wait_exit(tavelo), 0, tavelo.errors())
        self.assertEqual(tavelo.errors(), "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
