// The screen: its pixel density, and the program's reads of its pixels.
#include <windows.h>

#include "backends/win32/dpi.h"
#include "backends/win32/seams.h"
#include "backends/win32/win32.h"

namespace backend {

// With per-monitor awareness declared in the manifest this is the system's
// density (the primary display's at log-on), and the system does not scale
// our pixels; a window on another display learns its own from WM_DPICHANGED.
int ScreenPixelsPerInch() { return static_cast<int>(win32::SystemDpi()); }

}  // namespace backend

namespace win32 {

HDC WINAPI GetDC(HWND hWnd) {
  HDC DC = ::GetDC(hWnd);
  if (hWnd == nullptr && DC != nullptr && DC != Platform.ScreenReads.ScreenDC) {
    Platform.ScreenReads.ScreenDC = DC;
    Platform.ScreenReads.Access = std::make_unique<TScreenDC>(DC);
    Platform.ScreenReads.Access->RefuseTransfers = seams::RefuseScreenCopies();
  }
  return DC;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  TScreenReads& S = Platform.ScreenReads;
  if (hdc == nullptr || hdc != S.ScreenDC || S.Access == nullptr) return ::GetPixel(hdc, x, y);
  if (!S.Reader.Measuring()) return S.Reader.Read(*S.Access, x, y);
  LARGE_INTEGER Before, After;
  QueryPerformanceCounter(&Before);
  COLORREF Colour = S.Reader.Read(*S.Access, x, y);
  QueryPerformanceCounter(&After);
  S.ReadingTicks += After.QuadPart - Before.QuadPart;
  return Colour;
}

TMeasurement::TMeasurement() {
  QueryPerformanceCounter(&Start);
  Platform.ScreenReads.Reader.BeginMeasurement();
  Platform.ScreenReads.ReadingTicks = 0;
}

TMeasurement::~TMeasurement() {
  TScreenReads& S = Platform.ScreenReads;
  const TMeasurementCost Cost = S.Reader.Cost();
  S.Reader.EndMeasurement();
  LARGE_INTEGER End, Frequency;
  QueryPerformanceCounter(&End);
  QueryPerformanceFrequency(&Frequency);
  auto Ms = [&](LONGLONG Ticks) { return 1000.0 * static_cast<double>(Ticks) / static_cast<double>(Frequency.QuadPart); };
  seams::Measured(Cost.Transfers, Cost.PixelReads, Ms(S.ReadingTicks), Ms(End.QuadPart - Start.QuadPart));
  if (S.Reader.TakeFirstFallBack())
    vcl::Warn("a copy of the screen failed (%s); a measurement whose copy fails reads the screen one "
              "pixel at a time, slowly",
              S.Access != nullptr ? S.Access->LastFailure().c_str() : "no screen DC");
}

}  // namespace win32
