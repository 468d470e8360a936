// The Windows API names the program calls.
//
// On Windows this is the real <windows.h>. Elsewhere these are our own
// declarations, written from the documented signatures and values, and the
// selected back end implements the functions.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

// The code above the back end (the program's units and the component layer,
// which CMake marks TAVELO_ABOVE_BACKEND) reaches these calls through the
// back end's; the back end itself calls the system's by the same names.
// - Current Windows refuses journal-record hooks to ordinary programs; the
//   back end's hook calls fall back to a low-level mouse hook then.
// - Screen reads within one measurement come from copies of its row and
//   column: GetPixel on the screen DC costs a render pass of the screen
//   under the compositor (Windows 8 on).
#include "backends/win32/hook.h"
#include "backends/win32/screen.h"
#ifdef TAVELO_ABOVE_BACKEND
#define SetWindowsHookExA win32::SetWindowsHookExA
#define CallNextHookEx win32::CallNextHookEx
#define UnhookWindowsHookEx win32::UnhookWindowsHookEx
#define GetDC win32::GetDC
#define GetPixel win32::GetPixel
#endif

#else

#include <cstdint>

#define WINAPI
#define CALLBACK

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;
using LPCSTR = const char*;

// Opaque handles, distinct types as with STRICT.
using HHOOK = struct HHOOK__*;
using HDC = struct HDC__*;
using HWND = struct HWND__*;
using HINSTANCE = struct HINSTANCE__*;

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;

// The record a journal-record hook receives for each input event.
struct EVENTMSG {
  UINT message;
  UINT paramL;
  UINT paramH;
  DWORD time;
  HWND hwnd;
};
using PEVENTMSG = EVENTMSG*;

using HOOKPROC = LRESULT(CALLBACK*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_JOURNALRECORD = 0;
constexpr int HC_ACTION = 0;

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr int SW_SHOWNORMAL = 1;

// Font character sets.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int RUSSIAN_CHARSET = 204;
constexpr int EASTEUROPE_CHARSET = 238;
constexpr int OEM_CHARSET = 255;

// Number * Numerator / Denominator, rounded half away from zero; -1 when
// Denominator is 0.
inline int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long Product = static_cast<long long>(nNumber) * nNumerator;
  long long Half = (nDenominator < 0 ? -nDenominator : nDenominator) / 2;
  bool Negative = (Product < 0) != (nDenominator < 0);
  long long Magnitude = (Product < 0 ? -Product : Product);
  long long D = nDenominator < 0 ? -static_cast<long long>(nDenominator) : nDenominator;
  long long Q = (Magnitude + Half) / D;
  return static_cast<int>(Negative ? -Q : Q);
}

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
int WINAPI GetSystemMetrics(int nIndex);
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, int nShowCmd);

#endif
