// The density a window is laid out for on each kind of system, with the
// system's later functions replaced by stand-ins (dpi.cpp looks them up at
// run time): Windows 10 1607 and later ask the window, Windows 8.1 to 10
// 1511 its monitor, Windows 7 the system; and the non-client area is scaled
// only where the system has the call for it. Prints one line per case and
// exits 1 on the first wrong answer.
#include <windows.h>

#include <cstdio>

#include "backends/win32/dpi.h"
#include "backends/win32/win32.h"

namespace {

HMONITOR GAskedMonitor = nullptr;
HWND GScaled = nullptr;

UINT WINAPI WindowSays144(HWND) { return 144; }
UINT WINAPI WindowSaysNothing(HWND) { return 0; }
HRESULT WINAPI MonitorSays120(HMONITOR Monitor, int Type, UINT* X, UINT* Y) {
  GAskedMonitor = Monitor;
  if (Type != 0) return E_INVALIDARG;  // the effective density is the one that lays windows out
  *X = *Y = 120;
  return S_OK;
}
HRESULT WINAPI MonitorFails(HMONITOR, int, UINT*, UINT*) { return E_FAIL; }
BOOL WINAPI RecordScaling(HWND Window) {
  GScaled = Window;
  return TRUE;
}

int GFailures = 0;

void Expect(const char* Case, UINT Got, UINT Want) {
  std::printf("%s: %u%s\n", Case, Got, Got == Want ? "" : " (WRONG)");
  if (Got != Want) ++GFailures;
}

}  // namespace

int main() {
  HWND Window = CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (Window == nullptr) return 2;
  win32::LookUpDpiFunctions();  // the real ones first, then the stand-ins over them
  win32::TDpiApi& Api = win32::Platform.Dpi;
  UINT System = win32::SystemDpi();

  Api = {};
  Api.GetDpiForWindow = WindowSays144;
  Api.GetDpiForMonitor = MonitorSays120;
  Expect("Windows 10 1607: the window's own density", win32::WindowDpi(Window), 144);

  Api.GetDpiForWindow = WindowSaysNothing;
  Expect("a window without a density of its own: its monitor's", win32::WindowDpi(Window), 120);

  Api.GetDpiForWindow = nullptr;
  GAskedMonitor = nullptr;
  Expect("Windows 8.1: the density of the window's monitor", win32::WindowDpi(Window), 120);
  Expect("  asked of the monitor the window is on",
         GAskedMonitor == MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST) ? 1u : 0u, 1u);

  Api.GetDpiForMonitor = MonitorFails;
  Expect("a monitor that gives none: the system's", win32::WindowDpi(Window), System);

  Api.GetDpiForMonitor = nullptr;
  Expect("Windows 7: the system's density", win32::WindowDpi(Window), System);

  win32::EnableNonClientScaling(Window);  // no function: nothing to call, no crash
  Api.EnableNonClientDpiScaling = RecordScaling;
  win32::EnableNonClientScaling(Window);
  Expect("Windows 10 1607: the frame scaled by the system", GScaled == Window ? 1u : 0u, 1u);

  DestroyWindow(Window);
  return GFailures == 0 ? 0 : 1;
}
