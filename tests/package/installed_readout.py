#!/usr/bin/env python3
"""The program as installed, found on PATH, on an Xvfb of its own: the
pointer over a flat box of known size, the readout read back from the
screen. Uses the end-to-end helpers; XSCENE names the scene painter."""
import os
import shutil
import sys

program = shutil.which("tavelo")
if not program:
    sys.exit("installed_readout: no tavelo on PATH")
os.environ["TAVELO"] = program
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from e2e_test import BLUE, GREY, Desktop, Tavelo  # noqa: E402

desktop = Desktop()
tavelo = None
try:
    desktop.scene(GREY, (1000, 500, 120, 33, BLUE))
    tavelo = Tavelo(desktop)
    desktop.move(1050, 515)
    seen = tavelo.wait_readout("120x33")
    if seen != "120x33":
        sys.exit("installed_readout: %s over a 120x33 box reads %r" % (program, seen))
    print("installed_readout: %s reads 120x33 over a 120x33 box" % program)
finally:
    if tavelo:
        tavelo.stop()
    desktop.stop()
