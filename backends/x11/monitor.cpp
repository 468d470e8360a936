// The primary monitor, whose top-left corner is the origin of screen
// coordinates as on Windows (X root coordinates are screen coordinates plus
// that corner), and the changes of the monitor layout.
#include <X11/extensions/Xrandr.h>

#include "backends/x11/x11.h"

namespace x11 {

// The primary monitor as XRandR reports it; the first monitor if none is
// flagged; the whole root window without monitors.
static void ReadMonitors() {
  TMonitor& P = X11.Primary;
  P.X = P.Y = 0;
  P.W = DisplayWidth(X11.Dpy, X11.Scr);
  P.H = DisplayHeight(X11.Dpy, X11.Scr);
  if (X11.RREventBase >= 0) {
    int Count = 0;
    XRRMonitorInfo* Monitors = XRRGetMonitors(X11.Dpy, X11.Root, True, &Count);
    if (Monitors && Count > 0) {
      int Pick = 0;
      for (int I = 0; I < Count; ++I)
        if (Monitors[I].primary) {
          Pick = I;
          break;
        }
      P.X = Monitors[Pick].x;
      P.Y = Monitors[Pick].y;
      P.W = Monitors[Pick].width;
      P.H = Monitors[Pick].height;
    }
    if (Monitors) XRRFreeMonitors(Monitors);
  }
  P.Known = true;
}

// XRandR reports new outputs and modes; a change of the monitor list alone
// (xrandr --setmonitor) shows only as a ConfigureNotify of the root window.
void WatchScreenChanges() {
  XSelectInput(X11.Dpy, X11.Root, StructureNotifyMask);
  int ErrorBase, Major = 0, Minor = 0;
  if (XRRQueryExtension(X11.Dpy, &X11.RREventBase, &ErrorBase) &&
      XRRQueryVersion(X11.Dpy, &Major, &Minor) && (Major > 1 || Minor >= 5)) {
    XRRSelectInput(X11.Dpy, X11.Root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    vcl::Warn(
        "the X server has no XRandR 1.5 monitors; the whole screen counts as the primary display");
    X11.RREventBase = -1;
  }
}

// A monitor layout change: forget what we knew; the next question re-reads it.
bool HandleScreenXEvent(XEvent& E) {
  bool RootConfigured = E.type == ConfigureNotify && E.xconfigure.window == X11.Root;
  bool RandR = X11.RREventBase >= 0 && (E.type == X11.RREventBase + RRScreenChangeNotify ||
                                      E.type == X11.RREventBase + RRNotify);
  if (!RootConfigured && !RandR) return false;
  XRRUpdateConfiguration(&E);
  X11.Primary.Known = false;
  if (X11.Source && X11.Source->OutputsChanged) X11.Source->OutputsChanged();
  return true;
}

// Takes layout changes that have already arrived, ahead of other events, so
// that a measurement never uses a layout the server has already replaced.
void CheckScreenChanges() {
  XEvent E;
  XEventsQueued(X11.Dpy, QueuedAfterReading);
  while (
      XCheckTypedWindowEvent(X11.Dpy, X11.Root, ConfigureNotify, &E) ||
      (X11.RREventBase >= 0 && (XCheckTypedEvent(X11.Dpy, X11.RREventBase + RRScreenChangeNotify, &E) ||
                              XCheckTypedEvent(X11.Dpy, X11.RREventBase + RRNotify, &E))))
    HandleScreenXEvent(E);
}

const TMonitor& PrimaryMonitor() {
  if (!X11.Primary.Known) ReadMonitors();
  return X11.Primary;
}

}  // namespace x11
