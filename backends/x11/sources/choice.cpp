// The screen source for this session, chosen once at start-up: the first of
// the table that serves here, then opened.
//
// In a Wayland session an X program sees neither the pointer over other
// programs nor their pixels: the image-copy source serves where the
// compositor offers its cursor sessions (sway), the screen cast's elsewhere.
#include <cstdlib>
#include <cstring>

#include "backends/x11/x11.h"

namespace x11 {

// WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
bool WaylandSession() {
  const char* Display = std::getenv("WAYLAND_DISPLAY");
  const char* Type = std::getenv("XDG_SESSION_TYPE");
  return (Display && *Display) || (Type && std::strcmp(Type, "wayland") == 0);
}

// In order of preference; the X server's serves everywhere, as a last resort.
static const TScreenSource* const Sources[] = {
#if TAVELO_IMAGECOPY
    &ImageCopySource,
#endif
#if TAVELO_SCREENCAST
    &ScreenCastSource,
#endif
    &XServerSource,
};

#if !TAVELO_SCREENCAST
// Never made without the screen cast.
void TScreenCastEnd::operator()(TScreenCast*) const {}
#endif
#if !TAVELO_IMAGECOPY
}  // namespace x11
// Built without libwayland: the slot stays empty.
void imagecopy::End(TState*) {}
namespace x11 {
#endif

const TScreenSource& Source() {
#if !TAVELO_SCREENCAST
  if (WaylandSession())
    vcl::Warn("this is a Wayland session, and this Tavelo was built without the screen cast: it sees only its "
              "own windows; log into an X11 session to measure");
#endif
  const TScreenSource* Chosen = &XServerSource;
  for (const TScreenSource* S : Sources)
    if (!S->ServesHere || S->ServesHere()) {
      Chosen = S;
      break;
    }
  if (Chosen->Open) Chosen->Open();
  return *Chosen;
}

}  // namespace x11
