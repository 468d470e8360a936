"""What the X11 tests, the robust suite, the benchmark's scripts and the
demo share: an Xvfb of their own, scenes painted on it, the pointer moved,
the real program started on it, and its windows read back from screenshots
through tesseract, as a person would read them.

TAVELO and XSCENE name the program and the scene helper (build/x11 by default).
"""
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

TAVELO = os.environ.get("TAVELO", "build/x11/tavelo")
XSCENE = os.environ.get("XSCENE", "build/x11/tests/x11/xscene")
WITH_XVFB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "with-xvfb")

GREY, BLUE, RED, GREEN = "808080", "3366cc", "cc2200", "11aa44"
# Where the main window sits (its form definition): scenes keep clear of it.
MAIN_LEFT, MAIN_TOP, MAIN_WIDTH, MAIN_HEIGHT = 252, 119, 216, 85


class Desktop:
    """An Xvfb of our own on a free display (the shared launcher, with-xvfb),
    stopped by its process id."""

    def __init__(self, size="1920x1080x24", extra=()):
        args = [WITH_XVFB, "--size", size]
        for arg in extra:
            args += ["--xvfb", arg]
        self.launcher = subprocess.Popen(args + ["--serve", "-"], stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True)
        number, pid = self.launcher.stdout.readline(), self.launcher.stdout.readline()
        if not pid:
            raise RuntimeError("Xvfb did not start")
        self.server_pid = int(pid)
        self.env = dict(os.environ, DISPLAY=":" + number.strip())
        # Run from a Wayland desktop's terminal, the program would take the
        # screen cast instead of this server.
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, text=True,
                              timeout=60)

    def scene(self, background, *rects):
        """rects: (x, y, width, height, colour)"""
        args = [XSCENE, "root", background]
        for r in rects:
            args += [str(v) for v in r]
        self.run(*args)

    def move(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    def clients(self):
        return int(self.run(XSCENE, "clients").stdout)

    def alerts(self):
        """The program's message windows on screen (what a user must act on)."""
        r = self.run("xdotool", "search", "--onlyvisible", "--classname", "^tavelo-alert$", check=False)
        return [int(w) for w in r.stdout.split()]

    def signal_server(self, number):
        """Sends the X server a signal, as a user or the system might."""
        os.kill(self.server_pid, number)

    def stop(self):
        if self.launcher.poll() is None:
            self.launcher.terminate()
        self.launcher.wait(timeout=10)
        self.launcher.stdout.close()


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        m = re.compile(rb"\s*(#[^\n]*\n\s*)*(\S+)").match(data, pos)
        fields.append(m.group(2))
        pos = m.end()
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + w * h * 3]
    return w, h, pixels


def write_ocr_image(path, w, h, pixels, top):
    """The rows from `top` down, doubled in size, on a white border: the
    shape tesseract reads best."""
    scale, border = 2, 24
    out_w = w * scale + 2 * border
    white_row = b"\xff\xff\xff" * out_w
    rows = [white_row] * border
    for y in range(top, h):
        row = pixels[y * w * 3:(y + 1) * w * 3]
        wide = b"".join(row[x * 3:x * 3 + 3] * scale for x in range(w))
        line = b"\xff\xff\xff" * border + wide + b"\xff\xff\xff" * border
        rows += [line] * scale
    rows += [white_row] * border
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (out_w, len(rows)))
        f.write(b"".join(rows))


