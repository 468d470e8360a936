// The journal-record hook, with a low-level mouse hook where it is refused
// or cancelled, both answered by a thread of their own.
//
// Windows calls either hook synchronously, holding the input (every
// program's, for a journal hook) until it answers, and removes a low-level
// hook that answers late without telling anyone. The measuring that follows
// a movement reads thousands of pixels and can take seconds, so the hooks
// live on a thread that does nothing but note the latest position, wake the
// program's thread and chain at once. The program's hook procedure, its
// measuring and its windows stay on the program's thread: the wake-up runs
// the procedure there, as one journal record of WM_MOUSEMOVE for all the
// movements that arrived meanwhile.
//
// The hook thread also watches the pointer, on a 40 ms timeout, where the
// program is otherwise one thread without timers: Windows drops a low-level
// hook silently (a late answer) and never calls one over an elevated
// window, and the readout would freeze. Every 40 ms it compares the pointer
// with what the hooks told; a movement they missed wakes the program's
// thread all the same, and after a while of movement with no hook call at
// all the hook is installed again.
// https://learn.microsoft.com/windows/win32/winmsg/lowlevelmouseproc (LowLevelHooksTimeout)
#define TAVELO_WIN32_HOOK_IMPLEMENTATION
#include "backends/win32/hook.h"

#include <string>

#include "backends/win32/win32.h"

