// The journal-record hook, with a low-level mouse hook where it is refused
// or cancelled, both answered by a thread of their own.
//
// Windows calls either hook synchronously, holding the input (every
// program's, for a journal hook) until it answers, and removes a low-level
// hook that answers late without telling anyone. Answered by the measuring
// thread, a hook would hold every movement of the pointer for as long as a
// measurement takes, so the hooks live on a thread that does nothing but
// note the newest position, wake the program's thread and chain at once. The program's hook procedure, its
// measuring and its windows stay on the program's thread: the wake-up runs
// the procedure there, as one journal record of WM_MOUSEMOVE for all the
// movements that arrived meanwhile.
//
// A low-level hook is called before Windows moves the pointer, and the
// program's procedure reads GetCursorPos: the hook thread wakes the program
// once the pointer has landed where the hook said (TLanding, hookwatch.h).
// https://learn.microsoft.com/windows/win32/winmsg/lowlevelmouseproc
//
// The hook thread also watches the pointer, where the program is otherwise
// one thread without timers: Windows drops a low-level hook silently (a late
// answer, LowLevelHooksTimeout) and calls none over a window of a higher
// integrity level, and the readout would freeze. A movement no hook told of
// is measured all the same, and after a while of it the hook is installed
// again. It looks often only while the pointer moves, seldom at rest, and
// not at all while nobody sees the screen (THookWatch, hookwatch.h, has the
// rules and their figures).
#include "backends/win32/hook.h"

#include <algorithm>
#include <string>

#include "backends/win32/seams.h"
#include "backends/win32/win32.h"

