// The system's own GetDC here (::GetDC): a DC for a look at the density,
// released at once, is none of the program's screen reads.
#include "backends/win32/dpi.h"

#include "backends/win32/win32.h"

namespace win32 {
namespace {

constexpr int MDT_EFFECTIVE_DPI = 0;  // MONITOR_DPI_TYPE

}  // namespace

void LookUpDpiFunctions() {
  HDC Screen = ::GetDC(nullptr);
  int Read = Screen != nullptr ? GetDeviceCaps(Screen, LOGPIXELSY) : 96;
  if (Screen != nullptr) ReleaseDC(nullptr, Screen);
  Platform.SystemDpi = Read > 0 ? static_cast<UINT>(Read) : 96u;
  LookUp(Platform.Dpi.GetDpiForWindow, "user32.dll", "GetDpiForWindow");
  LookUp(Platform.Dpi.AdjustWindowRectExForDpi, "user32.dll", "AdjustWindowRectExForDpi");
  LookUp(Platform.Dpi.EnableNonClientDpiScaling, "user32.dll", "EnableNonClientDpiScaling");
  // https://learn.microsoft.com/windows/win32/api/shellscalingapi/nf-shellscalingapi-getdpiformonitor
  LookUp(Platform.Dpi.GetDpiForMonitor, "shcore.dll", "GetDpiForMonitor");
}

UINT SystemDpi() { return Platform.SystemDpi; }

UINT WindowDpi(HWND Handle) {
  if (Platform.Dpi.GetDpiForWindow != nullptr) {
    UINT Dpi = Platform.Dpi.GetDpiForWindow(Handle);
    if (Dpi != 0) return Dpi;
  }
  if (Platform.Dpi.GetDpiForMonitor != nullptr) {
    UINT X = 0, Y = 0;
    HMONITOR Monitor = MonitorFromWindow(Handle, MONITOR_DEFAULTTONEAREST);
    if (Monitor != nullptr && SUCCEEDED(Platform.Dpi.GetDpiForMonitor(Monitor, MDT_EFFECTIVE_DPI, &X, &Y)) && Y != 0)
      return Y;
  }
  return SystemDpi();
}

void AdjustWindowRectForDpi(RECT& Rect, DWORD Style, bool Menu, DWORD ExStyle, UINT Dpi) {
  if (Platform.Dpi.AdjustWindowRectExForDpi != nullptr &&
      Platform.Dpi.AdjustWindowRectExForDpi(&Rect, Style, Menu, ExStyle, Dpi))
    return;
  // Without the system's help: its metrics at the system density, scaled.
  RECT Client = Rect;
  AdjustWindowRectEx(&Rect, Style, Menu, ExStyle);
  UINT System = SystemDpi();
  if (Dpi == System) return;
  Rect.left = Client.left - MulDiv(Client.left - Rect.left, Dpi, System);
  Rect.top = Client.top - MulDiv(Client.top - Rect.top, Dpi, System);
  Rect.right = Client.right + MulDiv(Rect.right - Client.right, Dpi, System);
  Rect.bottom = Client.bottom + MulDiv(Rect.bottom - Client.bottom, Dpi, System);
}

void EnableNonClientScaling(HWND Handle) {
  // Under per-monitor v2 (Windows 10 1703 and later) the system does this
  // itself, and the call does no harm there.
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-enablenonclientdpiscaling
  if (Platform.Dpi.EnableNonClientDpiScaling != nullptr) Platform.Dpi.EnableNonClientDpiScaling(Handle);
}

}  // namespace win32
