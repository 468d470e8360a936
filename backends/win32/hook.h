// The hook calls of the Windows API, as the program makes them.
//
// Windows Vista to 11 with UAC on refuse a journal-record hook to an
// ordinary process (it needs UI access; Windows 11 has dropped journal hooks
// altogether), so a program that relies on one would run without ever seeing
// the pointer move. These stand in for the system's calls: a journal-record
// hook is still asked for first, and where it is refused, or the user cancels
// it later, a low-level mouse hook takes its place. Either is answered by a
// thread of the back end's own, and the movements reach the program's hook
// procedure on the program's thread, as journal records would.
// winapi/winapi.h routes the program's calls here by name, in the code above
// the back end alone (which CMake marks TAVELO_ABOVE_BACKEND): the back end
// calls the system's.
#pragma once

#include <windows.h>

namespace win32 {

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);

}  // namespace win32
