// Per-monitor densities, where the system has them (Windows 10 1607 and
// later). The functions are looked up at run time so that the program still
// starts on Windows 7, where every window has the system's density.
#pragma once

#include <windows.h>

namespace win32 {

UINT SystemDpi();
// The density of the display the window is on.
UINT WindowDpi(HWND Handle);
// AdjustWindowRectEx with the frame and menu bar metrics of a density.
void AdjustWindowRectForDpi(RECT& Rect, DWORD Style, bool Menu, DWORD ExStyle, UINT Dpi);

}  // namespace win32