class Tavelo:
    """The program under test (TAVELO, or another build of it), started on a desktop."""

    def __init__(self, desktop, env=None, program=None, terminal=False):
        """terminal: stderr on a terminal (a pseudo-terminal) instead of a file."""
        self.desktop = desktop
        self.tmp = tempfile.mkdtemp(prefix="tavelo-e2e-")
        self.stderr = open(os.path.join(self.tmp, "stderr"), "w+")
        self.terminal = None
        target = self.stderr
        if terminal:
            self.terminal, target = os.openpty()
        self.proc = subprocess.Popen([program or TAVELO], env=env or desktop.env, stderr=target)
        # The readout as last read (None before any): wait_readout takes only
        # a new value as a new measurement.
        self.shown = None
        if terminal:
            os.close(target)
        self.window = self.find_window("Tavelo")

    def find_window(self, name, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = self.desktop.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                                 "--name", "^%s$" % name, check=False)
            if r.stdout.split():
                return int(r.stdout.split()[0])
            if self.proc.poll() is not None:
                raise AssertionError("tavelo ended with %s: %s" % (self.proc.returncode, self.errors()))
            time.sleep(0.1)
        raise AssertionError("no visible window %r" % name)

    def visible(self, name):
        r = self.desktop.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                             "--name", "^%s$" % name, check=False)
        return bool(r.stdout.split())

    def screenshot(self, window):
        path = os.path.join(self.tmp, "shot.ppm")
        self.desktop.run("import", "-window", str(window), "-depth", "8", path)
        return read_ppm(path)

    def tesseract(self, w, h, pixels, psm):
        path = os.path.join(self.tmp, "ocr.ppm")
        write_ocr_image(path, w, h, pixels, 0)
        r = subprocess.run(["tesseract", path, "-", "--psm", str(psm)], capture_output=True,
                           text=True, timeout=60)
        return r.stdout.strip()

    def ocr_rows(self, window, top, bottom, psm=7):
        """The text in one band of rows of a window."""
        w, h, pixels = self.screenshot(window)
        bottom = min(bottom, h)
        return self.tesseract(w, bottom - top, pixels[top * w * 3:bottom * w * 3], psm)

    def ocr(self, window, psm, skip_menu):
        w, h, pixels = self.screenshot(window)
        top = 0
        if skip_menu:  # the client area starts at the first row as white as the form
            while top < h and pixels[top * w * 3:top * w * 3 + 3] != b"\xff\xff\xff":
                top += 1
        return self.tesseract(w, h - top, pixels[top * w * 3:], psm)

    def readout(self):
        """The readout's text. Its one letter is always x; tesseract takes it
        for a capital now and then (on 16-bit screens, in 77x44)."""
        self.shown = self.ocr(self.window, 7, True).replace(" ", "").replace("X", "x")
        return self.shown

    def readout_by_glyph(self, count):
        """The readout read one character cell at a time (the face is
        monospaced): tesseract takes a row of question marks for twos, but
        reads each alone."""
        w, h, pixels = self.screenshot(self.window)
        top = 0
        while top < h and pixels[top * w * 3:top * w * 3 + 3] != b"\xff\xff\xff":
            top += 1
        dark = [(x, y) for y in range(top, h) for x in range(w)
                if sum(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) < 384]
        if not dark:
            return ""
        left, right = min(x for x, _ in dark), max(x for x, _ in dark) + 1
        upper, lower = min(y for _, y in dark), max(y for _, y in dark) + 1
        text = ""
        for i in range(count):
            x0 = left + (right - left) * i // count
            x1 = left + (right - left) * (i + 1) // count
            cell = b"".join(pixels[(y * w + x0) * 3:(y * w + x1) * 3] for y in range(upper, lower))
            text += self.tesseract(x1 - x0, lower - upper, cell, 10)
        return text

    def require_new(self, expected):
        """Only a new measurement may pass: expected must differ from the
        readout as last read."""
        if expected == self.shown:
            raise AssertionError("the readout already shows %s: measure a point of another value "
                                 "first, so that only a new measurement can pass" % expected)

    def wait_readout(self, expected, timeout=20):
        """The readout once it shows `expected`, or the last one read.

        Only a new measurement may pass: `expected` must differ from the
        readout as last read, or a value left from the point before would
        pass without any measurement of this one. Between two points of the
        same value, a test measures one of another value."""
        self.require_new(expected)
        deadline, seen = time.time() + timeout, None
        while time.time() < deadline:
            seen = self.readout()
            if seen == expected:
                break
            time.sleep(0.2)
        return seen

    def click_menu_about(self):
        self.desktop.run("xdotool", "mousemove", str(MAIN_LEFT + 18), str(MAIN_TOP + 8), "click", "1")

    def open_about(self):
        """The About window, opened from the menu and moved out of the
        readout's way (there is no window manager to do it) to 700,200."""
        self.click_menu_about()
        about = self.find_window("About")
        self.desktop.run("xdotool", "windowmove", str(about), "700", "200")
        time.sleep(0.3)
        return about

    def click_link(self):
        """A click on the About window's link label (at 82,103 in its client
        area), the window where open_about put it."""
        self.desktop.run("xdotool", "mousemove", "790", "313", "click", "1")

    def errors(self):
        if self.terminal is not None:
            text = b""
            while select.select([self.terminal], [], [], 0)[0]:
                try:
                    chunk = os.read(self.terminal, 4096)
                except OSError:  # the program's end closed the terminal's far side
                    break
                if not chunk:
                    break
                text += chunk
            return text.decode().replace("\r\n", "\n")
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read()

    def close(self, window=None):
        self.desktop.run(XSCENE, "close", str(window or self.window))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr.close()
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None
        shutil.rmtree(self.tmp, ignore_errors=True)


def wait_for(condition, timeout=10, step=0.1):
    """The condition's last value, once true or when time is up."""
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() >= deadline:
            return value
        time.sleep(step)
