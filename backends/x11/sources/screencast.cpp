// The screen cast's screen source: what the X11 back end asks instead of the
// X server in a Wayland session, where an X program sees neither the pointer
// over other programs nor their pixels. Pointer movements come from the
// streams' cursor metadata, pixels from their newest frames, in screen
// coordinates: the frame pixels of the desktop's primary monitor
// (screencast_map.h).
//
// Input is pointer movements only: a screen cast carries no keys or buttons,
// and the hook procedure measures only movements anyway. Only whole monitors
// are taken.
//
// With more than one monitor shared, the pixels come from a second session
// of the same monitors with the pointer hidden, restored from the first's
// permission without a dialog. mutter 48 starves monitor streams that carry
// the pointer as metadata: whenever any view prepares a frame, every such
// stream whose own view has nothing to redraw records a pointer-only
// buffer, and a full frame less than a refresh interval after one is
// skipped as "too early" and retried from a timer whose redraw makes the
// other stream record a pointer-only buffer in turn
// (meta-screen-cast-monitor-stream-src.c: on_prepare_frame,
// sync_cursor_state; meta-screen-cast-stream-src.c:
// meta_screen_cast_stream_src_maybe_record_frame_with_timestamp). Two such
// streams send pixels seldom or never. Streams without the pointer take no
// part in that and send a frame whenever their monitor is painted; as the
// pointer's streams keep mutter repainting, they would be recorded many
// times a second with nothing changing, so they run only while the pointer
// moves, and a while after.
//
// When the desktop ends the session (mutter does on a display change) or a
// monitor's size changes, a new one is made at once with the newest restore
// token, without a dialog where the portal allows it; a failure is reported
// once (what the user must act on as an alert), and the source then stays
// silent, with the hook still installed.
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
using screencast::TFrameView;
using screencast::TPointerMode;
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
// How long the pixel session's streams run on after the pointer stopped.
static const long long PixelsLingerNs = 2000000000LL;

static long long Now() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000000000LL + T.tv_nsec;
}

static void SayNotResumed() {
  vcl::Alert("screen sharing ended (%s) and could not be resumed: start Tavelo again to measure",
             X11.Cast.EndReason.c_str());
}

// The session's end, asked for inside its own callbacks: the next Read
// makes a new one. A resumed session that ends before its first frame is
// not resumed again.
static void Ended(const std::string& Why) {
  TScreenCast& C = X11.Cast;
  if (C.Failed || C.Restart != TScreenCast::TRestart::No) return;
  if (C.Resuming) {
    C.Failed = true;
    C.MovementWaiting = false;
    SayNotResumed();
    return;
  }
  C.Restart = TScreenCast::TRestart::Resume;
  C.EndReason = Why;
}

// Every failure of the handshake leaves the program unable to measure
// until the user acts: an alert.
static void PortalFailed(const std::string& Why) {
  TScreenCast& C = X11.Cast;
  if (C.Failed) return;
  C.Failed = true;
  C.MovementWaiting = false;
  if (C.Resuming)
    SayNotResumed();
  else
    vcl::Alert("%s", Why.c_str());
  // Torn down on the next Read: this runs inside the portal's own callbacks.
}

static void OnPointer(int Stream, int FrameX, int FrameY) {
  TScreenCast& C = X11.Cast;
  POINT P;
  if (!C.Tracker.Report(C.Map, Stream, FrameX, FrameY, P)) return;
  if (C.PointerKnown && P.x == C.PointerAt.x && P.y == C.PointerAt.y) return;  // a frame without a movement
  C.PointerKnown = true;
  C.PointerAt = C.MovementAt = P;
  C.MovementTime = static_cast<DWORD>(Now() / 1000000);
  C.MovementWaiting = true;  // a movement still waiting is replaced by the newer one
  // Measured once the restarted streams have sent frames painted after it.
  C.PixelsWantedUntil = Now() + PixelsLingerNs;
  if (C.PixelStreams && !C.PixelsActive) {
    C.PixelStreams->SetActive(true);
    C.PixelsActive = true;
  }
}

// The compositor sends a monitor's frames only when its picture changes:
// repainting our own windows makes it send one.
static void RepaintOwnWindows() {
  for (auto& [Id, W] : X11.Wins)
    if (W->Mapped && !W->Gone) AddDamage(*W, {0, 0, W->Width, W->Height});
}

