// The journal-record hook, with a low-level mouse hook where it is refused
// or cancelled, both answered by a thread of their own.
//
// Windows calls either hook synchronously, holding the input (every
// program's, for a journal hook) until it answers, and removes a low-level
// hook that answers late without telling anyone. The measuring that follows
// a movement reads thousands of pixels and can take seconds, so the hooks
// live on a thread that does nothing but note the newest position, wake the
// program's thread and chain at once. The program's hook procedure, its
// measuring and its windows stay on the program's thread: the wake-up runs
// the procedure there, as one journal record of WM_MOUSEMOVE for all the
// movements that arrived meanwhile.
//
// A low-level hook is called before Windows moves the pointer, and the
// program's procedure reads GetCursorPos: the hook thread wakes the program
// once the pointer has landed where the hook said (checked every
// millisecond, for at most 50 ms).
// https://learn.microsoft.com/windows/win32/winmsg/lowlevelmouseproc
//
// The hook thread also watches the pointer, where the program is otherwise
// one thread without timers: Windows drops a low-level hook silently (a late
// answer, LowLevelHooksTimeout) and calls none over a window of a higher
// integrity level, and the readout would freeze. A movement no hook told of
// is measured all the same, and after a while of it the hook is installed
// again. It looks often only while the pointer moves, once a second at rest,
// and not at all while nobody sees the screen (hookwatch.h has the rules).
#define TAVELO_WIN32_HOOK_IMPLEMENTATION
#include "backends/win32/hook.h"

#include <algorithm>
#include <string>

#include "backends/win32/seams.h"
#include "backends/win32/win32.h"

