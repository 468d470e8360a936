// The connection to the X server and what happens when it fails.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "backends/x11/x11.h"

namespace x11 {

Display* Dpy = nullptr;
int Scr = 0;
Window Root = 0;
Visual* Vis = nullptr;
Colormap Cmap = 0;
int Depth = 0;

static bool Dying = false;

static void vprint(const char* Format, va_list Args) {
  std::fputs("tavelo: ", stderr);
  std::vfprintf(stderr, Format, Args);
  std::fputc('\n', stderr);
}

void warn(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  vprint(Format, Args);
  va_end(Args);
}

// Ends the process at once: the component layer's objects still point at
// windows of a connection that can no longer be trusted.
void die(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  vprint(Format, Args);
  va_end(Args);
  if (!Dying) {
    Dying = true;
    DropRecordConnection();
  }
  std::fflush(stderr);
  _exit(1);
}

static int OnXError(Display* D, XErrorEvent* E) {
  if (D != Dpy) Dying = true;  // the recording connection itself failed: leave it alone
  char Text[256] = "";
  XGetErrorText(D, E->error_code, Text, sizeof Text);
  char Request[64];
  std::snprintf(Request, sizeof Request, "%d", E->request_code);
  char RequestName[128] = "";
  XGetErrorDatabaseText(D, "XRequest", Request, "", RequestName, sizeof RequestName);
  die("X error: %s in request %s%s(%d.%d) on resource 0x%lx", Text, RequestName,
      RequestName[0] ? " " : "", E->request_code, E->minor_code, E->resourceid);
}

static int OnXIOError(Display* D) {
  Dying = true;  // no request may go to the lost server, not even to remove the hook
  die("lost the connection to X display \"%s\"", DisplayString(D));
}

Display* Connect() {
  if (Dpy) return Dpy;
  Dpy = XOpenDisplay(nullptr);
  if (!Dpy) die("cannot open X display \"%s\"", XDisplayName(nullptr));
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  Scr = DefaultScreen(Dpy);
  Root = RootWindow(Dpy, Scr);
  Vis = DefaultVisual(Dpy, Scr);
  Cmap = DefaultColormap(Dpy, Scr);
  Depth = DefaultDepth(Dpy, Scr);
  WatchScreenChanges();
  return Dpy;
}

Atom AtomOf(const char* Name) { return XInternAtom(Connect(), Name, False); }

}  // namespace x11
