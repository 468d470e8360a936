// The image-copy source's state, in the back end's state (X11.ImageCopy):
// its rules, its layout, its Wayland session (one owner: this slot), the
// actions asked for and not yet done, and the pointer as last followed.
#pragma once

#include <memory>
#include <vector>

#include "backends/x11/sources/imagecopy_layout.h"
#include "backends/x11/sources/imagecopy_rules.h"
#include "backends/x11/sources/imagecopy_session.h"
#include "winapi/winapi.h"

namespace imagecopy {

struct TState {
  TRules Rules;
  TLayout Layout;
  std::unique_ptr<TSession> Session;
  std::vector<TAction> Todo;
  // The newest pointer position (screen coordinates), and the movement
  // waiting for the hook.
  bool PointerKnown = false, MovementWaiting = false;
  POINT PointerAt{0, 0}, MovementAt{0, 0};
  DWORD MovementTime = 0;
  // When the session was last served (CLOCK_MONOTONIC, ns), and reads since
  // the clock was last asked.
  long long LastServed = 0;
  unsigned ReadsSinceClock = 0;
};

}  // namespace imagecopy
