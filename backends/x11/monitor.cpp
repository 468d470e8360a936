// The primary monitor, whose top-left corner is the origin of screen
// coordinates as on Windows (X root coordinates are screen coordinates plus
// that corner), and the changes of the monitor layout.
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <limits>

#include "backends/x11/x11.h"

namespace x11 {

// Every monitor XRandR 1.5 lists, in its order; none without XRandR 1.5
// (found at start-up). The one place the monitors are read from the server.
std::vector<TMonitor> ReadMonitors() {
  std::vector<TMonitor> All;
  if (X11.RREventBase < 0) return All;
  int Count = 0;
  XRRMonitorInfo* Monitors = XRRGetMonitors(X11.Dpy, X11.Root, True, &Count);
  for (int I = 0; Monitors && I < Count; ++I) {
    const XRRMonitorInfo& M = Monitors[I];
    TMonitor Each;
    char* Name = XGetAtomName(X11.Dpy, M.name);
    Each.Name = Name ? Name : "?";
    if (Name) XFree(Name);
    Each.Flagged = M.primary;
    Each.X = M.x;
    Each.Y = M.y;
    Each.W = M.width;
    Each.H = M.height;
    All.push_back(Each);
  }
  if (Monitors) XRRFreeMonitors(Monitors);
  return All;
}

// The one rule for the primary monitor: the monitor XRandR 1.5 flags as
// primary; the first it lists when none is flagged; the whole root window
// without XRandR 1.5 or without monitors.
TMonitor ReadPrimaryMonitor() {
  std::vector<TMonitor> All = ReadMonitors();
  for (const TMonitor& M : All)
    if (M.Flagged) return M;
  if (!All.empty()) return All.front();
  TMonitor Root;
  Root.W = DisplayWidth(X11.Dpy, X11.Scr);
  Root.H = DisplayHeight(X11.Dpy, X11.Scr);
  return Root;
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
  X11.PrimaryOutdated = true;
  if (X11.Source && X11.Source->OutputsChanged) X11.Source->OutputsChanged();
  return true;
}

// Takes layout changes that have already arrived, ahead of other events, so
// that a measurement never uses a layout the server has already replaced.
void CheckScreenChanges() {
  XEvent E;
  XEventsQueued(X11.Dpy, QueuedAfterReading);
  while (XCheckTypedWindowEvent(X11.Dpy, X11.Root, ConfigureNotify, &E) ||
         (X11.RREventBase >= 0 &&
          (XCheckTypedEvent(X11.Dpy, X11.RREventBase + RRScreenChangeNotify, &E) ||
           XCheckTypedEvent(X11.Dpy, X11.RREventBase + RRNotify, &E))))
    HandleScreenXEvent(E);
}

const TMonitor& PrimaryMonitor() {
  if (X11.PrimaryOutdated) X11.Primary = ReadPrimaryMonitor();
  X11.PrimaryOutdated = false;
  return X11.Primary;
}

// Far points saturate rather than wrap: they stay far outside the root.
static int Clamped(long long V) {
  return static_cast<int>(
      std::clamp<long long>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TPoint RootToScreen(int RootX, int RootY) {
  const TMonitor& P = PrimaryMonitor();
  return {Clamped(static_cast<long long>(RootX) - P.X),
          Clamped(static_cast<long long>(RootY) - P.Y)};
}

TPoint ScreenToRoot(int ScreenX, int ScreenY) {
  const TMonitor& P = PrimaryMonitor();
  return {Clamped(static_cast<long long>(ScreenX) + P.X),
          Clamped(static_cast<long long>(ScreenY) + P.Y)};
}

}  // namespace x11
