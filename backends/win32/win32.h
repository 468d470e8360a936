// The Windows back end: the real API, and what its files share.
//
// What it does:
// - windows of the system's own kinds (a tool window owned by the
//   application window, which carries the taskbar entry), menus, fonts;
// - per-monitor DPI: the manifest declares it, and a window follows a move
//   to a display of another density (WM_DPICHANGED);
// - the journal-record hook, or a low-level mouse hook where the system
//   refuses or cancels it, both on a thread of their own that also watches
//   the pointer for movements a silent hook missed, often while it moves,
//   rarely at rest, never while nobody sees the screen (hook.cpp, with its
//   rules in hookwatch.h);
// - the program's screen reads: within one measurement, from copies of its
//   row and column made by one BitBlt each (screen.cpp, with the rules in
//   strips.h), else GetPixel;
// - messages on stderr and through OutputDebugString, and what the user must
//   act on in a message box owned by the main window.
// What it does not: keys and buttons (the hooks pass movements only on to
// the program's procedure); start-up makes nothing but the application
// window, with COM for the shell and the session's notices (the system
// connects a program to its desktop before it starts).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "backends/win32/hookwatch.h"
#include "backends/win32/screendc.h"
#include "backends/win32/strips.h"
#include "vcl/backend.h"
#include "vcl/diagnostics.h"

