// The product's side of seams.h: the system's own behaviour.
#include "backends/win32/seams.h"

#include "backends/win32/win32.h"

namespace win32::seams {

HHOOK InstallHook(int Id, HOOKPROC Proc) { return ::SetWindowsHookExA(Id, Proc, GetModuleHandleA(nullptr), 0); }

void HookThreadMessage(UINT, HHOOK) {}

// WindowFromPoint may return a child control, so the check is made on its top-level window. Where
// no window lies under the point the answer is false.
bool HigherIntegrityAt(POINT Where) {
  HWND Window = WindowFromPoint(Where);
  return Window != nullptr && HigherIntegrityThanOurs(GetAncestor(Window, GA_ROOT));
}

void Measuring(POINT, double) {}

bool RefuseScreenCopies() { return false; }

void Measured(int, int, double, double) {}

}  // namespace win32::seams
