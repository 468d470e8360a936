// The simulated message queue: posted actions first, then pending paints.
#include <cstdio>
#include <cstdlib>

#include "backends/headless/state.h"

namespace headless {

using state::Desktop;

void Post(std::function<void()> Action) { Desktop().Queue.push_back({std::move(Action)}); }

void DeliverWindowEvent(backend::WindowId W, const backend::TWindowEvent& Event) {
  if (backend::ReachesWindow(Event.Kind, Window(W).Enabled)) vcl::DispatchWindowEvent(W, Event);
}

void PostWindowEvent(backend::WindowId W, const backend::TWindowEvent& Event) {
  Post([W, Event] { DeliverWindowEvent(W, Event); });
}

// Merged with the newest message when both are movements, as on the real
// systems; a test's own action between them keeps them apart.
void PostInput(UINT Message, int X, int Y) {
  state::TMessage Input{nullptr, true,
                        EVENTMSG{Message, static_cast<UINT>(X), static_cast<UINT>(Y), 0, nullptr}};
  backend::QueueInput(Desktop().Queue, Input, [](const state::TMessage& M) {
    return M.Input && M.Event.message == WM_MOUSEMOVE;
  });
}

int MessagesProcessed() { return Desktop().MessagesProcessed; }


}  // namespace headless

using headless::state::Desktop;
using headless::state::Started;

namespace backend {

bool ProcessMessage() {
  auto& D = Started("ProcessMessage");
  if (!D.Queue.empty()) {
    headless::state::TMessage M = std::move(D.Queue.front());
    D.Queue.pop_front();
    ++D.MessagesProcessed;
    if (!M.Input) {
      M.Action();
      return true;
    }
    if (M.Event.message == WM_MOUSEMOVE)
      headless::SetCursorPos(static_cast<int>(M.Event.paramL), static_cast<int>(M.Event.paramH));
    headless::CallHook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&M.Event));
    return true;
  }
  for (auto& [Id, W] : D.Windows)
    if (W.Dirty && W.Visible && W.Alive) {
      ++D.MessagesProcessed;
      UpdateWindowNow(Id);
      return true;
    }
  return false;
}

void WaitMessage() {
  // Nothing else can post here: a test that waits on an empty queue would
  // hang, so it is a fault of the test.
  for (const auto& [Id, W] : Started("WaitMessage").Windows)
    if (W.Dirty && W.Visible && W.Alive) return;
  if (Desktop().Queue.empty()) {
    std::fprintf(stderr, "headless: the program waits for a message and none is queued\n");
    std::abort();
  }
}

// Each once, as the contract says; a second start-up without a shut-down
// between is refused like any call out of turn. A hook still installed goes
// with the shut-down, as on the real systems.
void StartUp() {
  auto& D = Desktop();
  if (D.Started) headless::state::Refuse("StartUp called again without a ShutDown between");
  D.Started = true;
  D.ApiLog.push_back("StartUp");
}

void ShutDown() {
  auto& D = Started("ShutDown");
  D.Hooks.clear();
  D.Started = false;
  D.ApiLog.push_back("ShutDown");
}

void WakeUp() { Started("WakeUp"); }

}  // namespace backend
