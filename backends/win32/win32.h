// The Windows back end: the real API, and what its files share.
//
// What it does:
// - windows of the system's own kinds (a tool window owned by the
//   application window, which carries the taskbar entry), menus, fonts;
// - per-monitor DPI: the manifest declares it, and a window follows a move
//   to a display of another density (WM_DPICHANGED);
// - the journal-record hook, and a low-level mouse hook on a thread of its
//   own where the system refuses or cancels the journal hook;
// - messages on stderr and through OutputDebugString, and what the user must
//   act on in a message box.
// What it does not: keys and buttons once the low-level mouse hook has taken
// over (it sees movements only); start-up makes nothing but the application
// window (the system connects a program to its desktop before it starts).
#pragma once

#include <windows.h>

#include <string>

#include "vcl/backend.h"
#include "vcl/diagnostics.h"

namespace win32 {

// Private messages posted to our own windows.
constexpr UINT WM_TAVELO_WAKEUP = WM_APP + 1;    // to the application window
constexpr UINT WM_TAVELO_GEOMETRY = WM_APP + 2;  // to a form's window: report its geometry
constexpr UINT WM_TAVELO_DPI = WM_APP + 3;       // to a form's window: check its display's density

// Menu command identifiers: the menu bar's Index-th item has FirstMenuCommand + Index.
constexpr UINT FirstMenuCommand = 100;

// The application's own hidden window: the owner of every form window and
// the carrier of the taskbar entry. Made at start-up.
HWND ApplicationWindow();
// Gives the taskbar entry to the application window once a main window shows.
void ShowApplicationWindow();

// Our data about a form window, kept in its GWLP_USERDATA.
struct TWindowData {
  backend::TWindowParams Params;
  HCURSOR Cursor = nullptr;
  bool TrackingLeave = false;
  // The paint DC while a Paint event is dispatched, else null.
  HDC PaintDC = nullptr;
};

TWindowData* DataOf(backend::WindowId Window);
TWindowData* DataOf(HWND Handle);
inline HWND HandleOf(backend::WindowId Window) { return reinterpret_cast<HWND>(Window); }
inline backend::WindowId IdOf(HWND Handle) { return reinterpret_cast<backend::WindowId>(Handle); }

// Counts the back-end calls in progress. Geometry changes that the system
// reports while one runs are our own doing; they are checked afterwards
// instead of being echoed to the component layer mid-call.
struct TBackendCall {
  TBackendCall();
  ~TBackendCall();
  static bool Active();
};

// Hands an event to the component layer; an error it raises is reported on
// stderr and goes no further.
void Dispatch(HWND Handle, const backend::TWindowEvent& Event);

// Tells the component layer of a client area that differs from what it knows.
void ReportGeometry(HWND Handle);

// Handles WM_PAINT: double-buffered, with the Paint event dispatched inside.
void PaintWindow(HWND Handle, TWindowData& Data);

// The hook layer (hook.cpp). DeliverPendingMouseMove runs the program's hook
// procedure for the latest movement the low-level hook noted, if one is
// pending; JournalHookCancelled takes WM_CANCELJOURNAL; NoteWindowMouseMove
// is told of each movement over our windows, which a live journal hook has
// recorded first; RemoveInputHooks removes whatever hook is installed.
void DeliverPendingMouseMove();
void JournalHookCancelled();
void NoteWindowMouseMove(POINT ScreenPoint);
void RemoveInputHooks();

// Text in the program is UTF-8; the system's wide API gets UTF-16.
std::wstring Widen(const std::string& Text);

// Reports a failed system call (vcl::Warn) with the system's own message.
void ReportLastError(const char* What);

}  // namespace win32