// The desktop's primary monitor as XRandR 1.5 gives it (both GNOME and KDE
// tell XWayland which output is primary); an empty name when none is flagged.
static screencast::TXPrimary XPrimary() {
  screencast::TXPrimary P;
  int EventBase, ErrorBase, Major = 0, Minor = 0;
  if (!XRRQueryExtension(X11.Dpy, &EventBase, &ErrorBase) || !XRRQueryVersion(X11.Dpy, &Major, &Minor) ||
      (Major == 1 && Minor < 5))
    return P;
  int Count = 0;
  XRRMonitorInfo* Monitors = XRRGetMonitors(X11.Dpy, X11.Root, True, &Count);
  for (int I = 0; Monitors && I < Count; ++I) {
    if (!Monitors[I].primary) continue;
    char* Name = XGetAtomName(X11.Dpy, Monitors[I].name);
    P.Name = Name ? Name : "?";
    if (Name) XFree(Name);
    P.X = Monitors[I].x;
    P.Y = Monitors[I].y;
    P.Width = Monitors[I].width;
    P.Height = Monitors[I].height;
  }
  if (Monitors) XRRFreeMonitors(Monitors);
  P.RootWidth = DisplayWidth(X11.Dpy, X11.Scr);
  P.RootHeight = DisplayHeight(X11.Dpy, X11.Scr);
  return P;
}

static bool WholeMonitor(const TPortalStream& S) {
  return S.HasPosition && (S.SourceType == 0 || S.SourceType == screencast::MonitorSource);
}

// False, after asking for whole monitors again, when a stream is not one.
static bool AllWholeMonitors(int Fd, const std::vector<TPortalStream>& Streams) {
  for (const TPortalStream& S : Streams)
    if (!WholeMonitor(S)) {
      close(Fd);
      DeleteToken();  // it would restore the same choice
      vcl::Warn("the shared screen is not a whole monitor (a workspace, region or virtual screen has no place "
                "on the desktop to measure): share whole monitors in the dialog that follows");
      X11.Cast.Restart = TScreenCast::TRestart::AskAgain;
      return false;
    }
  return true;
}

struct TStreamFacts {
  std::vector<TStreamGeometry> Geometry;
  std::vector<std::string> MappingIds;
  std::vector<std::uint32_t> Nodes;
};

static TStreamFacts FactsOf(const std::vector<TPortalStream>& Streams) {
  TStreamFacts F;
  for (const TPortalStream& S : Streams) {
    F.Geometry.push_back(S.Geometry);
    F.MappingIds.push_back(S.MappingId);
    F.Nodes.push_back(S.Node);
  }
  return F;
}

static TStreams* NewStreams() {
  auto* S = new TStreams;
  S->OnSizeChanged = [](int, int, int) { Ended("a monitor's size changed"); };
  S->OnEnded = Ended;
  S->OnNoFrameYet = [](int) { RepaintOwnWindows(); };
  S->OnSlowStart = [](int Seconds) {
    vcl::Warn("the screen cast has not started after %d seconds; measuring begins once it does", Seconds);
  };
  return S;
}

static void BeginPixelSession();

// Without the second session the first one's frames serve: right where the
// desktop does not starve them, and still the pointer everywhere.
static void PixelsFromPointerSession(const std::string& Why) {
  TScreenCast& C = X11.Cast;
  if (!C.SeparatePixels) return;
  C.SeparatePixels = false;
  vcl::Warn("the second screen sharing, for the pixels, did not start: the first one's pixels are read "
            "instead, which some desktops (GNOME 48 with several monitors) send late or never (%s)",
            Why.c_str());
}

static void OnStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  TScreenCast& C = X11.Cast;
  SaveToken(C.Portal->NewRestoreToken());
  if (!AllWholeMonitors(Fd, Streams)) return;
  auto [Geometry, MappingIds, Nodes] = FactsOf(Streams);
  screencast::TXPrimary Primary = XPrimary();
  int Shown = screencast::FindPrimary(Geometry, MappingIds, Primary);
  C.Map.SetStreams(Geometry, Shown);
  C.MonitorIds = MappingIds;
  C.Tracker.Reset();
  if (Shown < 0 && !Primary.Name.empty())
    vcl::Warn("the desktop's primary monitor (%s) is not among the shared ones: the monitor at the desktop's "
              "top-left corner counts as the primary; share the primary too to measure on it",
              Primary.Name.c_str());
  C.Streams = NewStreams();
  C.Streams->OnPointer = OnPointer;
  C.Streams->OnFrameSize = [](int Stream, int W, int H) { X11.Cast.Map.SetFrameSize(Stream, W, H); };
  C.Streams->Connect(Fd, Nodes);
  if (Streams.size() > 1) BeginPixelSession();
}

