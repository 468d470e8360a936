// The screen as the Windows API offers it: the screen's device context and
// its pixels, the primary monitor's size, the pointer, the screen's DPI.
// Pixels and size come from the screen source chosen at start-up.
#include <X11/Xresource.h>

#include <cstdlib>

#include "backends/x11/x11.h"

using namespace x11;

// Any non-null value serves as the screen's device context: there is one.
static HDC const ScreenDC = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x5C4EE4));

HDC WINAPI GetDC(HWND hWnd) {
  if (hWnd != nullptr) return nullptr;  // only the whole screen's context is offered
  return ScreenDC;
}

int WINAPI ReleaseDC(HWND, HDC hDC) { return hDC == ScreenDC ? 1 : 0; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  if (hdc != ScreenDC) return CLR_INVALID;
  return X11.Source->ReadPixel(x, y);
}

int WINAPI GetSystemMetrics(int nIndex) {
  int Width, Height;
  X11.Source->ScreenSize(Width, Height);
  switch (nIndex) {
    case SM_CXSCREEN:
      return Width;
    case SM_CYSCREEN:
      return Height;
    default:
      return 0;
  }
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  int PointerX, PointerY;
  if (!X11.Source->CursorPos(PointerX, PointerY)) return 0;
  lpPoint->x = PointerX;
  lpPoint->y = PointerY;
  return 1;
}

int backend::ScreenPixelsPerInch() { return X11.PixelsPerInch; }

// Xft.dpi from the server's resources, as other X programs size their text.
int x11::ReadPixelsPerInch() {
  int Dpi = 96;
  XrmInitialize();
  if (char* Resources = XResourceManagerString(X11.Dpy)) {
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
