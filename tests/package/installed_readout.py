#!/usr/bin/env python3
"""The program as installed, found on PATH, on an Xvfb of its own: the
pointer over a flat box of known size, the readout read back from the
screen. Uses the tests' shared helpers (tests/lib); XSCENE names the scene painter."""
import shutil
import sys

program = shutil.which("tavelo")
if not program:
    sys.exit("installed_readout: no tavelo on PATH")
from tavelotest import BLUE, GREY, Desktop, Tavelo  # noqa: E402  (tests/lib, on PYTHONPATH)

desktop = Desktop()
tavelo = None
try:
    desktop.scene(GREY, (1000, 500, 120, 33, BLUE))
    tavelo = Tavelo(desktop, program=program)
    desktop.move(1050, 515)
    seen = tavelo.wait_readout("120x33")
    if seen != "120x33":
        sys.exit("installed_readout: %s over a 120x33 box reads %r" % (program, seen))
    print("installed_readout: %s reads 120x33 over a 120x33 box" % program)
finally:
    if tavelo:
        tavelo.stop()
    desktop.stop()
