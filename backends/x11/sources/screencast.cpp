// The screen cast's screen source: what the X11 back end asks instead of the
// X server in a Wayland session, where an X program sees neither the pointer
// over other programs nor their pixels. Pointer movements come from the
// streams' cursor metadata, pixels from their newest frames, in screen
// coordinates: the frame pixels of the desktop's primary monitor
// (screencast_map.h).
//
// Input is pointer movements only: a screen cast carries no keys or buttons,
// and the hook procedure measures only movements anyway. Only whole monitors
// are taken. When the desktop ends the session (mutter does on a display
// change) or a monitor's size changes, a new one is made at once with the
// newest restore token, without a dialog where the portal allows it; a
// failure is reported once (what the user must act on as an alert), and the
// source then stays silent, with the hook still installed.
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends/x11/sources/screencast_portal.h"
#include "backends/x11/sources/screencast_stream.h"
#include "backends/x11/sources/screencast_token.h"
#include "backends/x11/x11.h"

namespace x11 {

using screencast::TFramePoint;
using screencast::TPortal;
using screencast::TPortalStream;
using screencast::TStreamGeometry;
using screencast::TStreams;
using screencast::DeleteToken;
using screencast::ReadToken;
using screencast::SaveToken;

// A measurement never reads a frame older than one that arrived before it
// started: reads serve the streams again once they were served longer ago.
static const long long ReadFreshnessNs = 200000;
// A resumed session shows its first frame within this time, or the
// sharing counts as ended.
static const long long ResumeWithinNs = 10000000000LL;

static long long Now() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000000000LL + T.tv_nsec;
}

static void SayNotResumed() {
  vcl::Alert("screen sharing ended (%s) and could not be resumed: start Tavelo again to measure",
             X.Cast.EndReason.c_str());
}

// The session's end, asked for inside its own callbacks: the next Read
// makes a new one. A resumed session that ends before its first frame is
// not resumed again.
static void Ended(const std::string& Why) {
  TScreenCast& C = X.Cast;
  if (C.Failed || C.Restart != TScreenCast::TRestart::No) return;
  if (C.Resuming) {
    C.Failed = true;
    C.Pending = false;
    SayNotResumed();
    return;
  }
  C.Restart = TScreenCast::TRestart::Resume;
  C.EndReason = Why;
}

// Every failure of the handshake leaves the program unable to measure
// until the user acts: an alert.
static void PortalFailed(const std::string& Why) {
  TScreenCast& C = X.Cast;
  if (C.Failed) return;
  C.Failed = true;
  C.Pending = false;
  if (C.Resuming)
    SayNotResumed();
  else
    vcl::Alert("%s", Why.c_str());
  // Torn down on the next Read: this runs inside the portal's own callbacks.
}

static void OnPointer(int Stream, int FrameX, int FrameY) {
  TScreenCast& C = X.Cast;
  POINT P;
  if (!C.Tracker.Report(C.Map, Stream, FrameX, FrameY, P)) return;
  if (C.Known && P.x == C.Last.x && P.y == C.Last.y) return;  // a frame without a movement
  C.Known = true;
  C.Last = C.Queued = P;
  C.QueuedTime = static_cast<DWORD>(Now() / 1000000);
  C.Pending = true;  // a movement still waiting is replaced by the newer one
}

// The compositor sends a monitor's frames only when its picture changes:
// repainting our own windows makes it send one.
static void RepaintOwnWindows() {
  for (auto& [Id, W] : X.Wins)
    if (W->Mapped && !W->Gone) AddDamage(*W, {0, 0, W->W, W->H});
}

// The desktop's primary monitor as XRandR 1.5 gives it (both GNOME and KDE
// tell XWayland which output is primary); an empty name when none is flagged.
static screencast::TXPrimary XPrimary() {
  screencast::TXPrimary P;
  int EventBase, ErrorBase, Major = 0, Minor = 0;
  if (!XRRQueryExtension(X.Dpy, &EventBase, &ErrorBase) || !XRRQueryVersion(X.Dpy, &Major, &Minor) ||
      (Major == 1 && Minor < 5))
    return P;
  int Count = 0;
  XRRMonitorInfo* Monitors = XRRGetMonitors(X.Dpy, X.Root, True, &Count);
  for (int I = 0; Monitors && I < Count; ++I) {
    if (!Monitors[I].primary) continue;
    char* Name = XGetAtomName(X.Dpy, Monitors[I].name);
    P.Name = Name ? Name : "?";
    if (Name) XFree(Name);
    P.X = Monitors[I].x;
    P.Y = Monitors[I].y;
    P.Width = Monitors[I].width;
    P.Height = Monitors[I].height;
  }
  if (Monitors) XRRFreeMonitors(Monitors);
  P.RootWidth = DisplayWidth(X.Dpy, X.Scr);
  P.RootHeight = DisplayHeight(X.Dpy, X.Scr);
  return P;
}

