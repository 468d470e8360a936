// The screen reads of the Windows API, as the program makes them.
//
// The program reads the screen through a canvas on GetDC(0), one GetPixel a
// pixel. Under the desktop compositor each such read costs a render pass of
// the screen, so within one measurement (a call of the program's hook
// procedure) the screen DC's reads are answered from the row and the column
// through the first read, each copied from the screen once (strips.h).
// Every other DC's reads, and the screen's outside a measurement, are the
// system's own. winapi/winapi.h routes the program's calls here by name.
#pragma once

#include <windows.h>

namespace win32 {

HDC WINAPI GetDC(HWND hWnd);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

}  // namespace win32
