// Delivering reports (stderr; a message window of our own for what the user
// must act on, alert.cpp) and the X error handlers, which make every X error
// of ours fatal.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "backends/x11/x11.h"

namespace x11 {

// Every X error ends the program: the only requests of ours that may fail in
// the normal run of things, the pixel reads, take their errors themselves.
static int OnXError(Display* D, XErrorEvent* E) {
  if (D != X11.Dpy) X11.Dying = true;  // the recording connection itself failed: leave it alone
  char Text[256] = "";
  XGetErrorText(D, E->error_code, Text, sizeof Text);
  char Request[64];
  std::snprintf(Request, sizeof Request, "%d", E->request_code);
  char RequestName[128] = "";
  XGetErrorDatabaseText(D, "XRequest", Request, "", RequestName, sizeof RequestName);
  vcl::Fatal("X error: %s in request %s%s(%d.%d) on resource 0x%lx", Text, RequestName,
             RequestName[0] ? " " : "", E->request_code, E->minor_code, E->resourceid);
}

static int OnXIOError(Display* D) {
  X11.Dying = true;  // no request may go to the lost server, not even to remove the hook
  vcl::Fatal("lost the connection to X display \"%s\"", DisplayString(D));
}

void InstallErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

}  // namespace x11

using namespace x11;

void backend::WriteReport(const std::string& Line) { std::fputs(Line.c_str(), stderr); }

void backend::ShowAlert(const std::string& Message) { ShowAlertWindow(Message); }

// Ends the process at once: the component layer's objects still point at
// windows of a connection that can no longer be trusted. The input hook goes
// first, so that the user's desktop is left as it was; the recording
// connection is cut, so the server stops recording even when the main
// connection is lost.
void backend::EndProgram(const std::string& Alert) {
  if (!X11.Dying) {
    X11.Dying = true;
    X11.HookProc = nullptr;
    if (X11.Source) X11.Source->Abandon();
  }
  std::fflush(stderr);
  if (!Alert.empty()) ShowAlertWindow(Alert);
  _exit(1);
}
