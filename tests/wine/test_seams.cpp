// The Wine tests' build of the program (tavelo_lowlevel) meets the system
// here instead of in backends/win32/seams.cpp, and only here:
// - every journal-record hook is refused, as on current Windows, so the
//   low-level hook stands in;
// - the hook thread removes its hook without a word when it gets the
//   registered message "TaveloTestDropHook", as Windows removes a low-level
//   hook that answered late (winprobe drop-hook);
// - a window captioned "elevated" (winprobe elevated) stands for one of a
//   higher integrity level, over which Windows calls no hook of ours;
// - each measurement prints "measured X,Y MS" on stdout: where, and how long
//   after a hook (or the watch) noted it; and once it is made, "reads T
//   transfers P pixels R ms reading A ms in all": the strips it copied from
//   the screen, the pixels it read one at a time (GetPixel), the time its
//   reads took, and the whole call's (the readout painted included);
// - with TAVELO_TEST_REFUSE_COPIES=1 in its environment every copy of the
//   screen's strips is refused, as on a secure desktop.
#include <cstdio>
#include <cstdlib>

#include "backends/win32/seams.h"
#include "backends/win32/win32.h"

namespace win32::seams {

HHOOK InstallHook(int Id, HOOKPROC Proc) {
  if (Id == WH_JOURNALRECORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return ::SetWindowsHookExA(Id, Proc, GetModuleHandleA(nullptr), 0);
}

void HookThreadMessage(UINT Message, HHOOK Hook) {
  static const UINT DropHook = RegisterWindowMessageA("TaveloTestDropHook");
  if (Message == DropHook && Hook != nullptr) ::UnhookWindowsHookEx(Hook);  // the handle stays ours
}

bool HigherIntegrityAt(POINT Where) {
  HWND Window = WindowFromPoint(Where);
  if (Window == nullptr) return false;
  Window = GetAncestor(Window, GA_ROOT);
  char Caption[16] = "";
  GetWindowTextA(Window, Caption, sizeof Caption);
  return lstrcmpA(Caption, "elevated") == 0 || HigherIntegrityThanOurs(Window);
}

void Measuring(POINT Where, double SinceNotedMs) {
  std::printf("measured %ld,%ld %.2f\n", Where.x, Where.y, SinceNotedMs);
  std::fflush(stdout);
}

bool RefuseScreenCopies() {
  const char* Refuse = std::getenv("TAVELO_TEST_REFUSE_COPIES");
  return Refuse != nullptr && lstrcmpA(Refuse, "1") == 0;
}

void Measured(int Transfers, int PixelReads, double ReadingMs, double AllMs) {
  std::printf("reads %d transfers %d pixels %.2f ms reading %.2f ms in all\n", Transfers, PixelReads, ReadingMs,
              AllMs);
  std::fflush(stdout);
}

}  // namespace win32::seams