namespace win32 {

// Private messages posted to our own windows.
constexpr UINT WM_TAVELO_WAKEUP = WM_APP + 1;    // to the application window
constexpr UINT WM_TAVELO_GEOMETRY = WM_APP + 2;  // to a form's window: report its geometry
constexpr UINT WM_TAVELO_DPI = WM_APP + 3;       // to a form's window: check its display's density
// To the application window from the hook thread: what became of the input
// hook (WParam a THookNote, LParam the system's error code where one failed).
constexpr UINT WM_TAVELO_HOOK_NOTE = WM_APP + 4;
// To the hook thread: whether anyone sees the screen (WParam a TSessionView's bits).
constexpr UINT WM_TAVELO_SESSION = WM_APP + 5;
// To the hook thread from its journal hook: the user pressed Ctrl+Break.
constexpr UINT WM_TAVELO_STOP_JOURNAL = WM_APP + 6;
// The application window's timer that lets input waiting for our windows
// go first: timer messages come after input.
constexpr UINT_PTR InputFirstTimer = 1;

enum THookNote : WPARAM {
  JournalCancelled,    // the user cancelled the journal hook; the low-level one took over
  JournalEnded,        // the user pressed Ctrl+Break; the low-level hook took over
  JournalStopped,      // the journal hook went silent; the low-level one took over
  LowLevelReinstalled, // the low-level hook went silent and was installed again
  NoHookLeft,          // none of them could be installed again (LParam: the error)
  UnhookFailed,        // removing the silent hook failed (LParam: the error)
};

// The Windows functions of later systems than Windows 7, looked up at start
// (null where missing); tests put stand-ins here.
struct TDpiApi {
  UINT(WINAPI* GetDpiForWindow)(HWND) = nullptr;                           // Windows 10 1607
  BOOL(WINAPI* AdjustWindowRectExForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;  // 10 1607
  BOOL(WINAPI* EnableNonClientDpiScaling)(HWND) = nullptr;                 // Windows 10 1607
  HRESULT(WINAPI* GetDpiForMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;  // 8.1, shcore.dll
};

// What the hook thread keeps to itself (hook.cpp): its hook and the timer
// resolution it asks for.
struct THookThreadState {
  HHOOK Hook = nullptr;
  int Kind = WH_MOUSE_LL;
  bool Recording = true;   // the journal hook records (not while a system-modal dialog shows)
  bool FineTimer = false;  // a finer timer resolution asked for, while the pointer moves
  MMRESULT(WINAPI* TimeBeginPeriod)(UINT) = nullptr;  // winmm.dll, looked up
  MMRESULT(WINAPI* TimeEndPeriod)(UINT) = nullptr;
};

// What the hooks report, in one home: the newest point, whether a hook
// spoke and when (the watch's), the wait for the pointer to land there, and
// the movement's times. The hook procedures write it (on the hook thread;
// under Wine a journal hook's on the thread that takes the input), the hook
// thread looks and waits with it, the program's thread measures its newest
// point: all under THooks::Lock, except the watch's silence count (see
// THookWatch).
struct THookReport {
  std::optional<THookWatch> Watch;  // made as the hook thread starts
  TLanding Landing;
  DWORD Time = 0;          // the newest movement's time, as the system gave it
  LARGE_INTEGER At{};      // when it was noted (QueryPerformanceCounter)
};

// The input hook (hook.cpp). The program's thread keeps the first group;
// the hook thread shares the second with it.
struct THooks {
  HOOKPROC ProgramProc = nullptr;    // the program's procedure, while it has a hook
  HHOOK HandleGiven = nullptr;       // what SetWindowsHookExA gave the program: ours, no system hook's
  int OwnCalls = 0;                  // depth of our own calls of the program's procedure
  HANDLE Thread = nullptr;
  DWORD ThreadId = 0;
  TSessionView SessionView;          // whether anyone sees the screen
  bool SessionNotices = false;       // the session's notices asked for
  HPOWERNOTIFY DisplayNotices[2]{};  // the console display state, and Windows 7's monitor power

  HWND WakeTarget = nullptr;
  std::atomic<bool> Delivering{false};    // hook procedures pass movements on
  std::atomic<bool> WakeUpPosted{false};  // a wake-up is on its way or deferred
  CRITICAL_SECTION Lock{};                // guards Report; made by start-up, deleted by shut-down
  bool LockMade = false;
  bool ThreadAbandoned = false;           // the hook thread did not end when told to
  THookReport Report;

  THookThreadState OnThread;              // the hook thread's alone
};

// The program's screen reads (screen.cpp): the DC GetDC(0) gave it, and the
// copies of the row and column one measurement reads.
struct TScreenReads {
  HDC ScreenDC = nullptr;
  std::unique_ptr<TScreenDC> Access;  // the strips' transfers from ScreenDC
  TStripReader Reader;
  LONGLONG ReadingTicks = 0;  // this measurement's time in its reads (QueryPerformanceCounter)
};

// Fonts by name, height, style bits and charset.
using TFontKey = std::tuple<std::string, int, std::uint32_t, int>;

// The back end's state, one per process, as the system's objects it stands for.
struct TWin32 {
  // Windows (window.cpp).
  HWND ApplicationWindow = nullptr;
  HWND MainWindow = nullptr;  // the first main window made: the taskbar's Close goes there
  std::string ApplicationTitle;
  bool ClassesRegistered = false;
  int CallDepth = 0;  // back-end calls in progress (TBackendCall)
  bool ComReady = false;
  // Densities (dpi.cpp): the system's, fixed for the session (it changes only
  // at the next log-on), and the functions of later systems.
  UINT SystemDpi = 96;
  TDpiApi Dpi;
  // Painting (paint.cpp): fonts made once and kept for the run, faces
  // already checked against what the system chose, a DC for measuring text.
  std::map<TFontKey, HFONT> Fonts;
  std::set<std::string> FacesChecked;
  HDC MeasuringDC = nullptr;
  // The input hook (hook.cpp).
  THooks Hooks;
  // Screen reads (screen.cpp).
  TScreenReads ScreenReads;
};

inline TWin32 Platform;

// Menu command identifiers: the menu bar's Index-th item has FirstMenuCommand + Index.
constexpr UINT FirstMenuCommand = 100;

// The application's own hidden window: the owner of every form window, the
// carrier of the taskbar entry, the target of wake-ups and of the session's
// and display's notices. Made at start-up (fatal if it cannot be).
void MakeApplicationWindow();
inline HWND ApplicationWindow() { return Platform.ApplicationWindow; }
// Gives the taskbar entry to the application window once a main window shows.
void ShowApplicationWindow();

// Our data about a form window, kept in its GWLP_USERDATA.
struct TWindowData {
  backend::TWindowParams Params;
  HCURSOR Cursor = nullptr;
  bool TrackingLeave = false;
  // The window that was active when this one was shown, given back the
  // activation when this one hides; and whether it was disabled then (for
  // this window's modal run, and so enabled again before this one hides).
  HWND ActiveBefore = nullptr;
  bool ActiveBeforeDisabled = false;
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

// Hands an event to the component layer, whose guard stops an error it
// raises short of the system's code.
void Dispatch(HWND Handle, const backend::TWindowEvent& Event);

// Tells the component layer of a client area that differs from what it knows.
void ReportGeometry(HWND Handle);

// Handles WM_PAINT: double-buffered, with the Paint event dispatched inside.
void PaintWindow(HWND Handle, TWindowData& Data);

// The hook layer (hook.cpp). StartHooks makes the hooks' lock at start-up;
// EndHooks, at shut-down, removes whatever hook is still installed and
// deletes it. DeliverPendingMouseMove runs the program's hook procedure for
// the newest movement the hook thread noted, if one is pending, once no
// input waits for our windows (InputFirst: from the timer that lets it go
// first); HandleHookNote reports a WM_TAVELO_HOOK_NOTE;
// ForwardCancelJournal hands a WM_CANCELJOURNAL that reached the program's
// thread to the hook thread, whose hook it concerns; RemoveInputHooks
// removes whatever hook is installed.
enum class TDelivery { OnWakeUp, InputFirst };
void StartHooks();
void EndHooks();
void DeliverPendingMouseMove(TDelivery When);

// One measurement: a call of the program's hook procedure by our layer,
// made inside the life of one of these. Nothing its screen reads copied is
// used after it (screen.cpp).
struct TMeasurement {
  TMeasurement();
  ~TMeasurement();
  TMeasurement(const TMeasurement&) = delete;
  TMeasurement& operator=(const TMeasurement&) = delete;
  LARGE_INTEGER Start{};
};
void HandleHookNote(WPARAM Note, LPARAM Error);
void ForwardCancelJournal();
void RemoveInputHooks();

// The session and the display (session.cpp): at start-up the application
// window asks for their notices; a WM_WTSSESSION_CHANGE or WM_POWERBROADCAST
// it gets goes to SessionNotice, which tells the hook thread whether anyone
// sees the screen. SessionView is that, as last told.
void WatchSession();
void StopWatchingSession();
void SessionNotice(UINT Msg, WPARAM WParam, LPARAM LParam);
void TellHookThreadOfSession();

// Whether the window belongs to a process of a higher integrity level than
// ours (integrity.cpp).
bool HigherIntegrityThanOurs(HWND Window);

// COM for the shell's "open" (ShellExecute), on the program's thread, at
// start-up (fatal if it fails, as every start-up step).
void InitialiseCom();
// The DC text is measured in outside painting, made at start-up (fatal if not).
void MakeMeasuringDC();

// A function of a system DLL looked up by name (null where this system or
// the DLL lacks it): what later systems than Windows 7 added, and DLLs the
// executable does not import.
template <class F>
void LookUp(F& Function, const char* Dll, const char* Name) {
  HMODULE Module = GetModuleHandleA(Dll);
  if (Module == nullptr) Module = LoadLibraryA(Dll);
  // Cast through a generic function pointer: GetProcAddress's own type has no parameters.
  Function = Module != nullptr
                 ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(Module, Name)))
                 : nullptr;
}

// Text in the program is UTF-8; the system's wide API gets UTF-16.
std::wstring Widen(const std::string& Text);
std::string Narrow(const wchar_t* Text);

// The system's own text for an error code (FormatMessageW), in UTF-8,
// without the final line break; "error N" where it has none.
std::string SystemMessage(DWORD Code);

// Reports a failed system call (vcl::Warn) with the system's own message.
void ReportLastError(const char* What);

}  // namespace win32
