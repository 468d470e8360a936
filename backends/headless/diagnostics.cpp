// Reports from every layer: printed as the real back ends print them, and
// kept for tests to read.
#include <cstdio>
#include <cstdlib>

#include "backends/headless/state.h"

const std::vector<std::string>& headless::Problems() { return state::Desktop().Problems; }

void backend::ReportProblem(const std::string& Message) {
  std::fprintf(stderr, "tavelo: %s\n", Message.c_str());
  headless::state::Desktop().Problems.push_back(Message);
}

// As the real back ends do, and so a test sees it only from outside the
// process (a death test): the hooks go, then the process, with status 1.
void backend::ReportFatal(const std::string& Message) {
  std::fprintf(stderr, "tavelo: %s\n", Message.c_str());
  std::fflush(stderr);
  headless::state::Desktop().Hooks.clear();
  std::exit(1);
}