namespace tavelo_win32 {
namespace {

using win32::Platform;
using win32::TTick;
using win32::TWatchPoint;

constexpr DWORD JoinMs = 5000;

TWatchPoint ToWatch(POINT P) { return {P.x, P.y}; }

// Where the program's thread will measure next (the caller holds the lock).
void NoteMovementLocked(POINT Where, DWORD Time) noexcept {
  win32::THooks& H = Platform.Hooks;
  H.Noted = Where;
  H.NotedTime = Time;
  QueryPerformanceCounter(&H.NotedAt);
}

void NoteMovement(POINT Where, DWORD Time) noexcept {
  EnterCriticalSection(&Platform.Hooks.Lock);
  NoteMovementLocked(Where, Time);
  LeaveCriticalSection(&Platform.Hooks.Lock);
}

void WakeProgram() noexcept {
  win32::THooks& H = Platform.Hooks;
  if (H.Delivering && !H.WakeUpPosted.exchange(true)) PostMessageW(H.WakeTarget, win32::WM_TAVELO_WAKEUP, 0, 0);
}

// What the hook procedures do with a call: it proves the hook alive, and a
// movement is noted and waited for. Nothing here may block or throw. Under
// the lock: Wine calls a journal hook on the thread that takes the input,
// not on the one that installed it.
void HookHeard(const POINT* Moved, DWORD Time) noexcept {
  win32::THooks& H = Platform.Hooks;
  win32::THookThreadState& T = H.OnThread;
  EnterCriticalSection(&H.Lock);
  T.HookSpoke = true;
  if (Moved != nullptr) {
    T.SpokeOf = *Moved;
    if (H.Delivering) {
      NoteMovementLocked(*Moved, Time);
      T.Landing.Noted(GetTickCount(), ToWatch(*Moved));
    }
  }
  LeaveCriticalSection(&H.Lock);
}

LRESULT CALLBACK LowLevelMouseProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept {
  if (nCode == HC_ACTION) {
    const auto* Info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    HookHeard(wParam == WM_MOUSEMOVE ? &Info->pt : nullptr, Info->time);
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// By the book: nothing recorded while a system-modal dialog shows, and
// Ctrl+Break (VK_CANCEL) ends the recording and removes the hook.
// https://learn.microsoft.com/windows/win32/winmsg/journalrecordproc
LRESULT CALLBACK JournalRecordProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept {
  win32::THookThreadState& T = Platform.Hooks.OnThread;
  if (nCode == HC_SYSMODALON) T.Recording = false;
  if (nCode == HC_SYSMODALOFF) T.Recording = true;
  if (nCode == HC_ACTION && !T.Recording) {
    HookHeard(nullptr, 0);  // alive, but nothing is measured meanwhile
  } else if (nCode == HC_ACTION) {
    const auto* Event = reinterpret_cast<const EVENTMSG*>(lParam);
    if (Event->message == WM_KEYDOWN && LOBYTE(Event->paramL) == VK_CANCEL) {
      T.Recording = false;
      PostThreadMessageW(Platform.Hooks.ThreadId, win32::WM_TAVELO_STOP_JOURNAL, 0, 0);
    } else if (Event->message == WM_MOUSEMOVE) {
      POINT Where{static_cast<LONG>(Event->paramL), static_cast<LONG>(Event->paramH)};
      HookHeard(&Where, Event->time);
    } else {
      HookHeard(nullptr, Event->time);
    }
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void Tell(win32::THookNote Note, DWORD Error = 0) {
  PostMessageW(Platform.Hooks.WakeTarget, win32::WM_TAVELO_HOOK_NOTE, Note, static_cast<LPARAM>(Error));
}

// Whether no hook call is to be expected for a movement at Where, though the
// hook is installed: over a window of a higher integrity level Windows calls
// none (User Interface Privilege Isolation); over our own windows a
// movement may reach the hooks only once the program's thread, busy
// measuring, reads it (Wine delivers it so), and were the hook gone, the
// silence would show over every other window.
bool HookNotCalledAt(POINT Where) {
  HWND Window = WindowFromPoint(Where);
  DWORD Process = 0;
  if (Window != nullptr && GetWindowThreadProcessId(Window, &Process) != 0 && Process == GetCurrentProcessId())
    return true;
  return win32::seams::HigherIntegrityAt(Where);
}

// The hook thread's work, on its own state (Platform.Hooks.OnThread).
struct THookThread {
  win32::THookThreadState& T = Platform.Hooks.OnThread;

  bool Install(int Id) {
    T.Hook = win32::seams::InstallHook(Id, Id == WH_JOURNALRECORD ? JournalRecordProc : LowLevelMouseProc);
    if (T.Hook != nullptr) {
      T.Kind = Id;
      T.Recording = true;
    }
    return T.Hook != nullptr;
  }

  // Removes the hook; a hook Windows has already removed (a cancelled
  // journal, a silent low-level hook) is no error.
  void Remove() {
    if (T.Hook != nullptr && !::UnhookWindowsHookEx(T.Hook)) {
      DWORD Error = GetLastError();
      if (Error != ERROR_INVALID_HOOK_HANDLE) Tell(win32::UnhookFailed, Error);
    }
    T.Hook = nullptr;
  }

  // The hook is gone or silent: the low-level hook in its place.
  void Replace(win32::THookNote Note) {
    Remove();
    if (Install(WH_MOUSE_LL))
      Tell(Note);
    else
      Tell(win32::NoHookLeft, GetLastError());
  }

  void ThreadMessage(const MSG& Msg) {
    switch (Msg.message) {
      // WM_CANCELJOURNAL goes to the thread that installed the journal hook,
      // with no window: only this loop sees it, whatever loop (a menu, a
      // window drag) the program's thread is in.
      // https://learn.microsoft.com/windows/win32/winmsg/wm-canceljournal
      case WM_CANCELJOURNAL:
        if (T.Kind == WH_JOURNALRECORD) Replace(win32::JournalCancelled);
        break;
      case win32::WM_TAVELO_STOP_JOURNAL:
        if (T.Kind == WH_JOURNALRECORD) Replace(win32::JournalEnded);
        break;
      case win32::WM_TAVELO_SESSION:
        T.Watch->SessionChanged(GetTickCount(), win32::TSessionView::FromBits(static_cast<std::uint32_t>(Msg.wParam)));
        break;
      default:
        win32::seams::HookThreadMessage(Msg.message, T.Hook);
        break;
    }
  }

  // While the pointer moves the landing is checked every millisecond, which
  // Windows' waits keep only with a finer timer; at rest the system's
  // default comes back.
  // https://learn.microsoft.com/windows/win32/api/timeapi/nf-timeapi-timebeginperiod
  void FineTimer(bool On) {
    if (On == T.FineTimer || T.TimeBeginPeriod == nullptr || T.TimeEndPeriod == nullptr) return;
    T.FineTimer = On;
    if (On)
      T.TimeBeginPeriod(1);
    else
      T.TimeEndPeriod(1);
  }

  // After every wake of the thread: what the hooks said, whether the
  // pointer has landed, and a look at it if one is due.
  void AfterWake() {
    TTick Now = GetTickCount();
    POINT Pointer{};
    // False while another desktop (the secure one) has the pointer.
    bool Known = GetCursorPos(&Pointer) != FALSE;
    TWatchPoint Seen = ToWatch(Pointer);
    EnterCriticalSection(&Platform.Hooks.Lock);
    bool Spoke = T.HookSpoke;
    T.HookSpoke = false;
    POINT SpokeOf = T.SpokeOf;
    bool Landed = T.Landing.Landed(Now, Known ? &Seen : nullptr);
    LeaveCriticalSection(&Platform.Hooks.Lock);
    if (Spoke) T.Watch->HookCalled(Now, ToWatch(SpokeOf));
    if (Landed) WakeProgram();
    if (T.Watch->NextLookIn(Now) != 0) return;
    win32::TLookFindings Found =
        T.Watch->Look(Now, Known ? &Seen : nullptr, [&] { return HookNotCalledAt(Pointer); });
    if (Found.Measure && Platform.Hooks.Delivering) {
      NoteMovement(Pointer, Now);  // it has landed: the watch saw it there
      WakeProgram();
    }
    if (Found.Reinstall) Replace(T.Kind == WH_JOURNALRECORD ? win32::JournalStopped : win32::LowLevelReinstalled);
  }

  DWORD NextWait() {
    TTick Now = GetTickCount();
    FineTimer(T.Watch->Moving(Now));
    EnterCriticalSection(&Platform.Hooks.Lock);
    TTick Landing = T.Landing.NextCheckIn();
    LeaveCriticalSection(&Platform.Hooks.Lock);
    return std::min(T.Watch->NextLookIn(Now), Landing);
  }
};

struct TThreadStart {
  HANDLE Ready;
  bool Journal;
  HHOOK Hook = nullptr;
  DWORD Error = 0;
};

DWORD WINAPI HookThread(LPVOID Param) {
  auto* Start = static_cast<TThreadStart*>(Param);
  MSG Msg;
  PeekMessageW(&Msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue the hooks' calls come to
  THookThread Thread;
  win32::THookThreadState& T = Thread.T;
  POINT Pointer{};
  GetCursorPos(&Pointer);
  T.SpokeOf = Pointer;
  T.Watch.emplace(GetTickCount(), ToWatch(Pointer));
  win32::LookUp(T.TimeBeginPeriod, "winmm.dll", "timeBeginPeriod");
  win32::LookUp(T.TimeEndPeriod, "winmm.dll", "timeEndPeriod");
  // Windows Vista to 10 with UAC on refuse the journal hook to an ordinary
  // process (it needs UI access); Windows 11 has no journal hooks at all.
  if (!(Start->Journal && Thread.Install(WH_JOURNALRECORD))) Thread.Install(WH_MOUSE_LL);
  Start->Hook = T.Hook;
  Start->Error = GetLastError();
  bool Started = T.Hook != nullptr;
  SetEvent(Start->Ready);  // Start is gone after this
  if (!Started) return 1;
  for (;;) {
    // The system calls the hooks from inside this wait and the peeks.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-msgwaitformultipleobjectsex
    MsgWaitForMultipleObjectsEx(0, nullptr, Thread.NextWait(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      if (Msg.message == WM_QUIT) {
        Thread.FineTimer(false);
        Thread.Remove();
        return 0;
      }
      if (Msg.hwnd == nullptr)
        Thread.ThreadMessage(Msg);
      else
        DispatchMessageW(&Msg);
    }
    Thread.AfterWake();
  }
}

// Starts the hook thread with its hook; false, with the system's error, if
// no hook could be installed.
// A journal hook is called on the thread that installed it, so it too
// answers here.
// https://learn.microsoft.com/windows/win32/winmsg/journalrecordproc
bool StartHookThread(DWORD& Error) {
  win32::THooks& H = Platform.Hooks;
  if (H.Thread != nullptr) return true;
  if (!H.LockMade) {
    InitializeCriticalSection(&H.Lock);
    H.LockMade = true;
  }
  H.WakeTarget = win32::ApplicationWindow();
  H.OnThread = {};
  TThreadStart Start{CreateEventW(nullptr, TRUE, FALSE, nullptr), true};
  if (Start.Ready == nullptr) {
    Error = GetLastError();
    return false;
  }
  HANDLE Thread = CreateThread(nullptr, 64 * 1024, HookThread, &Start, 0, &H.ThreadId);
  if (Thread == nullptr) {
    Error = GetLastError();
    CloseHandle(Start.Ready);
    return false;
  }
  // Its answer must not wait for a busy core.
  SetThreadPriority(Thread, THREAD_PRIORITY_HIGHEST);
  WaitForSingleObject(Start.Ready, INFINITE);
  CloseHandle(Start.Ready);
  if (Start.Hook == nullptr) {
    WaitForSingleObject(Thread, INFINITE);
    CloseHandle(Thread);
    H.ThreadId = 0;
    Error = Start.Error;
    return false;
  }
  H.Thread = Thread;
  win32::TellHookThreadOfSession();  // what was told before it started
  return true;
}

void StopHookThread() {
  win32::THooks& H = Platform.Hooks;
  H.Delivering = false;
  if (H.Thread == nullptr) return;
  PostThreadMessageW(H.ThreadId, WM_QUIT, 0, 0);
  DWORD Waited = WaitForSingleObject(H.Thread, JoinMs);
  if (Waited == WAIT_TIMEOUT)
    vcl::Warn("the input hook's thread did not end: timed out after %lu s", JoinMs / 1000);
  else if (Waited == WAIT_FAILED)
    win32::ReportLastError("waiting for the input hook's thread to end");
  CloseHandle(H.Thread);
  H.Thread = nullptr;
  H.ThreadId = 0;
  H.WakeUpPosted = false;
}

// Runs the program's procedure once, as a journal record of the movement;
// the component layer's guard stops an exception short of the system's code.
void CallProgramHook(const EVENTMSG& Record) {
  EVENTMSG Event = Record;
  ++Platform.Hooks.OwnCalls;
  win32::TMeasurement Measurement;  // its screen reads by strips
  vcl::CallHookProcedure(Platform.Hooks.ProgramProc, HC_ACTION, 0, reinterpret_cast<LPARAM>(&Event));
  --Platform.Hooks.OwnCalls;
}

// The readout's new text on the screen before the next wake-up is taken:
// posted wake-ups go before WM_PAINT, so a pointer that keeps moving would
// otherwise leave the forms unpainted until it rests.
BOOL CALLBACK PaintForm(HWND Handle, LPARAM) {
  if (win32::DataOf(Handle) != nullptr) UpdateWindow(Handle);
  return TRUE;
}

// Input for our own windows (keys, buttons, the pointer over them) is
// waiting in this thread's queue. Named kinds only: QS_INPUT of newer
// headers holds flags Windows 7 refuses.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-getqueuestatus
bool InputWaiting() { return HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON)) != 0; }

}  // namespace

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (idHook != WH_JOURNALRECORD || Platform.Hooks.HandleGiven != nullptr)
    return ::SetWindowsHookExA(idHook, lpfn, hmod, dwThreadId);
  Platform.Hooks.ProgramProc = lpfn;
  DWORD Error = 0;
  if (!StartHookThread(Error)) {
    Platform.Hooks.ProgramProc = nullptr;
    vcl::Fatal("no input hook could be installed (journal record, then low-level mouse), so the "
               "pointer cannot be followed: %s", win32::SystemMessage(Error).c_str());
  }
  Platform.Hooks.Delivering = true;
  // A handle of its own for the program, one no system hook has.
  Platform.Hooks.HandleGiven = reinterpret_cast<HHOOK>(&Platform.Hooks.ProgramProc);
  return Platform.Hooks.HandleGiven;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  // Our own call of the hook procedure came from no chain of the system's.
  if (Platform.Hooks.OwnCalls > 0 || (hhk != nullptr && hhk == Platform.Hooks.HandleGiven)) return 0;
  return ::CallNextHookEx(hhk, nCode, wParam, lParam);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  if (hhk == nullptr || hhk != Platform.Hooks.HandleGiven) return ::UnhookWindowsHookEx(hhk);
  win32::RemoveInputHooks();
  return TRUE;
}

}  // namespace tavelo_win32

namespace win32 {

void RemoveInputHooks() {
  tavelo_win32::StopHookThread();
  if (Platform.ApplicationWindow != nullptr) KillTimer(Platform.ApplicationWindow, InputFirstTimer);
  Platform.Hooks.HandleGiven = nullptr;
  Platform.Hooks.ProgramProc = nullptr;
}

void ForwardCancelJournal() {
  if (Platform.Hooks.ThreadId != 0) PostThreadMessageW(Platform.Hooks.ThreadId, WM_CANCELJOURNAL, 0, 0);
}

void HandleHookNote(WPARAM Note, LPARAM Error) {
  switch (Note) {
    case JournalCancelled:
      vcl::Warn("the journal-record hook was cancelled (Ctrl+Esc or Ctrl+Alt+Del); following the "
                "pointer with a low-level hook");
      break;
    case JournalEnded:
      vcl::Warn("Ctrl+Break ended the journal-record hook; following the pointer with a low-level hook");
      break;
    case JournalStopped:
      vcl::Warn("the journal-record hook has stopped; following the pointer with a low-level hook");
      break;
    case LowLevelReinstalled:
      vcl::Warn("the low-level mouse hook went silent (Windows removes one that answers late); it "
                "is installed again");
      break;
    case UnhookFailed:
      vcl::Warn("UnhookWindowsHookEx of a silent hook failed: %s",
                SystemMessage(static_cast<DWORD>(Error)).c_str());
      break;
    case NoHookLeft:
      vcl::Fatal("the input hook stopped and no other could be installed, so the pointer cannot "
                 "be followed: %s", SystemMessage(static_cast<DWORD>(Error)).c_str());
    default:
      break;
  }
}

void DeliverPendingMouseMove(TDelivery When) {
  THooks& H = Platform.Hooks;
  if (H.ProgramProc == nullptr) return;
  if (When == TDelivery::InputFirst) KillTimer(Platform.ApplicationWindow, InputFirstTimer);
  if (!H.WakeUpPosted) return;
  // The person's own input for our windows goes first (a drag of the
  // readout window, its menu, the About window): the measurement waits for
  // a timer message, which comes only once no input is waiting. The
  // wake-up stays posted meanwhile, so the hook thread posts no more.
  if (When == TDelivery::OnWakeUp && tavelo_win32::InputWaiting() &&
      SetTimer(Platform.ApplicationWindow, InputFirstTimer, USER_TIMER_MINIMUM, nullptr) != 0)
    return;
  H.WakeUpPosted = false;  // a movement from now on wakes us again
  EVENTMSG Event{};
  EnterCriticalSection(&H.Lock);
  POINT Noted = H.Noted;
  Event.time = H.NotedTime;
  LARGE_INTEGER NotedAt = H.NotedAt;
  LeaveCriticalSection(&H.Lock);
  Event.message = WM_MOUSEMOVE;
  Event.paramL = static_cast<UINT>(Noted.x);
  Event.paramH = static_cast<UINT>(Noted.y);
  LARGE_INTEGER Now, Frequency;
  QueryPerformanceCounter(&Now);
  QueryPerformanceFrequency(&Frequency);
  seams::Measuring(Noted, 1000.0 * static_cast<double>(Now.QuadPart - NotedAt.QuadPart) /
                              static_cast<double>(Frequency.QuadPart));
  tavelo_win32::CallProgramHook(Event);
  EnumThreadWindows(GetCurrentThreadId(), tavelo_win32::PaintForm, 0);
}

}  // namespace win32
