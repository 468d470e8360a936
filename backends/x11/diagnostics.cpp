// The one way the X11 back end reports: ReportProblem for what the program
// survives, ReportFatal for what it cannot, and X errors turned into them.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "backends/x11/x11.h"

namespace x11 {

// Every X error ends the program: the only requests of ours that may fail in
// the normal run of things, the pixel reads, take their errors themselves.
static int OnXError(Display* D, XErrorEvent* E) {
  if (D != X.Dpy) X.Dying = true;  // the recording connection itself failed: leave it alone
  char Text[256] = "";
  XGetErrorText(D, E->error_code, Text, sizeof Text);
  char Request[64];
  std::snprintf(Request, sizeof Request, "%d", E->request_code);
  char RequestName[128] = "";
  XGetErrorDatabaseText(D, "XRequest", Request, "", RequestName, sizeof RequestName);
  backend::ReportFatal(Format("X error: %s in request %s%s(%d.%d) on resource 0x%lx", Text,
                              RequestName, RequestName[0] ? " " : "", E->request_code,
                              E->minor_code, E->resourceid));
}

static int OnXIOError(Display* D) {
  X.Dying = true;  // no request may go to the lost server, not even to remove the hook
  backend::ReportFatal(Format("lost the connection to X display \"%s\"", DisplayString(D)));
}

void InstallErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

}  // namespace x11

using namespace x11;

void backend::ReportProblem(const std::string& Message) {
  std::fprintf(stderr, "tavelo: %s\n", Message.c_str());
}

// Ends the process at once: the component layer's objects still point at
// windows of a connection that can no longer be trusted. The input hook goes
// first, so that the user's desktop is left as it was.
void backend::ReportFatal(const std::string& Message) {
  std::fprintf(stderr, "tavelo: %s\n", Message.c_str());
  if (!X.Dying) {
    X.Dying = true;
    X.HookProc = nullptr;
    if (X.Source) X.Source->Abandon();
  }
  std::fflush(stderr);
  _exit(1);
}
