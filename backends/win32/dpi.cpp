#include "backends/win32/dpi.h"

namespace win32 {
namespace {

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <class F>
F User32Function(const char* Name) {
  // Cast through a generic function pointer: GetProcAddress's own type has no parameters.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), Name)));
}

const auto GetDpiForWindowIfAny = User32Function<TGetDpiForWindow>("GetDpiForWindow");
const auto AdjustWindowRectExForDpiIfAny =
    User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");

}  // namespace

// Fixed for the session (it changes only at the next log-on), so asked once.
UINT SystemDpi() {
  static const UINT Dpi = [] {
    HDC Screen = GetDC(nullptr);
    int Read = Screen != nullptr ? GetDeviceCaps(Screen, LOGPIXELSY) : 96;
    if (Screen != nullptr) ReleaseDC(nullptr, Screen);
    return Read > 0 ? static_cast<UINT>(Read) : 96u;
  }();
  return Dpi;
}

UINT WindowDpi(HWND Handle) {
  UINT Dpi = GetDpiForWindowIfAny != nullptr ? GetDpiForWindowIfAny(Handle) : 0;
  return Dpi != 0 ? Dpi : SystemDpi();
}

void AdjustWindowRectForDpi(RECT& Rect, DWORD Style, bool Menu, DWORD ExStyle, UINT Dpi) {
  if (AdjustWindowRectExForDpiIfAny != nullptr &&
      AdjustWindowRectExForDpiIfAny(&Rect, Style, Menu, ExStyle, Dpi))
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

}  // namespace win32
