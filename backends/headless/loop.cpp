// The simulated message queue: posted actions first, then pending paints.
#include <cstdio>
#include <cstdlib>

#include "backends/headless/state.h"

namespace headless {

using state::Desktop;

void Post(std::function<void()> Action) { Desktop().Queue.push_back(std::move(Action)); }

void PostWindowEvent(backend::WindowId W, const backend::TWindowEvent& Event) {
  Post([W, Event] {
    if (Window(W).Enabled || Event.Kind == backend::TEventKind::Paint) vcl::DispatchWindowEvent(W, Event);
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
    auto Action = std::move(D.Queue.front());
    D.Queue.pop_front();
    ++D.MessagesProcessed;
    Action();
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
