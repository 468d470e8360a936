// The screen source, chosen once at start-up, and the X server's own: input
// through RECORD, pixels through GetImage on the root window, the primary
// monitor through XRandR.
//
// In a Wayland session the X server sees neither the pointer over other
// programs nor their pixels: the screen cast's source is picked there.
#include "backends/x11/wayland/adapter.h"
#include "backends/x11/wayland/source.h"
#include "backends/x11/x11.h"

namespace x11 {

bool XCursorPos(int& PointerX, int& PointerY) {
  const TMonitor& Primary = PrimaryMonitor();
  Window RootRet, Child;
  int RootX = 0, RootY = 0, WinX, WinY;
  unsigned Mask;
  if (!XQueryPointer(X.Dpy, X.Root, &RootRet, &Child, &RootX, &RootY, &WinX, &WinY, &Mask))
    return false;  // the pointer is on another screen
  PointerX = RootX - Primary.X;
  PointerY = RootY - Primary.Y;
  return true;
}

void XScreenSize(int& Width, int& Height) {
  const TMonitor& Primary = PrimaryMonitor();
  Width = Primary.W;
  Height = Primary.H;
}

static int RecordingPollFds(pollfd* Fds, int Room) {
  if (RecordingFd() < 0 || Room < 1) return 0;
  Fds[0] = {RecordingFd(), POLLIN, 0};
  return 1;
}

const TScreenSource XServerSource = {
    .Name = "X server",
    .Start = StartRecording,
    .Stop = StopRecording,
    .Drop = DropRecording,
    .PollFds = RecordingPollFds,
    .Read = ReadRecording,
    .Pending = RecordedPending,
    .Next = NextRecorded,
    .BeginMeasurement = ForgetReadAhead,
    .CursorPos = XCursorPos,
    .ReadPixel = ReadScreenPixel,
    .ScreenSize = XScreenSize,
};

const TScreenSource& Source() { return wayland::Active() ? WaylandSource : XServerSource; }

}  // namespace x11
