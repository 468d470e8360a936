// The simulated hook table and input delivery.
#include "backends/headless/state.h"

namespace headless {

using state::Desktop;

const std::vector<TInstalledHook>& Hooks() { return Desktop().Hooks; }
const std::vector<TInstalledHook>& HookRequests() { return Desktop().HookRequests; }
void RefuseHooks(bool Refuse) { Desktop().RefuseHooks = Refuse; }

LRESULT CallHook(int Code, WPARAM wParam, LPARAM lParam) {
  // Hooks keeps the newest first, so the first match is the newest journal hook, and an older one
  // is not called after it. With none installed the result is 0.
  for (const TInstalledHook& H : Desktop().Hooks)
    if (H.IdHook == WH_JOURNALRECORD) return vcl::CallHookProcedure(H.Proc, Code, wParam, lParam);
  return 0;
}

const std::vector<TNextHookCall>& NextHookCalls() { return Desktop().NextHookCalls; }
void SetNextHookResult(LRESULT Result) { Desktop().NextHookResult = Result; }
int UnhookCalls() { return Desktop().UnhookCalls; }

}  // namespace headless

using headless::state::Desktop;
using headless::state::Started;

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  auto& D = Started("SetWindowsHookExA");
  D.ApiLog.push_back("SetWindowsHookExA");
  headless::TInstalledHook Hook{nullptr, idHook, lpfn, hmod, dwThreadId};
  bool Accepted = !D.RefuseHooks && idHook == WH_JOURNALRECORD && lpfn != nullptr;
  if (Accepted) Hook.Handle = reinterpret_cast<HHOOK>(D.NextHookHandle++);
  D.HookRequests.push_back(Hook);
  if (!Accepted) return nullptr;
  // The newest hook is called first.
  D.Hooks.insert(D.Hooks.begin(), Hook);
  return Hook.Handle;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  Started("CallNextHookEx").NextHookCalls.push_back({hhk, nCode, wParam, lParam});
  return Desktop().NextHookResult;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  auto& D = Started("UnhookWindowsHookEx");
  ++D.UnhookCalls;
  D.ApiLog.push_back("UnhookWindowsHookEx");
  for (auto It = D.Hooks.begin(); It != D.Hooks.end(); ++It)
    if (It->Handle == hhk && hhk != nullptr) {
      D.Hooks.erase(It);
      return 1;
    }
  return 0;
}
