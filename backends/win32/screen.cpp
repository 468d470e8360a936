// The screen's pixel density.
#include <windows.h>

#include "backends/win32/win32.h"

namespace backend {

int ScreenPixelsPerInch() {
  // With per-monitor awareness declared in the manifest this is the primary
  // display's real density, and the system does not scale our pixels.
  HDC Screen = GetDC(nullptr);
  int PixelsPerInch = Screen != nullptr ? GetDeviceCaps(Screen, LOGPIXELSY) : 96;
  if (Screen != nullptr) ReleaseDC(nullptr, Screen);
  return PixelsPerInch;
}

}  // namespace backend
