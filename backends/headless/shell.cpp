// The simulated shell: requests are recorded, none is carried out.
#include "backends/headless/state.h"

const std::vector<headless::TShellRequest>& headless::ShellRequests() {
  return state::Desktop().ShellRequests;
}

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, int nShowCmd) {
  auto& D = headless::state::Started("ShellExecuteA");
  D.ApiLog.push_back("ShellExecuteA");
  D.ShellRequests.push_back({hwnd, lpOperation != nullptr ? lpOperation : "",
                             lpFile != nullptr ? lpFile : "", lpParameters == nullptr,
                             lpDirectory == nullptr, nShowCmd});
  // Greater than 32: success.
  return reinterpret_cast<HINSTANCE>(std::intptr_t{42});
}
