"""Samples, every few milliseconds until killed, an X window's position and
the pointer's: lines of "MS WINDOW_X POINTER_X" (ms since the start).
    follow.py WINDOW_ID"""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("follow.py: no display")
root = x11.XDefaultRootWindow(display)
window = ctypes.c_ulong(int(sys.argv[1], 0))
u = ctypes.c_ulong()
i = ctypes.c_int()
wx, wy, px, py = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
start = time.monotonic()
while True:
    # Without a window manager the window's parent is the root: its x is the screen's.
    x11.XGetGeometry(ctypes.c_void_p(display), window, ctypes.byref(u), ctypes.byref(wx),
                     ctypes.byref(wy), ctypes.byref(ctypes.c_uint()), ctypes.byref(ctypes.c_uint()),
                     ctypes.byref(ctypes.c_uint()), ctypes.byref(ctypes.c_uint()))
    x11.XQueryPointer(ctypes.c_void_p(display), ctypes.c_ulong(root), ctypes.byref(u), ctypes.byref(u),
                      ctypes.byref(px), ctypes.byref(py), ctypes.byref(i), ctypes.byref(i),
                      ctypes.byref(ctypes.c_uint()))
    print(f"{int((time.monotonic() - start) * 1000)} {wx.value} {px.value}", flush=True)
    time.sleep(0.005)
