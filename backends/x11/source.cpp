// The screen source, chosen once at start-up, and the X server's own: input
// through RECORD, pixels through GetImage on the root window, the primary
// monitor through XRandR.
//
// Another source (one that reads the screen where the X server cannot see
// all of it) fills a TScreenSource of its own and is picked here.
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

const TScreenSource XServerSource = {
    .Name = "X server",
    .Start = StartRecording,
    .Stop = StopRecording,
    .Drop = DropRecording,
    .Fd = RecordingFd,
    .Read = ReadRecording,
    .Pending = RecordedPending,
    .Next = NextRecorded,
    .BeginMeasurement = ForgetReadAhead,
    .CursorPos = XCursorPos,
    .ReadPixel = ReadScreenPixel,
    .ScreenSize = XScreenSize,
};

const TScreenSource& Source() { return XServerSource; }

}  // namespace x11