namespace tavelo_win32 {
namespace {

using win32::W;

constexpr DWORD WatchIntervalMs = 40;
// Movement no hook told of for this long means the hook is gone.
constexpr DWORD SilentHookMs = 1500;
constexpr DWORD ReinstallEveryMs = 10000;  // at most, over an elevated window
// The longest wait for the pointer to reach the position a hook noted.
constexpr DWORD SettleMs = 50;
constexpr DWORD JoinMs = 5000;

bool SamePoint(POINT A, POINT B) { return A.x == B.x && A.y == B.y; }

// Called by the hook procedures and the watch, on the hook thread.
void NoteMovement(POINT Where, DWORD Time) noexcept {
  if (!W.Hooks.Delivering) return;
  EnterCriticalSection(&W.Hooks.Lock);
  W.Hooks.Latest = Where;
  W.Hooks.LatestTime = Time;
  LeaveCriticalSection(&W.Hooks.Lock);
  if (!W.Hooks.MovePending.exchange(true))
    PostMessageW(W.Hooks.WakeTarget, win32::WM_TAVELO_WAKEUP, 0, 0);
}

// The hook procedures: no more than noting and chaining, whatever the
// program's thread is doing, and nothing that can throw.
LRESULT CALLBACK LowLevelMouseProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept {
  if (nCode == HC_ACTION) {
    ++W.Hooks.HookCalls;
    if (wParam == WM_MOUSEMOVE) {
      const auto* Info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
      NoteMovement(Info->pt, Info->time);
    }
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT CALLBACK JournalRecordProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept {
  if (nCode == HC_ACTION) {
    ++W.Hooks.HookCalls;
    const auto* Event = reinterpret_cast<const EVENTMSG*>(lParam);
    if (Event->message == WM_MOUSEMOVE)
      NoteMovement({static_cast<LONG>(Event->paramL), static_cast<LONG>(Event->paramH)}, Event->time);
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void Tell(win32::THookNote Note, DWORD Error = 0) {
  PostMessageW(W.Hooks.WakeTarget, win32::WM_TAVELO_HOOK_NOTE, Note, static_cast<LPARAM>(Error));
}

// What the hook thread keeps to itself: its hook and its watch on the pointer.
struct THookThread {
  HHOOK Hook = nullptr;
  int Kind = WH_MOUSE_LL;
  POINT Seen{};              // the pointer at the last look
  unsigned CallsSeen = 0;    // HookCalls at the last look
  DWORD SilentSince = 0;     // first movement no hook told of, 0 for none
  DWORD LastSilentMove = 0;
  DWORD LastReinstall = 0;
  bool Reinstalled = false;

  bool Install(int Id) {
    HOOKPROC Proc = Id == WH_JOURNALRECORD ? JournalRecordProc : LowLevelMouseProc;
    Hook = ::SetWindowsHookExA(Id, Proc, GetModuleHandleA(nullptr), 0);
    if (Hook != nullptr) Kind = Id;
    return Hook != nullptr;
  }

  // Removes the hook; a hook Windows has already removed (a cancelled
  // journal, a silent low-level hook) is no error.
  void Remove() {
    if (Hook != nullptr && !::UnhookWindowsHookEx(Hook)) {
      DWORD Error = GetLastError();
      if (Error != ERROR_INVALID_HOOK_HANDLE) Tell(win32::UnhookFailed, Error);
    }
    Hook = nullptr;
  }

  // The hook is gone or silent: the low-level hook in its place.
  void Replace(win32::THookNote Note) {
    Remove();
    if (Install(WH_MOUSE_LL))
      Tell(Note);
    else
      Tell(win32::NoHookLeft, GetLastError());
  }

  void ThreadMessage(UINT Message) {
    // WM_CANCELJOURNAL goes to the thread that installed the journal hook,
    // with no window: only this loop sees it, whatever loop (a menu, a
    // window drag) the program's thread is in.
    // https://learn.microsoft.com/windows/win32/winmsg/wm-canceljournal
    if (Message == WM_CANCELJOURNAL && Kind == WH_JOURNALRECORD) Replace(win32::JournalCancelled);
    if (W.Hooks.TestDropMessage != 0 && Message == W.Hooks.TestDropMessage && Hook != nullptr)
      ::UnhookWindowsHookEx(Hook);  // as Windows does: the handle stays ours, the hook is gone
  }

  void Watch() {
    POINT Now;
    if (!GetCursorPos(&Now)) return;  // another desktop (the secure one) has the pointer
    DWORD Tick = GetTickCount();
    bool Moved = !SamePoint(Now, Seen);
    Seen = Now;
    unsigned Calls = W.Hooks.HookCalls;
    if (Calls != CallsSeen) {
      CallsSeen = Calls;
      SilentSince = 0;
      return;
    }
    if (!Moved) return;
    // A movement no hook told of: measured all the same.
    NoteMovement(Now, Tick);
    if (SilentSince == 0 || Tick - LastSilentMove > SilentHookMs) SilentSince = Tick;
    LastSilentMove = Tick;
    if (Tick - SilentSince < SilentHookMs) return;
    if (Reinstalled && Tick - LastReinstall < ReinstallEveryMs) return;
    Reinstalled = true;
    LastReinstall = Tick;
    SilentSince = 0;
    Replace(Kind == WH_JOURNALRECORD ? win32::JournalStopped : win32::LowLevelReinstalled);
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
  THookThread T;
  GetCursorPos(&T.Seen);
  // Windows Vista to 10 with UAC on refuse the journal hook to an ordinary
  // process (it needs UI access); Windows 11 has no journal hooks at all.
  if (!(Start->Journal && T.Install(WH_JOURNALRECORD))) T.Install(WH_MOUSE_LL);
  Start->Hook = T.Hook;
  Start->Error = GetLastError();
  bool Started = T.Hook != nullptr;
  SetEvent(Start->Ready);  // Start is gone after this
  if (!Started) return 1;
  for (;;) {
    // The system calls the hooks from inside this wait and the peeks.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-msgwaitformultipleobjectsex
    MsgWaitForMultipleObjectsEx(0, nullptr, WatchIntervalMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      if (Msg.message == WM_QUIT) {
        T.Remove();
        return 0;
      }
      if (Msg.hwnd == nullptr)
        T.ThreadMessage(Msg.message);
      else
        DispatchMessageW(&Msg);
    }
    T.Watch();
  }
}

// Starts the hook thread with its hook; false, with the system's error, if
// no hook could be installed.
// A journal hook is called on the thread that installed it, so it too
// answers here.
// https://learn.microsoft.com/windows/win32/winmsg/journalrecordproc
bool StartHookThread(DWORD& Error) {
  if (W.Hooks.Thread != nullptr) return true;
  if (!W.Hooks.LockMade) {
    InitializeCriticalSection(&W.Hooks.Lock);
    W.Hooks.LockMade = true;
  }
  W.Hooks.WakeTarget = win32::ApplicationWindow();  // must exist before the first movement
  TThreadStart Start{CreateEventW(nullptr, TRUE, FALSE, nullptr), !W.Hooks.RefuseJournal};
  if (Start.Ready == nullptr) {
    Error = GetLastError();
    return false;
  }
  HANDLE Thread = CreateThread(nullptr, 64 * 1024, HookThread, &Start, 0, &W.Hooks.ThreadId);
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
    Error = Start.Error;
    return false;
  }
  W.Hooks.Thread = Thread;
  return true;
}

void StopHookThread() {
  W.Hooks.Delivering = false;
  if (W.Hooks.Thread == nullptr) return;
  PostThreadMessageW(W.Hooks.ThreadId, WM_QUIT, 0, 0);
  DWORD Waited = WaitForSingleObject(W.Hooks.Thread, JoinMs);
  if (Waited == WAIT_TIMEOUT)
    vcl::Warn("the input hook's thread did not end: timed out after %lu s", JoinMs / 1000);
  else if (Waited == WAIT_FAILED)
    win32::ReportLastError("waiting for the input hook's thread to end");
  CloseHandle(W.Hooks.Thread);
  W.Hooks.Thread = nullptr;
  W.Hooks.ThreadId = 0;
  W.Hooks.MovePending = false;
}

// Runs the program's procedure once, as a journal record of the movement;
// the component layer's guard stops an exception short of the system's code.
void CallProgramHook(const EVENTMSG& Record) {
  EVENTMSG Event = Record;
  ++W.Hooks.SyntheticCalls;
  vcl::CallHookProcedure(W.Hooks.ProgramProc, HC_ACTION, 0, reinterpret_cast<LPARAM>(&Event));
  --W.Hooks.SyntheticCalls;
}

// The readout's new text on the screen before the next wake-up is taken:
// posted wake-ups go before WM_PAINT, so a pointer that keeps moving would
// otherwise leave the forms unpainted until it rests.
BOOL CALLBACK PaintForm(HWND Handle, LPARAM) {
  if (win32::DataOf(Handle) != nullptr) UpdateWindow(Handle);
  return TRUE;
}

}  // namespace

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (idHook != WH_JOURNALRECORD || W.Hooks.ProgramHandle != nullptr)
    return ::SetWindowsHookExA(idHook, lpfn, hmod, dwThreadId);
  W.Hooks.ProgramProc = lpfn;
  DWORD Error = 0;
  if (!StartHookThread(Error)) {
    W.Hooks.ProgramProc = nullptr;
    vcl::Fatal("no input hook could be installed (journal record, then low-level mouse), so the "
               "pointer cannot be followed: %s", win32::SystemMessage(Error).c_str());
  }
  W.Hooks.Delivering = true;
  // A handle of its own for the program, one no other hook has.
  W.Hooks.ProgramHandle = reinterpret_cast<HHOOK>(&W.Hooks.ProgramProc);
  return W.Hooks.ProgramHandle;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  // Our own call of the hook procedure came from no chain of the system's.
  if (W.Hooks.SyntheticCalls > 0 || (hhk != nullptr && hhk == W.Hooks.ProgramHandle)) return 0;
  return ::CallNextHookEx(hhk, nCode, wParam, lParam);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  if (hhk == nullptr || hhk != W.Hooks.ProgramHandle) return ::UnhookWindowsHookEx(hhk);
  win32::RemoveInputHooks();
  return TRUE;
}

}  // namespace tavelo_win32

namespace win32 {

void RemoveInputHooks() {
  tavelo_win32::StopHookThread();
  if (W.ApplicationWindow != nullptr) KillTimer(W.ApplicationWindow, SettleTimer);
  W.Hooks.Settling = false;
  W.Hooks.ProgramHandle = nullptr;
  W.Hooks.ProgramProc = nullptr;
}

void ForwardCancelJournal() {
  if (W.Hooks.ThreadId != 0) PostThreadMessageW(W.Hooks.ThreadId, WM_CANCELJOURNAL, 0, 0);
}

void HandleHookNote(WPARAM Note, LPARAM Error) {
  switch (Note) {
    case JournalCancelled:
      vcl::Warn("the journal-record hook was cancelled (Ctrl+Esc or Ctrl+Alt+Del); following the "
                "pointer with a low-level hook");
      break;
    case JournalStopped:
      vcl::Warn("the journal-record hook has stopped; following the pointer with a low-level hook");
      break;
    case LowLevelReinstalled:
      vcl::Warn("the low-level mouse hook went silent (Windows removes one that answers late, and "
                "calls none over an elevated window); it is installed again");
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

void DeliverPendingMouseMove() {
  THooks& H = W.Hooks;
  if (H.ProgramProc == nullptr) return;
  bool Pending = H.MovePending.exchange(false);
  if (!Pending && !H.Settling) return;
  EVENTMSG Event{};
  EnterCriticalSection(&H.Lock);
  POINT Noted = H.Latest;
  Event.time = H.LatestTime;
  LeaveCriticalSection(&H.Lock);
  Event.message = WM_MOUSEMOVE;
  Event.paramL = static_cast<UINT>(Noted.x);
  Event.paramH = static_cast<UINT>(Noted.y);

  // A low-level hook is called before the system moves the pointer, so
  // GetCursorPos may still give the old position: wait for the new one a
  // little, a few milliseconds at a time.
  // https://learn.microsoft.com/windows/win32/winmsg/lowlevelmouseproc
  POINT Now;
  if (GetCursorPos(&Now) && !tavelo_win32::SamePoint(Now, Noted)) {
    DWORD Tick = GetTickCount();
    if (!H.Settling) {
      H.Settling = true;
      H.SettleStart = Tick;
    }
    if (Tick - H.SettleStart < tavelo_win32::SettleMs && SetTimer(W.ApplicationWindow, SettleTimer, 5, nullptr) != 0)
      return;
  }
  if (H.Settling) KillTimer(W.ApplicationWindow, SettleTimer);
  H.Settling = false;
  tavelo_win32::CallProgramHook(Event);
  EnumThreadWindows(GetCurrentThreadId(), tavelo_win32::PaintForm, 0);
}

}  // namespace win32
