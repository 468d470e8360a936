// Reports from every layer: printed as the real back ends print them, and
// kept for tests to read.
#include <cstdio>
#include <cstdlib>

#include "backends/headless/state.h"

const std::vector<std::string>& headless::Reports() { return state::Desktop().Reports; }
const std::vector<std::string>& headless::Alerts() { return state::Desktop().Alerts; }

void backend::WriteReport(const std::string& Line) {
  std::fputs(Line.c_str(), stderr);
  headless::state::Desktop().Reports.push_back(Line);
}

void backend::ShowAlert(const std::string& Message) { headless::state::Desktop().Alerts.push_back(Message); }

// As the real back ends do, and so a test sees it only from outside the
// process (a death test): the hooks go, then the process, with status 1.
void backend::EndProgram(const std::string& Alert) {
  std::fflush(stderr);
  headless::state::Desktop().Hooks.clear();
  if (!Alert.empty()) ShowAlert(Alert);
  std::exit(1);
}
