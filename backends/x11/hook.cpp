// The journal-record hook, fed by the screen source's input. There is one
// hook at most, and never another after ours.
#include "backends/x11/x11.h"

namespace x11 {

// What SetWindowsHookExA hands out for our one hook: any non-null value
// serves, as there is never another.
static HHOOK const OurHookHandle = reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(0x4EC0));

bool InputPending() { return X11.HookProc && X11.Source->Pending(); }

// One input event to the hook procedure, on the program's one thread. What
// the procedure reads of the screen is read from now on.
void DeliverInput() {
  EVENTMSG M;
  if (!InputPending() || !X11.Source->Next(M)) return;
  X11.Source->StartFreshReads();
  vcl::CallHookProcedure(X11.HookProc, HC_ACTION, 0, reinterpret_cast<LPARAM>(&M));
}

static HHOOK Refuse(const std::string& Why) {
  vcl::Warn("cannot install the input recording hook: %s", Why.c_str());
  return nullptr;
}

}  // namespace x11

using namespace x11;

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  if (idHook != WH_JOURNALRECORD || !lpfn || dwThreadId != 0)
    return Refuse("only a journal-record hook for all threads is offered");
  if (X11.HookProc) return Refuse("a recording hook is already installed");
  std::string Why;
  if (!X11.Source->Start(Why)) return Refuse(Why);
  X11.HookProc = lpfn;
  return OurHookHandle;
}

LRESULT WINAPI CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  if (hhk != OurHookHandle || !X11.HookProc) return 0;
  X11.HookProc = nullptr;
  X11.Source->Stop();
  return 1;
}