namespace win32 {
namespace {

TWatchPoint ToWatch(POINT P) { return {P.x, P.y}; }

void WakeProgram() noexcept {
  THooks& H = Platform.Hooks;
  if (H.Delivering && !H.WakeUpPosted.exchange(true)) PostMessageW(H.WakeTarget, WM_TAVELO_WAKEUP, 0, 0);
}

// The newest movement's times, for the program's record of it (the caller
// holds the lock).
void Stamp(THookReport& R, DWORD Time) noexcept {
  R.Time = Time;
  QueryPerformanceCounter(&R.At);
}

// What the hook procedures do with a call: it proves the hook alive, and a
// movement is noted and waited for. Nothing here may block or throw. Under
// the lock: Wine calls a journal hook on the thread that takes the input,
// not on the one that installed it.
void HookHeard(const POINT* Moved, DWORD Time) noexcept {
  THooks& H = Platform.Hooks;
  THookReport& R = H.Report;
  TTick Now = GetTickCount();
  EnterCriticalSection(&H.Lock);
  if (Moved == nullptr) {
    R.Watch->HookCalled(Now);
  } else {
    R.Watch->HookCalled(Now, ToWatch(*Moved));
    if (H.Delivering) {
      Stamp(R, Time);
      R.Landing.Noted(Now);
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
  THookThreadState& T = Platform.Hooks.OnThread;
  if (nCode == HC_SYSMODALON) T.Recording = false;
  if (nCode == HC_SYSMODALOFF) T.Recording = true;
  if (nCode == HC_ACTION && !T.Recording) {
    HookHeard(nullptr, 0);  // alive, but nothing is measured meanwhile
  } else if (nCode == HC_ACTION) {
    const auto* Event = reinterpret_cast<const EVENTMSG*>(lParam);
    if (Event->message == WM_KEYDOWN && LOBYTE(Event->paramL) == VK_CANCEL) {
      T.Recording = false;
      PostThreadMessageW(Platform.Hooks.ThreadId, WM_TAVELO_STOP_JOURNAL, 0, 0);
    } else if (Event->message == WM_MOUSEMOVE) {
      POINT Where{static_cast<LONG>(Event->paramL), static_cast<LONG>(Event->paramH)};
      HookHeard(&Where, Event->time);
    } else {
      HookHeard(nullptr, Event->time);
    }
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void Tell(THookNote Note, DWORD Error = 0) {
  PostMessageW(Platform.Hooks.WakeTarget, WM_TAVELO_HOOK_NOTE, Note, static_cast<LPARAM>(Error));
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
  return seams::HigherIntegrityAt(Where);
}

// The hook thread's work, on its own state (Platform.Hooks.OnThread) and
// the report it shares.
struct THookThread {
  THookThreadState& T = Platform.Hooks.OnThread;
  THooks& H = Platform.Hooks;

  bool Install(int Id) {
    T.Hook = seams::InstallHook(Id, Id == WH_JOURNALRECORD ? JournalRecordProc : LowLevelMouseProc);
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
      if (Error != ERROR_INVALID_HOOK_HANDLE) Tell(UnhookFailed, Error);
    }
    T.Hook = nullptr;
  }

  // The hook is gone or silent: the low-level hook in its place.
  void Replace(THookNote Note) {
    Remove();
    if (Install(WH_MOUSE_LL))
      Tell(Note);
    else
      Tell(NoHookLeft, GetLastError());
  }

  void ThreadMessage(const MSG& Msg) {
    switch (Msg.message) {
      // WM_CANCELJOURNAL goes to the thread that installed the journal hook,
      // with no window: only this loop sees it, whatever loop (a menu, a
      // window drag) the program's thread is in.
      // https://learn.microsoft.com/windows/win32/winmsg/wm-canceljournal
      case WM_CANCELJOURNAL:
        if (T.Kind == WH_JOURNALRECORD) Replace(JournalCancelled);
        break;
      case WM_TAVELO_STOP_JOURNAL:
        if (T.Kind == WH_JOURNALRECORD) Replace(JournalEnded);
        break;
      case WM_TAVELO_SESSION:
        EnterCriticalSection(&H.Lock);
        H.Report.Watch->SessionChanged(GetTickCount(), TSessionView::FromBits(static_cast<std::uint32_t>(Msg.wParam)));
        LeaveCriticalSection(&H.Lock);
        break;
      default:
        seams::HookThreadMessage(Msg.message, T.Hook);
        break;
    }
  }

  // While the pointer moves the landing is checked every TLanding::PollMs,
  // which Windows' waits keep only with a finer timer; at rest the system's
  // default comes back.
  // https://learn.microsoft.com/windows/win32/api/timeapi/nf-timeapi-timebeginperiod
  void FineTimer(bool On) {
    if (On == T.FineTimer || T.TimeBeginPeriod == nullptr || T.TimeEndPeriod == nullptr) return;
    T.FineTimer = On;
    if (On)
      T.TimeBeginPeriod(TLanding::PollMs);
    else
      T.TimeEndPeriod(TLanding::PollMs);
  }

  // After every wake of the thread: whether the pointer has landed where
  // the hooks said, and a look at it if one is due.
  void AfterWake() {
    TTick Now = GetTickCount();
    POINT Pointer{};
    // False while another desktop (the secure one) has the pointer.
    bool Known = GetCursorPos(&Pointer) != FALSE;
    TWatchPoint Seen = ToWatch(Pointer);
    const TWatchPoint* Where = Known ? &Seen : nullptr;
    THookReport& R = H.Report;
    EnterCriticalSection(&H.Lock);
    bool Landed = R.Landing.Landed(Now, Where, R.Watch->Newest());
    bool Silent = R.Watch->NextLookIn(Now) == 0 && R.Watch->SawMovement(Now, Where);
    if (Silent && H.Delivering) Stamp(R, Now);  // it has landed: the watch saw it there
    LeaveCriticalSection(&H.Lock);
    if (Landed || Silent) WakeProgram();
    // Outside the lock: asking of the window under the pointer may send
    // the program's thread a message, and that thread may be waiting for
    // the lock.
    if (Silent && R.Watch->SilentMovement(Now, HookNotCalledAt(Pointer)))
      Replace(T.Kind == WH_JOURNALRECORD ? JournalStopped : LowLevelReinstalled);
  }

  DWORD NextWait() {
    TTick Now = GetTickCount();
    EnterCriticalSection(&H.Lock);
    bool Moving = H.Report.Watch->Moving(Now);
    TTick Wait = std::min(H.Report.Watch->NextLookIn(Now), H.Report.Landing.NextCheckIn());
    LeaveCriticalSection(&H.Lock);
    FineTimer(Moving);
    return Wait;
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
  THookThreadState& T = Thread.T;
  POINT Pointer{};
  GetCursorPos(&Pointer);
  EnterCriticalSection(&Thread.H.Lock);
  Thread.H.Report = {};
  Thread.H.Report.Watch.emplace(GetTickCount(), ToWatch(Pointer));
  LeaveCriticalSection(&Thread.H.Lock);
  LookUp(T.TimeBeginPeriod, "winmm.dll", "timeBeginPeriod");
  LookUp(T.TimeEndPeriod, "winmm.dll", "timeEndPeriod");
  // Windows Vista to 10 with UAC on refuse the journal hook to an ordinary
  // process (it needs UI access); Windows 11 has no journal hooks at all.
  if (!(Start->Journal && Thread.Install(WH_JOURNALRECORD))) Thread.Install(WH_MOUSE_LL);
  Start->Hook = T.Hook;
  Start->Error = GetLastError();
  bool Started = T.Hook != nullptr;
  SetEvent(Start->Ready);  // Start is gone after this
  if (!Started) return 1;
  for (;;) {
    // The system calls the hooks from inside the peeks (a hook's call is
    // a message that this wait returns for); a wait that timed out left
    // nothing to peek at, so a look at rest asks the system no more.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-msgwaitformultipleobjectsex
    DWORD Woken = MsgWaitForMultipleObjectsEx(0, nullptr, Thread.NextWait(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (Woken != WAIT_TIMEOUT && PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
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
  THooks& H = Platform.Hooks;
  if (H.Thread != nullptr) return true;
  H.WakeTarget = ApplicationWindow();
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
  TellHookThreadOfSession();  // what was told before it started
  return true;
}

void StopHookThread() {
  THooks& H = Platform.Hooks;
  H.Delivering = false;
  if (H.Thread == nullptr) return;
  PostThreadMessageW(H.ThreadId, WM_QUIT, 0, 0);
  DWORD Waited = WaitForSingleObject(H.Thread, HookThreadEndMs);
  if (Waited == WAIT_TIMEOUT) {
    vcl::Warn("the input hook's thread did not end: timed out after %lu s",
              static_cast<unsigned long>(HookThreadEndMs / 1000));
    H.ThreadAbandoned = true;  // it may still take the lock
  }
  else if (Waited == WAIT_FAILED)
    ReportLastError("waiting for the input hook's thread to end");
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
  if (DataOf(Handle) != nullptr) UpdateWindow(Handle);
  return TRUE;
}

// Input for our own windows (keys, buttons, the pointer over them) is
// waiting in this thread's queue. Named kinds only: QS_INPUT of newer
// headers holds flags Windows 7 refuses.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-getqueuestatus
bool InputWaiting() { return HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON)) != 0; }

}  // namespace

// The program's hook calls (winapi.h gives it these names).
HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (idHook != WH_JOURNALRECORD || Platform.Hooks.HandleGiven != nullptr)
    return ::SetWindowsHookExA(idHook, lpfn, hmod, dwThreadId);
  if (!Platform.Hooks.LockMade) vcl::Fatal("the input hook was asked for before the back end's start-up");
  Platform.Hooks.ProgramProc = lpfn;
  DWORD Error = 0;
  if (!StartHookThread(Error)) {
    Platform.Hooks.ProgramProc = nullptr;
    vcl::Fatal("no input hook could be installed (journal record, then low-level mouse), so the "
               "pointer cannot be followed: %s", SystemMessage(Error).c_str());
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
  RemoveInputHooks();
  return TRUE;
}

void StartHooks() {
  if (Platform.Hooks.LockMade) return;
  InitializeCriticalSection(&Platform.Hooks.Lock);
  Platform.Hooks.LockMade = true;
}

void EndHooks() {
  if (!Platform.Hooks.LockMade) return;
  RemoveInputHooks();
  if (Platform.Hooks.ThreadAbandoned) return;  // the process ends with the lock
  DeleteCriticalSection(&Platform.Hooks.Lock);
  Platform.Hooks.LockMade = false;
}

void RemoveInputHooks() {
  StopHookThread();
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
  if (When == TDelivery::OnWakeUp && InputWaiting() &&
      SetTimer(Platform.ApplicationWindow, InputFirstTimer, USER_TIMER_MINIMUM, nullptr) != 0)
    return;
  H.WakeUpPosted = false;  // a movement from now on wakes us again
  EVENTMSG Event{};
  EnterCriticalSection(&H.Lock);
  TWatchPoint Newest = H.Report.Watch->Newest();
  Event.time = H.Report.Time;
  LARGE_INTEGER NotedAt = H.Report.At;
  LeaveCriticalSection(&H.Lock);
  POINT Noted{Newest.X, Newest.Y};
  Event.message = WM_MOUSEMOVE;
  Event.paramL = static_cast<UINT>(Noted.x);
  Event.paramH = static_cast<UINT>(Noted.y);
  LARGE_INTEGER Now, Frequency;
  QueryPerformanceCounter(&Now);
  QueryPerformanceFrequency(&Frequency);
  seams::Measuring(Noted, 1000.0 * static_cast<double>(Now.QuadPart - NotedAt.QuadPart) /
                              static_cast<double>(Frequency.QuadPart));
  CallProgramHook(Event);
  EnumThreadWindows(GetCurrentThreadId(), PaintForm, 0);
}

}  // namespace win32