static bool WholeMonitor(const TPortalStream& S) {
  return S.HasPosition && (S.SourceType == 0 || S.SourceType == screencast::MonitorSource);
}

static void OnStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  TScreenCast& C = X.Cast;
  SaveToken(C.Portal->NewRestoreToken());
  for (const TPortalStream& S : Streams)
    if (!WholeMonitor(S)) {
      close(Fd);
      DeleteToken();  // it would restore the same choice
      vcl::Warn("the shared screen is not a whole monitor (a workspace, region or virtual screen has no place "
                "on the desktop to measure): share whole monitors in the dialog that follows");
      C.Restart = TScreenCast::TRestart::AskAgain;
      return;
    }
  std::vector<TStreamGeometry> Geometry;
  std::vector<std::string> MappingIds;
  std::vector<std::uint32_t> Nodes;
  for (const TPortalStream& S : Streams) {
    Geometry.push_back(S.Geometry);
    MappingIds.push_back(S.MappingId);
    Nodes.push_back(S.Node);
  }
  screencast::TXPrimary Primary = XPrimary();
  int Shown = screencast::FindPrimary(Geometry, MappingIds, Primary);
  C.Map.SetStreams(Geometry, Shown);
  C.Tracker.Reset();
  if (Shown < 0 && !Primary.Name.empty())
    vcl::Warn("the desktop's primary monitor (%s) is not among the shared ones: the monitor at the desktop's "
              "top-left corner counts as the primary; share the primary too to measure on it",
              Primary.Name.c_str());
  C.Streams = new TStreams;
  C.Streams->OnPointer = OnPointer;
  C.Streams->OnFrameSize = [](int Stream, int W, int H) { X.Cast.Map.SetFrameSize(Stream, W, H); };
  C.Streams->OnSizeChanged = [](int, int, int) { Ended("a monitor's size changed"); };
  C.Streams->OnEnded = Ended;
  C.Streams->OnNoFrameYet = [](int) { RepaintOwnWindows(); };
  C.Streams->OnSlowStart = [](int Seconds) {
    vcl::Warn("the screen cast has not started after %d seconds; measuring begins once it does", Seconds);
  };
  C.Streams->Connect(Fd, Nodes);
}

// The dialog's parent: the program's first window, its main one.
static std::string ParentWindow() {
  for (auto& [Id, W] : X.Wins)
    if (W->Mapped && !W->Gone) {
      char Text[32];
      std::snprintf(Text, sizeof Text, "x11:%lx", static_cast<unsigned long>(Id));
      return Text;
    }
  return "";
}

static void BeginSession(bool WithToken) {
  TScreenCast& C = X.Cast;
  C.Portal = new TPortal;
  C.Portal->OnStarted = OnStarted;
  C.Portal->OnFailed = PortalFailed;
  C.Portal->OnClosed = [] { Ended("the desktop closed the screen-sharing session"); };
  C.Portal->OnTokenRejected = DeleteToken;
  C.Portal->Begin(WithToken ? ReadToken() : "", ParentWindow());
}

static void EndSession() {
  TScreenCast& C = X.Cast;
  delete C.Streams;
  C.Streams = nullptr;
  delete C.Portal;  // closing the portal's connection ends the session
  C.Portal = nullptr;
  C.Map = {};
  C.Tracker.Reset();
  C.Pending = false;
}

static bool Start(std::string&) {
  TScreenCast& C = X.Cast;
  if (C.Portal || C.Failed) return true;
  BeginSession(true);
  return true;
}

static void Stop() {
  EndSession();
  X.Cast.Restart = TScreenCast::TRestart::No;
  X.Cast.Resuming = false;
}

// Nothing that may wait: the process ends right after, and its exit closes
// the PipeWire socket; the bus connection is cut without a flush.
static void Abandon() {
  if (X.Cast.Portal) X.Cast.Portal->Abandon();
}

static int PollFds(pollfd* Fds, int Room, int& TimeoutMs) {
  TScreenCast& C = X.Cast;
  int Count = 0;
  if (C.Portal && C.Portal->Fd() >= 0 && Count < Room) {
    Fds[Count++] = {C.Portal->Fd(), C.Portal->Events(), 0};
    int Portal = C.Portal->TimeoutMs();
    if (Portal >= 0 && (TimeoutMs < 0 || Portal < TimeoutMs)) TimeoutMs = Portal;
  }
  if (C.Streams && C.Streams->Fd() >= 0 && Count < Room) Fds[Count++] = {C.Streams->Fd(), POLLIN, 0};
  if (C.Resuming) {  // woken to give up on time
    long long Left = (C.ResumeDeadline - Now()) / 1000000 + 1;
    int Ms = Left < 0 ? 0 : static_cast<int>(std::min(Left, 60000LL));
    if (TimeoutMs < 0 || Ms < TimeoutMs) TimeoutMs = Ms;
  }
  return Count;
}

