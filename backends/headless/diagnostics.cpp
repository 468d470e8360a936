// Reports from every layer: printed as the real back ends print them, and
// kept for tests to read.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "backends/headless/state.h"

const std::vector<std::string>& headless::Reports() { return state::Desktop().Reports; }
const std::vector<std::string>& headless::Alerts() { return state::Desktop().Alerts; }
void headless::WhileEnding(std::function<void()> Fault) {
  state::Desktop().WhileEnding = std::move(Fault);
}

void backend::WriteReport(const std::string& Line) {
  std::fputs(Line.c_str(), stderr);
  headless::state::Desktop().Reports.push_back(Line);
}

void backend::ShowAlert(const std::string& Message) { headless::state::Desktop().Alerts.push_back(Message); }

// As the real back ends do, and so a test sees it only from outside the
// process (a death test): the hooks go, then the process, with status 1.
void backend::EndProgram(const std::string& Alert) {
  std::fflush(stderr);
  auto& D = headless::state::Desktop();
  D.Hooks.clear();
  if (auto Fault = std::exchange(D.WhileEnding, nullptr)) Fault();
  if (!Alert.empty()) ShowAlert(Alert);
  std::exit(1);
}