// The second session's streams, matched to the first's monitors. Where they
// are not the same monitors, the first session's frames serve, as on a
// desktop that does not starve them.
static void OnPixelsStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  TScreenCast& C = X11.Cast;
  SaveToken(C.PixelPortal->NewRestoreToken());
  if (!AllWholeMonitors(Fd, Streams)) return;
  TStreamFacts Pixels = FactsOf(Streams);
  std::vector<int> Match = screencast::MatchMonitors(C.Map.Streams(), C.MonitorIds, Pixels.Geometry,
                                                     Pixels.MappingIds);
  if (std::count(Match.begin(), Match.end(), -1) > 0) {
    close(Fd);
    PixelsFromPointerSession("it showed other monitors than the first");
    return;
  }
  C.PixelStreamOf = Match;
  C.Streams->KeepFrames(false);
  C.PixelStreams = NewStreams();
  C.PixelStreams->Connect(Fd, Pixels.Nodes);
  C.PixelsActive = true;
  C.PixelsWantedUntil = Now() + PixelsLingerNs;
}

// The dialog's parent: the program's first window, its main one.
static std::string ParentWindow() {
  for (auto& [Id, W] : X11.Wins)
    if (W->Mapped && !W->Gone) {
      char Text[32];
      std::snprintf(Text, sizeof Text, "x11:%lx", static_cast<unsigned long>(Id));
      return Text;
    }
  return "";
}

static void BeginSession(bool WithToken) {
  TScreenCast& C = X11.Cast;
  C.Portal = new TPortal;
  C.Portal->OnStarted = OnStarted;
  C.Portal->OnFailed = PortalFailed;
  C.Portal->OnClosed = [] { Ended("the desktop closed the screen-sharing session"); };
  C.Portal->OnTokenRejected = DeleteToken;
  C.Portal->Begin(WithToken ? ReadToken() : "", ParentWindow());
}

// Restored from the permission the first session was given (its token,
// just kept): no dialog where the portal keeps permissions.
static void BeginPixelSession() {
  TScreenCast& C = X11.Cast;
  std::string Token = ReadToken();
  if (Token.empty())
    vcl::Warn("the desktop kept no permission from the screen-sharing dialog: share the same monitors once "
              "more (Tavelo reads their pixels through a second sharing without the pointer)");
  C.SeparatePixels = true;
  C.PixelPortal = new TPortal(TPointerMode::Hidden);
  C.PixelPortal->OnStarted = OnPixelsStarted;
  C.PixelPortal->OnFailed = PixelsFromPointerSession;
  C.PixelPortal->OnClosed = [] { Ended("the desktop closed the screen-sharing session"); };
  C.PixelPortal->OnTokenRejected = DeleteToken;
  C.PixelPortal->Begin(Token, ParentWindow());
}

static void EndSession() {
  TScreenCast& C = X11.Cast;
  delete C.PixelStreams;
  C.PixelStreams = nullptr;
  delete C.PixelPortal;
  C.PixelPortal = nullptr;
  C.PixelStreamOf.clear();
  C.PixelsActive = false;
  C.SeparatePixels = false;
  delete C.Streams;
  C.Streams = nullptr;
  delete C.Portal;  // closing the portal's connection ends the session
  C.Portal = nullptr;
  C.Map = {};
  C.MonitorIds.clear();
  C.Tracker.Reset();
  C.MovementWaiting = false;
}

static bool Start(std::string&) {
  TScreenCast& C = X11.Cast;
  if (C.Portal || C.Failed) return true;
  BeginSession(true);
  return true;
}

static void Stop() {
  EndSession();
  X11.Cast.Restart = TScreenCast::TRestart::No;
  X11.Cast.Resuming = false;
}

// Nothing that may wait: the process ends right after, and its exit closes
// the PipeWire socket; the bus connection is cut without a flush.
static void Abandon() {
  if (X11.Cast.Portal) X11.Cast.Portal->Abandon();
  if (X11.Cast.PixelPortal) X11.Cast.PixelPortal->Abandon();
}

// Shortens the loop's wait to end by Deadline (CLOCK_MONOTONIC, ns).
static void WakeBy(long long Deadline, int& TimeoutMs) {
  long long Left = (Deadline - Now()) / 1000000 + 1;
  int Ms = Left < 0 ? 0 : static_cast<int>(std::min(Left, 60000LL));
  if (TimeoutMs < 0 || Ms < TimeoutMs) TimeoutMs = Ms;
}

