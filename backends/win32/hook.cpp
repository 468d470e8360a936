// The journal-record hook, with a low-level mouse hook where it is refused
// or cancelled.
//
// Windows calls a low-level hook synchronously, holding the pointer's
// movement (and the caller of SendInput) until it answers, and removes a
// hook that answers late too often, without telling anyone. The measuring
// that follows a movement reads thousands of pixels and can take seconds,
// so the low-level hook lives on a thread of its own that does nothing but
// note the latest position, wake the program's thread and chain at once.
// The program's hook procedure, its measuring and its windows stay on the
// program's one thread: the wake-up runs the procedure there, as one journal
// record of WM_MOUSEMOVE for all the movements that arrived meanwhile.
#define TAVELO_WIN32_HOOK_IMPLEMENTATION
#include "backends/win32/hook.h"

#include <atomic>
#include <exception>
#include <string>

#include "backends/win32/win32.h"

namespace tavelo_win32 {
namespace {

bool GRefuseJournal = false;
UINT GTestDropHookMessage = 0;  // non-zero in the test build that lets tests remove the hook
HOOKPROC GProgramHook = nullptr;  // the program's procedure, while it has a hook
HHOOK GProgramHandle = nullptr;   // the handle the program was given
HHOOK GJournalHook = nullptr;     // the live journal-record hook, if any
int GSyntheticCalls = 0;          // depth of our own calls of the program's procedure

// The journal hook's signs of life: our windows saw this many movements
// since the journal hook was last called.
int GMovesUnrecorded = 0;
POINT GLastWindowMove{-1, -1};

// The low-level hook's thread, and what it shares with the program's thread.
HANDLE GHookThread = nullptr;
DWORD GHookThreadId = 0;
HWND GWakeTarget = nullptr;
CRITICAL_SECTION GLatestLock;
POINT GLatestPoint{};
DWORD GLatestTime = 0;
std::atomic<bool> GMovePending{false};

// Runs on the hook thread: no more than noting the position and waking.
LRESULT CALLBACK LowLevelMouseProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HC_ACTION && wParam == WM_MOUSEMOVE) {
    const auto* Info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    EnterCriticalSection(&GLatestLock);
    GLatestPoint = Info->pt;
    GLatestTime = Info->time;
    LeaveCriticalSection(&GLatestLock);
    if (!GMovePending.exchange(true)) PostMessageW(GWakeTarget, win32::WM_TAVELO_WAKEUP, 0, 0);
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

struct TThreadStart {
  HANDLE Ready;
  HHOOK Hook = nullptr;
  DWORD Error = 0;
};

DWORD WINAPI LowLevelHookThread(LPVOID Param) {
  auto* Start = static_cast<TThreadStart*>(Param);
  MSG Msg;
  PeekMessageW(&Msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue WM_QUIT comes to
  HHOOK Hook = ::SetWindowsHookExA(WH_MOUSE_LL, LowLevelMouseProc, GetModuleHandleA(nullptr), 0);
  Start->Hook = Hook;
  Start->Error = GetLastError();
  SetEvent(Start->Ready);  // Start is gone after this
  if (Hook == nullptr) return 1;
  // The system calls the hook from inside this wait.
  while (GetMessageW(&Msg, nullptr, 0, 0) > 0) {
    if (GTestDropHookMessage != 0 && Msg.message == GTestDropHookMessage && Msg.hwnd == nullptr)
      ::UnhookWindowsHookEx(Hook);
  }
  ::UnhookWindowsHookEx(Hook);
  return 0;
}

// Starts the hook thread; false (with the system's error set) if the
// low-level hook was refused.
bool StartLowLevelHook() {
  if (GHookThread != nullptr) return true;
  static bool LockMade = (InitializeCriticalSection(&GLatestLock), true);
  (void)LockMade;
  GWakeTarget = win32::ApplicationWindow();  // must exist before the first movement
  TThreadStart Start{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  if (Start.Ready == nullptr) return false;
  HANDLE Thread = CreateThread(nullptr, 64 * 1024, LowLevelHookThread, &Start, 0, &GHookThreadId);
  if (Thread == nullptr) {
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
    SetLastError(Start.Error);
    return false;
  }
  GHookThread = Thread;
  return true;
}

void StopLowLevelHook() {
  if (GHookThread == nullptr) return;
  PostThreadMessageW(GHookThreadId, WM_QUIT, 0, 0);
  if (WaitForSingleObject(GHookThread, 5000) != WAIT_OBJECT_0)
    win32::ReportLastError("waiting for the low-level hook's thread to end");
  CloseHandle(GHookThread);
  GHookThread = nullptr;
  GMovePending = false;
}

// The journal hook as the system calls it: the program's procedure, with a
// note that the hook still lives.
LRESULT CALLBACK JournalRecordProc(int nCode, WPARAM wParam, LPARAM lParam) {
  GMovesUnrecorded = 0;
  return GProgramHook(nCode, wParam, lParam);
}

// The journal hook is gone without the program's doing: the low-level hook
// takes over, as where the journal hook is refused at start.
void FallBackToLowLevelHook(const char* Why) {
  if (GJournalHook == nullptr) return;
  GJournalHook = nullptr;
  if (!StartLowLevelHook()) {
    win32::ReportLastError("SetWindowsHookEx (low-level mouse)");
    backend::ReportFatal(std::string(Why) + "; no other input hook could be installed");
  }
  backend::ReportProblem(std::string(Why) + "; following the pointer with a low-level hook");
}

}  // namespace

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (idHook != WH_JOURNALRECORD || GProgramHandle != nullptr)
    return ::SetWindowsHookExA(idHook, lpfn, hmod, dwThreadId);
  GProgramHook = lpfn;
  GMovesUnrecorded = 0;
  GJournalHook =
      GRefuseJournal ? nullptr : ::SetWindowsHookExA(idHook, JournalRecordProc, hmod, dwThreadId);
  if (GJournalHook != nullptr) return GProgramHandle = GJournalHook;
  if (!StartLowLevelHook()) {
    win32::ReportLastError("SetWindowsHookEx (journal record, then low-level mouse)");
    backend::ReportFatal("no input hook could be installed: the pointer cannot be followed");
  }
  // A handle of its own for the program, one no other hook has.
  GProgramHandle = reinterpret_cast<HHOOK>(&GProgramHook);
  return GProgramHandle;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  // Our own call of the hook procedure came from no chain of the system's.
  if (GSyntheticCalls > 0 || (hhk != nullptr && hhk == GProgramHandle && GJournalHook == nullptr))
    return 0;
  return ::CallNextHookEx(hhk, nCode, wParam, lParam);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  if (hhk == nullptr || hhk != GProgramHandle) return ::UnhookWindowsHookEx(hhk);
  win32::RemoveInputHooks();
  return TRUE;
}

void RefuseJournalRecordHooks() { GRefuseJournal = true; }

void AllowTestHookRemoval() { GTestDropHookMessage = RegisterWindowMessageA("TaveloTestDropHook"); }

}  // namespace tavelo_win32

namespace win32 {

void RemoveInputHooks() {
  using namespace tavelo_win32;
  StopLowLevelHook();
  if (GJournalHook != nullptr && !::UnhookWindowsHookEx(GJournalHook))
    ReportLastError("UnhookWindowsHookEx (journal record)");
  GJournalHook = nullptr;
  GProgramHandle = nullptr;
  GProgramHook = nullptr;
}

void JournalHookCancelled() {
  tavelo_win32::FallBackToLowLevelHook("the journal-record hook was cancelled (Ctrl+Esc or Ctrl+Alt+Del)");
}

void NoteWindowMouseMove(POINT ScreenPoint) {
  using namespace tavelo_win32;
  if (GJournalHook == nullptr || GSyntheticCalls > 0) return;
  if (ScreenPoint.x == GLastWindowMove.x && ScreenPoint.y == GLastWindowMove.y) return;
  GLastWindowMove = ScreenPoint;
  // A live journal hook records every movement before our windows see it.
  if (++GMovesUnrecorded >= 3) FallBackToLowLevelHook("the journal-record hook has stopped");
}

void DeliverPendingMouseMove() {
  using namespace tavelo_win32;
  if (GHookThread == nullptr || GProgramHook == nullptr || !GMovePending.exchange(false)) return;
  EVENTMSG Event{};
  EnterCriticalSection(&GLatestLock);
  Event.paramL = static_cast<UINT>(GLatestPoint.x);
  Event.paramH = static_cast<UINT>(GLatestPoint.y);
  Event.time = GLatestTime;
  LeaveCriticalSection(&GLatestLock);
  Event.message = WM_MOUSEMOVE;
  ++GSyntheticCalls;
  try {
    GProgramHook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&Event));
  } catch (const std::exception& E) {
    backend::ReportProblem(std::string("the hook procedure failed: ") + E.what());
  } catch (...) {
    backend::ReportProblem("the hook procedure failed with an unknown exception");
  }
  --GSyntheticCalls;
}

}  // namespace win32
