#include <cstdio>
#include <exception>

#include "ui/main/tavelo.h"
#include "vcl/forms.h"

int main() {
  int ExitCode = 0;
  try {
    TaveloMain();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tavelo: %s\n", E.what());
    ExitCode = 1;
  }
  // The forms go here, the main window's last: that removes the hook.
  DoneApplication();
  return ExitCode;
}
