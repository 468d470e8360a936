// Screen coordinates, the primary monitor, the pointer and the screen's
// device context.
//
// Screen coordinates have their origin at the primary monitor's top-left
// corner, as on Windows; X root coordinates are those plus the origin.
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <cstring>

#include "backends/x11/wayland/source.h"
#include "backends/x11/x11.h"
#include "winapi/winapi.h"

namespace x11 {

COLORREF ReadRootPixel(int RootX, int RootY);

static int RREventBase = -1;
static bool MonitorsKnown = false;
static int PrimaryX = 0, PrimaryY = 0, PrimaryW = 0, PrimaryH = 0;

// The primary monitor as XRandR reports it; the first monitor if none is
// flagged; the whole root window without monitors.
static void ReadMonitors() {
  PrimaryX = PrimaryY = 0;
  PrimaryW = DisplayWidth(Dpy, Scr);
  PrimaryH = DisplayHeight(Dpy, Scr);
  if (RREventBase >= 0) {
    int Count = 0;
    XRRMonitorInfo* Monitors = XRRGetMonitors(Dpy, Root, True, &Count);
    if (Monitors && Count > 0) {
      int Pick = 0;
      for (int I = 0; I < Count; ++I)
        if (Monitors[I].primary) {
          Pick = I;
          break;
        }
      PrimaryX = Monitors[Pick].x;
      PrimaryY = Monitors[Pick].y;
      PrimaryW = Monitors[Pick].width;
      PrimaryH = Monitors[Pick].height;
    }
    if (Monitors) XRRFreeMonitors(Monitors);
  }
  MonitorsKnown = true;
}

// XRandR reports new outputs and modes; a change of the monitor list alone
// (xrandr --setmonitor) shows only as a ConfigureNotify of the root window.
void WatchScreenChanges() {
  XSelectInput(Dpy, Root, StructureNotifyMask);
  int ErrorBase, Major = 0, Minor = 0;
  if (XRRQueryExtension(Dpy, &RREventBase, &ErrorBase) && XRRQueryVersion(Dpy, &Major, &Minor) &&
      (Major > 1 || Minor >= 5)) {
    XRRSelectInput(Dpy, Root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    warn("the X server has no XRandR 1.5 monitors; the whole screen counts as the primary display");
    RREventBase = -1;
  }
}

// A monitor layout change: forget what we knew; the next question re-reads it.
bool HandleScreenXEvent(XEvent& E) {
  bool RootConfigured = E.type == ConfigureNotify && E.xconfigure.window == Root;
  bool RandR = RREventBase >= 0 &&
               (E.type == RREventBase + RRScreenChangeNotify || E.type == RREventBase + RRNotify);
  if (!RootConfigured && !RandR) return false;
  XRRUpdateConfiguration(&E);
  MonitorsKnown = false;
  return true;
}

// Takes layout changes that have already arrived, ahead of other events, so
// that a measurement never uses a layout the server has already replaced.
void CheckScreenChanges() {
  XEvent E;
  XEventsQueued(Dpy, QueuedAfterReading);
  while (XCheckTypedWindowEvent(Dpy, Root, ConfigureNotify, &E) ||
         (RREventBase >= 0 && (XCheckTypedEvent(Dpy, RREventBase + RRScreenChangeNotify, &E) ||
                               XCheckTypedEvent(Dpy, RREventBase + RRNotify, &E))))
    HandleScreenXEvent(E);
}

static void Known() {
  Connect();
  if (!MonitorsKnown) ReadMonitors();
}

int OriginX() { return Known(), PrimaryX; }
int OriginY() { return Known(), PrimaryY; }

}  // namespace x11

using namespace x11;

// Any non-null value serves as the screen's device context: there is one.
static HDC const ScreenDC = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x5C4EE4));

HDC WINAPI GetDC(HWND hWnd) {
  if (hWnd != nullptr) return nullptr;  // only the whole screen's context is offered
  Connect();
  return ScreenDC;
}

int WINAPI ReleaseDC(HWND, HDC hDC) { return hDC == ScreenDC ? 1 : 0; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  if (hdc != ScreenDC) return CLR_INVALID;
  if (wayland::Active()) return wayland::ReadPixel(x, y);  // X sees no other program's pixels there
  Known();
  // Checked here, before any request: a read outside the root window would be
  // an X error.
  long RootX = static_cast<long>(x) + PrimaryX, RootY = static_cast<long>(y) + PrimaryY;
  if (RootX < 0 || RootY < 0 || RootX >= DisplayWidth(Dpy, Scr) || RootY >= DisplayHeight(Dpy, Scr))
    return CLR_INVALID;
  return ReadRootPixel(static_cast<int>(RootX), static_cast<int>(RootY));
}

int WINAPI GetSystemMetrics(int nIndex) {
  Known();
  if (int W, H; wayland::Active() && wayland::PrimarySize(W, H) && (nIndex == SM_CXSCREEN || nIndex == SM_CYSCREEN))
    return nIndex == SM_CXSCREEN ? W : H;
  switch (nIndex) {
    case SM_CXSCREEN:
      return PrimaryW;
    case SM_CYSCREEN:
      return PrimaryH;
    default:
      return 0;
  }
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  Known();
  if (wayland::Active() && wayland::CursorPos(*lpPoint)) return 1;  // X sees it only over X windows
  Window RootRet, Child;
  int RootX = 0, RootY = 0, WinX, WinY;
  unsigned Mask;
  if (!XQueryPointer(Dpy, Root, &RootRet, &Child, &RootX, &RootY, &WinX, &WinY, &Mask))
    return 0;  // the pointer is on another screen
  lpPoint->x = RootX - PrimaryX;
  lpPoint->y = RootY - PrimaryY;
  return 1;
}

// Xft.dpi from the server's resources, as other X programs size their text.
int backend::ScreenPixelsPerInch() {
  static int Dpi = 0;
  if (Dpi) return Dpi;
  Dpi = 96;
  Connect();
  XrmInitialize();
  if (char* Resources = XResourceManagerString(Dpy)) {
    XrmDatabase Db = XrmGetStringDatabase(Resources);
    char* Type = nullptr;
    XrmValue Value;
    if (XrmGetResource(Db, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr) {
      int Read = static_cast<int>(std::strtod(Value.addr, nullptr) + 0.5);
      if (Read > 0) Dpi = Read;
    }
    XrmDestroyDatabase(Db);
  }
  return Dpi;
}
