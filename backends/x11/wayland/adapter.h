// The Wayland screen source as the X11 back end sees it: the same table of
// operations as the X server's own source.
#pragma once

#include "backends/x11/x11.h"

namespace x11 {

extern const TScreenSource WaylandSource;

}  // namespace x11
