// The screen source for this session, chosen once at start-up.
//
// In a Wayland session an X program sees neither the pointer over other
// programs nor their pixels: the screen cast's source is chosen there.
#include <cstdlib>
#include <cstring>

#include "backends/x11/x11.h"

namespace x11 {

// WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
static bool WaylandSession() {
  const char* Display = std::getenv("WAYLAND_DISPLAY");
  const char* Type = std::getenv("XDG_SESSION_TYPE");
  return (Display && *Display) || (Type && std::strcmp(Type, "wayland") == 0);
}

const TScreenSource& Source() {
  if (!WaylandSession()) return XServerSource;
#if TAVELO_SCREENCAST
  return ScreenCastSource;
#else
  vcl::Warn("this is a Wayland session, and this Tavelo was built without the screen cast: it sees only its "
            "own windows; log into an X11 session to measure");
  return XServerSource;
#endif
}

}  // namespace x11
