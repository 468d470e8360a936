// The primary monitor, whose top-left corner is the origin of screen
// coordinates as on Windows (X root coordinates are screen coordinates plus
// that corner), and the changes of the monitor layout.
#include <X11/extensions/Xrandr.h>

#include "backends/x11/x11.h"

namespace x11 {

// The primary monitor as XRandR reports it; the first monitor if none is
// flagged; the whole root window without monitors.
static void ReadMonitors() {
  TMonitor& P = X.Primary;
  P.X = P.Y = 0;
  P.W = DisplayWidth(X.Dpy, X.Scr);
  P.H = DisplayHeight(X.Dpy, X.Scr);
  if (X.RREventBase >= 0) {
    int Count = 0;
    XRRMonitorInfo* Monitors = XRRGetMonitors(X.Dpy, X.Root, True, &Count);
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
  XSelectInput(X.Dpy, X.Root, StructureNotifyMask);
  int ErrorBase, Major = 0, Minor = 0;
  if (XRRQueryExtension(X.Dpy, &X.RREventBase, &ErrorBase) &&
      XRRQueryVersion(X.Dpy, &Major, &Minor) && (Major > 1 || Minor >= 5)) {
    XRRSelectInput(X.Dpy, X.Root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    vcl::Warn(
        "the X server has no XRandR 1.5 monitors; the whole screen counts as the primary display");
    X.RREventBase = -1;
  }
}

// A monitor layout change: forget what we knew; the next question re-reads it.
bool HandleScreenXEvent(XEvent& E) {
  bool RootConfigured = E.type == ConfigureNotify && E.xconfigure.window == X.Root;
  bool RandR = X.RREventBase >= 0 && (E.type == X.RREventBase + RRScreenChangeNotify ||
                                      E.type == X.RREventBase + RRNotify);
  if (!RootConfigured && !RandR) return false;
  XRRUpdateConfiguration(&E);
  X.Primary.Known = false;
  if (X.Source && X.Source->OutputsChanged) X.Source->OutputsChanged();
  return true;
}

// Takes layout changes that have already arrived, ahead of other events, so
// that a measurement never uses a layout the server has already replaced.
void CheckScreenChanges() {
  XEvent E;
  XEventsQueued(X.Dpy, QueuedAfterReading);
  while (
      XCheckTypedWindowEvent(X.Dpy, X.Root, ConfigureNotify, &E) ||
      (X.RREventBase >= 0 && (XCheckTypedEvent(X.Dpy, X.RREventBase + RRScreenChangeNotify, &E) ||
                              XCheckTypedEvent(X.Dpy, X.RREventBase + RRNotify, &E))))
    HandleScreenXEvent(E);
}

const TMonitor& PrimaryMonitor() {
  if (!X.Primary.Known) ReadMonitors();
  return X.Primary;
}

}  // namespace x11