static void Read() {
  TScreenCast& C = X.Cast;
  if (C.Portal) C.Portal->Dispatch();
  if (C.Streams) {
    C.Streams->Dispatch();
    C.LastServed = Now();
    if (C.Resuming && C.Map.Primary() >= 0 && C.Streams->Frame(C.Map.Primary()).Data) C.Resuming = false;
  }
  if (C.Resuming && !C.Failed && Now() > C.ResumeDeadline) {
    C.Failed = true;
    SayNotResumed();
  }
  if (C.Failed) {
    Stop();
  } else if (C.Restart != TScreenCast::TRestart::No) {
    bool Resume = C.Restart == TScreenCast::TRestart::Resume;
    EndSession();
    C.Restart = TScreenCast::TRestart::No;
    C.Resuming = Resume;
    C.ResumeDeadline = Now() + ResumeWithinNs;
    BeginSession(Resume);
  }
}

// A movement waits for the frames it is measured on: those of the primary
// monitor (whose width and height the runs cover) and of the monitor under
// the pointer. Measured without pixels it would read as one flat screen.
static bool HaveFrames() {
  const TScreenCast& C = X.Cast;
  if (!C.Streams) return false;
  TFramePoint Under;
  if (C.Map.Primary() < 0 || !C.Streams->Frame(C.Map.Primary()).Data) return false;
  return C.Map.ToFrame(C.Queued.x, C.Queued.y, Under) && C.Streams->Frame(Under.Stream).Data;
}

static bool Pending() { return X.Cast.Pending && HaveFrames(); }

static bool Next(EVENTMSG& Message) {
  if (!Pending()) return false;
  TScreenCast& C = X.Cast;
  C.Pending = false;
  Message = {};
  Message.message = WM_MOUSEMOVE;
  Message.paramL = static_cast<UINT>(C.Queued.x);  // already in screen coordinates
  Message.paramH = static_cast<UINT>(C.Queued.y);
  Message.time = C.QueuedTime;
  return true;
}

static bool CursorPos(int& PointerX, int& PointerY) {
  const TScreenCast& C = X.Cast;
  if (!C.Known) return XCursorPos(PointerX, PointerY);  // none streamed yet
  PointerX = C.Last.x;
  PointerY = C.Last.y;
  return true;
}

static COLORREF ReadPixel(int ScreenX, int ScreenY) {
  TScreenCast& C = X.Cast;
  if (!C.Streams) return CLR_INVALID;
  // The loop serves the streams just before it hands a movement to the
  // hook; during the measurement the clock (which costs about as much as a
  // read) is asked every 32nd read, a few microseconds of reading.
  if ((++C.ReadsSinceClock & 31) == 0 && Now() - C.LastServed > ReadFreshnessNs) {
    C.Streams->Dispatch();
    C.LastServed = Now();
  }
  TFramePoint F;
  if (!C.Map.ToFrame(ScreenX, ScreenY, F)) return CLR_INVALID;
  return screencast::FramePixel(C.Streams->Frame(F.Stream), F.X, F.Y);
}

static void ScreenSize(int& Width, int& Height) {
  const TScreenCast& C = X.Cast;
  if (C.Map.PrimaryWidth() <= 0) return XScreenSize(Width, Height);
  Width = C.Map.PrimaryWidth();
  Height = C.Map.PrimaryHeight();
}

const TScreenSource ScreenCastSource = {
    .Name = "screen cast",
    .Start = Start,
    .Stop = Stop,
    .Abandon = Abandon,
    .PollFds = PollFds,
    .Read = Read,
    .Pending = Pending,
    .Next = Next,
    // Serves the streams once more, so that the measurement reads the newest frames.
    .StartFreshReads = Read,
    .CursorPos = CursorPos,
    .ReadPixel = ReadPixel,
    .ScreenSize = ScreenSize,
};

void ScreenCastCounts(long& Frames, long& PointerOnly, long& Copies) {
  long Corrupted;
  Frames = PointerOnly = Copies = Corrupted = 0;
  if (X.Cast.Streams) X.Cast.Streams->Counts(Frames, PointerOnly, Corrupted, Copies);
}

}  // namespace x11
