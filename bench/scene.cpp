// The benchmark's scene on the root window, and the floor: the row and the
// column through a point read with one request each.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

#include "backends/x11/x11.h"

using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point From) {
  return std::chrono::duration<double>(Clock::now() - From).count();
}

void PaintScene() {
  Display* D = x11::Connect();
  int S = DefaultScreen(D);
  Window R = RootWindow(D, S);
  unsigned W = static_cast<unsigned>(DisplayWidth(D, S)),
           H = static_cast<unsigned>(DisplayHeight(D, S));
  Pixmap P = XCreatePixmap(D, R, W, H, static_cast<unsigned>(DefaultDepth(D, S)));
  GC Gc = XCreateGC(D, P, 0, nullptr);
  auto Fill = [&](unsigned long Rgb, int X, int Y, unsigned Wd, unsigned Ht) {
    XSetForeground(D, Gc,
                   x11::PixelOf(static_cast<std::uint32_t>(((Rgb >> 16) & 0xFF) | (Rgb & 0xFF00) |
                                                           ((Rgb & 0xFF) << 16))));
    XFillRectangle(D, P, Gc, X, Y, Wd, Ht);
  };
  Fill(0x11AA44, 0, 0, W, H);
  Fill(0x3366CC, 800, 500, 120, 33);
  Fill(0xCC2200, 1500, 300, 1, 400);
  XSetWindowBackgroundPixmap(D, R, P);
  XClearWindow(D, R);
  XFreeGC(D, Gc);
  XFreePixmap(D, P);
  XSync(D, False);
}

// One request for the row and one for the column through the point.
double FloorSeconds(TPoint P) {
  Display* D = x11::Connect();
  int S = DefaultScreen(D);
  Window R = RootWindow(D, S);
  unsigned W = static_cast<unsigned>(DisplayWidth(D, S)),
           H = static_cast<unsigned>(DisplayHeight(D, S));
  int Runs = 0;
  auto Start = Clock::now();
  while (Runs < 20 || Seconds(Start) < 0.5) {
    XImage* Row = XGetImage(D, R, 0, P.Y, W, 1, AllPlanes, ZPixmap);
    XImage* Column = XGetImage(D, R, P.X, 0, 1, H, AllPlanes, ZPixmap);
    XDestroyImage(Row);
    XDestroyImage(Column);
    ++Runs;
  }
  return Seconds(Start) / Runs;
}
