// The floor: the row and the column through a point read with one request
// each, on the back end's own connection.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

#include "backends/x11/x11.h"

using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point From) {
  return std::chrono::duration<double>(Clock::now() - From).count();
}

double FloorSeconds(TPoint P) {
  Display* D = x11::X11.Dpy;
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
