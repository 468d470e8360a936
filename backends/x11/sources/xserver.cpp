// The X server's own screen source: input through RECORD
// (xserver_input.cpp), pixels through GetImage on the root window
// (xserver_pixels.cpp), the primary monitor through XRandR.
#include "backends/x11/x11.h"

namespace x11 {

bool XCursorPos(int& PointerX, int& PointerY) {
  Window RootRet, Child;
  int RootX = 0, RootY = 0, WinX, WinY;
  unsigned Mask;
  if (!XQueryPointer(X11.Dpy, X11.Root, &RootRet, &Child, &RootX, &RootY, &WinX, &WinY, &Mask))
    return false;  // the pointer is on another screen
  TPoint Pointer = RootToScreen(RootX, RootY);
  PointerX = Pointer.X;
  PointerY = Pointer.Y;
  return true;
}

void XScreenSize(int& Width, int& Height) {
  const TMonitor& Primary = PrimaryMonitor();
  Width = Primary.W;
  Height = Primary.H;
}

static int RecordingPollFds(pollfd* Fds, int Room, int&) {
  if (RecordingFd() < 0 || Room < 1) return 0;
  Fds[0] = {RecordingFd(), POLLIN, 0};
  return 1;
}

const TScreenSource XServerSource = {
    .Name = "X server",
    .ServesHere = nullptr,  // everywhere: the last resort
    .Open = nullptr,        // its pixel reads are set up with the connection
    .Start = StartRecording,
    .Stop = StopRecording,
    .Abandon = CloseRecordingConnection,
    .OutputsChanged = nullptr,  // every read asks XRandR's primary afresh
    .PollFds = RecordingPollFds,
    .Read = ReadRecording,
    .Pending = RecordedPending,
    .Next = NextRecorded,
    .StartFreshReads = ForgetReadAhead,
    .CursorPos = XCursorPos,
    .ReadPixel = ReadScreenPixel,
    .ScreenSize = XScreenSize,
};

}  // namespace x11
