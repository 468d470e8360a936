// The journal-record hook, with a low-level mouse hook where it is refused.
//
// A low-level hook is called synchronously in our thread while the system
// holds the pointer's movement for it, and a hook that is slow is silently
// removed. So its callback only notes the latest position, wakes the
// message loop and chains at once; the measuring runs later from the
// application window's message, as one journal record of WM_MOUSEMOVE for
// all the movements that arrived meanwhile.
#define TAVELO_WIN32_HOOK_IMPLEMENTATION
#include "backends/win32/hook.h"

#include <cstdio>
#include <exception>

#include "backends/win32/win32.h"

namespace tavelo_win32 {
namespace {

bool GRefuseJournal = false;
HHOOK GLowLevelHook = nullptr;  // non-null while the fallback is installed
HOOKPROC GProgramHook = nullptr;
bool GMovePending = false;
POINT GLatestPoint{};
DWORD GLatestTime = 0;
int GSyntheticCalls = 0;  // depth of our own calls of the program's hook procedure

LRESULT CALLBACK LowLevelMouseProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HC_ACTION && wParam == WM_MOUSEMOVE) {
    const auto* Info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    GLatestPoint = Info->pt;
    GLatestTime = Info->time;
    if (!GMovePending) {
      GMovePending = true;
      PostMessageW(win32::ApplicationWindow(), win32::WM_TAVELO_WAKEUP, 0, 0);
    }
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

}  // namespace

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (idHook != WH_JOURNALRECORD) return ::SetWindowsHookExA(idHook, lpfn, hmod, dwThreadId);
  HHOOK Journal = GRefuseJournal ? nullptr : ::SetWindowsHookExA(idHook, lpfn, hmod, dwThreadId);
  if (Journal != nullptr || GLowLevelHook != nullptr) return Journal;
  win32::ApplicationWindow();  // the wake-up target must exist before the first movement
  GLowLevelHook = ::SetWindowsHookExA(WH_MOUSE_LL, LowLevelMouseProc, GetModuleHandleA(nullptr), 0);
  if (GLowLevelHook == nullptr) {
    win32::ReportLastError("SetWindowsHookEx (journal record, then low-level mouse)");
    return nullptr;
  }
  GProgramHook = lpfn;
  return GLowLevelHook;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  // Our own call of the hook procedure came from no chain of the system's.
  if (GSyntheticCalls > 0 && hhk == GLowLevelHook) return 0;
  return ::CallNextHookEx(hhk, nCode, wParam, lParam);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  if (hhk != nullptr && hhk == GLowLevelHook) {
    GLowLevelHook = nullptr;
    GProgramHook = nullptr;
    GMovePending = false;
  }
  return ::UnhookWindowsHookEx(hhk);
}

void RefuseJournalRecordHooks() { GRefuseJournal = true; }

}  // namespace tavelo_win32

namespace win32 {

void DeliverPendingMouseMove() {
  using namespace tavelo_win32;
  if (!GMovePending || GProgramHook == nullptr) return;
  GMovePending = false;
  EVENTMSG Event{};
  Event.message = WM_MOUSEMOVE;
  Event.paramL = static_cast<UINT>(GLatestPoint.x);
  Event.paramH = static_cast<UINT>(GLatestPoint.y);
  Event.time = GLatestTime;
  ++GSyntheticCalls;
  try {
    GProgramHook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&Event));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tavelo: %s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "tavelo: unknown exception in the hook procedure\n");
  }
  --GSyntheticCalls;
}

}  // namespace win32
