// The screen's pixel density.
#include <windows.h>

#include "backends/win32/dpi.h"
#include "backends/win32/win32.h"

namespace backend {

// With per-monitor awareness declared in the manifest this is the system's
// density (the primary display's at log-on), and the system does not scale
// our pixels; a window on another display learns its own from WM_DPICHANGED.
int ScreenPixelsPerInch() { return static_cast<int>(win32::SystemDpi()); }

}  // namespace backend
