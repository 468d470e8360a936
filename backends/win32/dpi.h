// Per-monitor densities, where the system has them. The functions of later
// systems are looked up at start (Platform.Dpi) so that the program still starts
// on Windows 7, where every window has the system's density.
#pragma once

#include <windows.h>

namespace win32 {

// Reads the system's density and fills Platform.Dpi with what this system has (at
// start-up).
void LookUpDpiFunctions();

UINT SystemDpi();
// The density of the display the window is on: the window's own (Windows
// 10 1607), else its monitor's (Windows 8.1), else the system's.
UINT WindowDpi(HWND Handle);
// AdjustWindowRectEx with the frame and menu bar metrics of a density.
void AdjustWindowRectForDpi(RECT& Rect, DWORD Style, bool Menu, DWORD ExStyle, UINT Dpi);
// On WM_NCCREATE: the caption, menu bar and scroll bars follow the
// monitor's density, where the system scales them only when asked (per-
// monitor awareness of the first kind, Windows 10 1607 to 1703).
void EnableNonClientScaling(HWND Handle);

}  // namespace win32
