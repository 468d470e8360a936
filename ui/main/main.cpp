#include <exception>

#include "ui/main/tavelo.h"
#include "vcl/diagnostics.h"
#include "vcl/forms.h"

int main() {
  try {
    TaveloMain();
  } catch (const std::exception& E) {
    // Only start-up lets an error through (a form that cannot be loaded): the
    // program cannot run. The forms made so far go first, which removes the hook.
    DoneApplication();
    vcl::Fatal("%s", E.what());
  }
  // The forms go here, the main window's last: that removes the hook.
  DoneApplication();
  return 0;
}