static int PollFds(pollfd* Fds, int Room, int& TimeoutMs) {
  TScreenCast& C = X11.Cast;
  int Count = 0;
  for (TPortal* P : {C.Portal, C.PixelPortal})
    if (P && P->Fd() >= 0 && Count < Room) {
      Fds[Count++] = {P->Fd(), P->Events(), 0};
      int Portal = P->TimeoutMs();
      if (Portal >= 0 && (TimeoutMs < 0 || Portal < TimeoutMs)) TimeoutMs = Portal;
    }
  for (TStreams* S : {C.Streams, C.PixelStreams})
    if (S && S->Fd() >= 0 && Count < Room) Fds[Count++] = {S->Fd(), POLLIN, 0};
  if (C.PixelStreams && C.PixelsActive) WakeBy(C.PixelsWantedUntil, TimeoutMs);  // to pause them
  if (C.Resuming) WakeBy(C.ResumeDeadline, TimeoutMs);  // to give up on time
  return Count;
}

// The frame showing a stream's monitor (a stream of the first session).
static TFrameView FrameOf(int Stream) {
  const TScreenCast& C = X11.Cast;
  if (!C.SeparatePixels) return C.Streams ? C.Streams->Frame(Stream) : TFrameView{};
  if (!C.PixelStreams || Stream < 0 || Stream >= static_cast<int>(C.PixelStreamOf.size())) return {};
  return C.PixelStreams->Frame(C.PixelStreamOf[Stream]);
}

static void ServeStreams() {
  TScreenCast& C = X11.Cast;
  if (C.Streams) C.Streams->Dispatch();
  if (C.PixelStreams) C.PixelStreams->Dispatch();
  C.LastServed = Now();
}

static void Read() {
  TScreenCast& C = X11.Cast;
  if (C.Portal) C.Portal->Dispatch();
  if (C.PixelPortal) C.PixelPortal->Dispatch();
  if (C.Streams) {
    ServeStreams();
    if (C.Resuming && C.Map.Primary() >= 0 && FrameOf(C.Map.Primary()).Data) C.Resuming = false;
  }
  // Paused once the pointer has rested; never before a resumed session
  // showed its first frame.
  if (C.PixelStreams && C.PixelsActive && !C.Resuming && !C.MovementWaiting && Now() > C.PixelsWantedUntil) {
    C.PixelStreams->SetActive(false);
    C.PixelsActive = false;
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
  const TScreenCast& C = X11.Cast;
  if (!C.Streams) return false;
  TFramePoint Under;
  if (C.Map.Primary() < 0 || !FrameOf(C.Map.Primary()).Data) return false;
  return C.Map.ToFrame(C.MovementAt.x, C.MovementAt.y, Under) && FrameOf(Under.Stream).Data;
}

static bool Pending() { return X11.Cast.MovementWaiting && HaveFrames(); }

static bool Next(EVENTMSG& Message) {
  if (!Pending()) return false;
  TScreenCast& C = X11.Cast;
  C.MovementWaiting = false;
  Message = {};
  Message.message = WM_MOUSEMOVE;
  Message.paramL = static_cast<UINT>(C.MovementAt.x);  // already in screen coordinates
  Message.paramH = static_cast<UINT>(C.MovementAt.y);
  Message.time = C.MovementTime;
  return true;
}

static bool CursorPos(int& PointerX, int& PointerY) {
  const TScreenCast& C = X11.Cast;
  if (!C.PointerKnown) return XCursorPos(PointerX, PointerY);  // none streamed yet
  PointerX = C.PointerAt.x;
  PointerY = C.PointerAt.y;
  return true;
}

static COLORREF ReadPixel(int ScreenX, int ScreenY) {
  TScreenCast& C = X11.Cast;
  if (!C.Streams) return CLR_INVALID;
  // The loop serves the streams just before it hands a movement to the
  // hook; during the measurement the clock (which costs about as much as a
  // read) is asked every 32nd read, a few microseconds of reading.
  if ((++C.ReadsSinceClock & 31) == 0 && Now() - C.LastServed > ReadFreshnessNs) ServeStreams();
  TFramePoint F;
  if (!C.Map.ToFrame(ScreenX, ScreenY, F)) return CLR_INVALID;
  return screencast::FramePixel(FrameOf(F.Stream), F.X, F.Y);
}

static void ScreenSize(int& Width, int& Height) {
  const TScreenCast& C = X11.Cast;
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
  Frames = PointerOnly = Copies = 0;
  for (TStreams* S : {X11.Cast.Streams, X11.Cast.PixelStreams}) {
    long F = 0, P = 0, Corrupted = 0, C = 0;
    if (S) S->Counts(F, P, Corrupted, C);
    Frames += F, PointerOnly += P, Copies += C;
  }
}

}  // namespace x11
