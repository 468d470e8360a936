// Integrity levels: Windows calls no hook of a process for input to windows
// of a process with a higher integrity level (User Interface Privilege
// Isolation), though the hook stays installed.
// https://learn.microsoft.com/windows/win32/winauto/uiauto-securityoverview (UIPI)
// https://learn.microsoft.com/windows/win32/secauthz/mandatory-integrity-control
#include "backends/win32/win32.h"

namespace win32 {
namespace {

// The integrity level of a process (the last sub-authority of its token's
// mandatory label); false where it cannot be read.
bool IntegrityOf(HANDLE Process, DWORD& Level) {
  HANDLE Token = nullptr;
  if (!OpenProcessToken(Process, TOKEN_QUERY, &Token)) return false;
  alignas(TOKEN_MANDATORY_LABEL) BYTE Buffer[64];
  DWORD Size = 0;
  bool Read = GetTokenInformation(Token, TokenIntegrityLevel, Buffer, sizeof Buffer, &Size) != FALSE;
  CloseHandle(Token);
  if (!Read) return false;
  PSID Sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(Buffer)->Label.Sid;
  Level = *GetSidSubAuthority(Sid, *GetSidSubAuthorityCount(Sid) - 1u);
  return true;
}

}  // namespace

bool HigherIntegrityThanOurs(HWND Window) {
  DWORD Id = 0;
  if (Window == nullptr || GetWindowThreadProcessId(Window, &Id) == 0 || Id == GetCurrentProcessId())
    return false;
  DWORD Ours = 0, Theirs = 0;
  if (!IntegrityOf(GetCurrentProcess(), Ours)) return false;
  // A process of a higher level may refuse to be looked at: that is an answer too.
  HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (Process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  bool Read = IntegrityOf(Process, Theirs);
  DWORD Error = GetLastError();
  CloseHandle(Process);
  if (!Read) return Error == ERROR_ACCESS_DENIED;
  return Theirs > Ours;
}

}  // namespace win32
