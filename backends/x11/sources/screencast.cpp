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
// of the same monitors with the pointer hidden (docs/DESIGN.md, "Several
// monitors, two sessions", says why), paused while the pointer rests.
//
// What happens to the sharing (a stop, a display change, a failure) is
// decided by TSharing (screencast_sharing.h); this file only translates:
// the portal's, the streams' and X's news into its events, its actions into
// calls. The actions are carried out from Read, never inside the portal's
// or the streams' own callbacks.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/x11/sources/screencast_displays.h"
#include "backends/x11/sources/screencast_map.h"
#include "backends/x11/sources/screencast_portal.h"
#include "backends/x11/sources/screencast_sharing.h"
#include "backends/x11/sources/screencast_stream.h"
#include "backends/x11/sources/screencast_token.h"
#include "backends/x11/x11.h"

namespace x11 {

using screencast::TAction;
using screencast::TEvent;
using screencast::TFramePoint;
using screencast::TFrameView;
using screencast::TPointerMode;
using screencast::TPortal;
using screencast::TPortalStream;
using screencast::TSession;
using screencast::TStreamGeometry;
using screencast::TStreams;

// The screen cast's state, this source's alone.
struct TScreenCast {
  // What happens to the sharing, and what it asked for, not yet done.
  screencast::TSharing Sharing;
  std::vector<TAction> Todo;
  // The first session (the pointer, and the pixels while it is alone):
  // made when it begins, ended with it; left to the process's exit by
  // Abandon.
  TPortal* Portal = nullptr;
  TStreams* Streams = nullptr;
  screencast::TScreenMap Map;
  std::vector<std::string> MonitorIds;  // each stream's mapping_id, if given
  // The pixel session, and for each stream of the first session the
  // second's stream of the same monitor.
  TPortal* PixelPortal = nullptr;
  TStreams* PixelStreams = nullptr;
  std::vector<int> PixelStreamOf;
  // The session asked for after a monitor was added, and once answered its
  // PipeWire connection and streams, until the policy has it adopted.
  TPortal* AddedPortal = nullptr;
  int AddedFd = -1;
  std::vector<TPortalStream> AddedStreams;
  screencast::TPointerTracker Tracker;
  // The desktop's names for its monitors; X's monitors when the person last
  // chose; since when a change of X's outputs waits for the names that go
  // with it (-1: none waits).
  std::unique_ptr<screencast::TDesktopDisplays> Displays;
  std::vector<screencast::TXMonitor> ChosenWith;
  long long OutputsWaitSince = -1;
  // The newest pointer position from the streams, and whether it waits for
  // the hook (a waiting one is replaced by a newer one).
  bool PointerKnown = false, MovementWaiting = false;
  POINT PointerAt{0, 0}, MovementAt{0, 0};
  DWORD MovementTime = 0;
  // When the streams were last served (CLOCK_MONOTONIC, ns), and reads since
  // the clock was last asked.
  long long LastServed = 0;
  unsigned ReadsSinceClock = 0;
  // When a waiting movement was last traced.
  long long WaitingTraced = 0;
};

static TScreenCast Cast;

// A change of X's outputs waits at most this long for the desktop's names
// of the monitors it brought.
static const long long NamesWaitNs = 300000000;

// A measurement never reads a frame older than one that arrived before it
// started: reads serve the streams again once they were served longer ago.
static const long long ReadFreshnessNs = 200000;

static long long Now() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000000000LL + T.tv_nsec;
}

// The policy's answer to E, queued for the next Read (and traced).
static void Decide(const TEvent& E) {
  for (TAction& A : Cast.Sharing.Handle(E)) {
    if (X11.Trace) {
      std::ostringstream Line;
      Line << A;
      Trace("screen cast: on event %d of session %d (%ld pointer-only buffers so far): %s", static_cast<int>(E.Kind),
            static_cast<int>(E.Session), E.PointerOnly, Line.str().c_str());
    }
    Cast.Todo.push_back(std::move(A));
  }
}

// News for the policy; what it asks for is done by the next Read.
static void Tell(TEvent::TKind Kind, TSession Session = TSession::Pointer, const std::string& Text = "",
                 int Streams = 0, bool Matched = false, int Monitors = 0) {
  Trace("screen cast: event %d of session %d (%d streams, %d monitors) %s", static_cast<int>(Kind),
        static_cast<int>(Session), Streams, Monitors, Text.c_str());
  Decide({Kind, Session, Now(), Text, Streams, Monitors, Matched, false, 0});
}

static void OnPointer(int Stream, int FrameX, int FrameY) {
  TScreenCast& C = Cast;
  POINT P;
  if (!C.Sharing.Measuring() || !C.Tracker.Report(C.Map, Stream, FrameX, FrameY, P)) {
    Trace("screen cast: pointer at %d,%d of stream %d not taken", FrameX, FrameY, Stream);
    return;
  }
  if (C.PointerKnown && P.x == C.PointerAt.x && P.y == C.PointerAt.y) return;  // a frame without a movement
  Trace("screen cast: pointer moved to %d,%d (stream %d)", static_cast<int>(P.x), static_cast<int>(P.y), Stream);
  C.PointerKnown = true;
  C.PointerAt = C.MovementAt = P;
  C.MovementTime = static_cast<DWORD>(Now() / 1000000);
  C.MovementWaiting = true;  // a movement still waiting is replaced by the newer one
  // Measured once the pixel streams, started again, have sent frames
  // painted after it (HaveFrames).
  Tell(TEvent::TKind::Movement);
}

// The compositor sends a monitor's frames only when its picture changes:
// repainting our own windows makes it send one.
static void RepaintOwnWindows() {
  for (auto& [Id, W] : X11.Wins)
    if (W->Mapped && !W->Gone) AddDamage(*W, {0, 0, W->Width, W->Height});
}

// The desktop's primary monitor as XRandR 1.5 flags it (both GNOME and KDE
// tell XWayland which output is primary; an empty name when none is
// flagged), and X's monitors, from the back end's one reading of them
// (monitor.cpp).
static screencast::TXPrimary XPrimary(std::vector<screencast::TXMonitor>* All = nullptr) {
  screencast::TXPrimary P;
  if (All) All->clear();
  for (const TMonitor& M : ReadMonitors()) {
    if (All) All->push_back({M.Name, M.X, M.Y, M.W, M.H});
    if (!M.Flagged) continue;  // none flagged: the map says so and picks one
    P.Name = M.Name;
    P.X = M.X;
    P.Y = M.Y;
    P.Width = M.W;
    P.Height = M.H;
  }
  P.RootWidth = DisplayWidth(X11.Dpy, X11.Scr);
  P.RootHeight = DisplayHeight(X11.Dpy, X11.Scr);
  return P;
}

static const std::vector<screencast::TDesktopMonitor>& DesktopNames() {
  static const std::vector<screencast::TDesktopMonitor> Unnamed;
  return Cast.Displays ? Cast.Displays->Monitors() : Unnamed;
}

// The primary among the shared monitors, read again from X: on every start
// and, with the layout (Relayout), on every change of X's outputs (mutter
// keeps a stream whose monitor is unchanged when only the primary moves;
// KWin keeps an output's stream when the output moves).
static void MapPrimary(bool SayMissing, bool Relayout) {
  TScreenCast& C = Cast;
  std::vector<screencast::TXMonitor> Monitors;
  screencast::TXPrimary Primary = XPrimary(&Monitors);
  std::vector<TStreamGeometry> Streams = C.Map.Streams();
  if (Relayout) screencast::PlaceOnX(Streams, C.MonitorIds, Monitors);
  int Shown = screencast::FindPrimary(Streams, C.MonitorIds, Primary);
  C.Map.SetStreams(Streams, Shown);
  C.Tracker.Reset();
  if (!SayMissing || Shown >= 0 || Primary.Name.empty()) return;
  std::string Named;
  for (std::size_t I = 0; I < Monitors.size(); ++I)
    if (Monitors[I].Name == Primary.Name) Named = screencast::DescribeMonitor(Monitors, I, DesktopNames());
  vcl::Alert("the primary monitor set in the display settings (%s) is not among the shared ones: the monitor at "
             "the desktop's top-left corner counts as the primary; share the primary too to measure on it",
             Named.c_str());
}

static bool WholeMonitors(const std::vector<TPortalStream>& Streams) {
  for (const TPortalStream& S : Streams)
    if (!S.HasPosition || (S.SourceType != 0 && S.SourceType != screencast::MonitorSource)) return false;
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

static TStreams* NewStreams(TSession Session) {
  auto* S = new TStreams;
  S->TraceName = Session == TSession::Pixels ? "pixels" : "pointer";
  S->OnSizeChanged = [Session](int, int, int) { Tell(TEvent::TKind::Resized, Session); };
  S->OnEnded = [Session](const std::string& Why) { Tell(TEvent::TKind::StreamsFailed, Session, Why); };
  S->OnGone = [Session] { Tell(TEvent::TKind::StreamsGone, Session); };
  S->OnStreamGone = [Session](int Stream) { Tell(TEvent::TKind::StreamGone, Session, "", Stream); };
  S->OnNoFrameYet = [](int) { RepaintOwnWindows(); };
  S->OnSlowStart = [](int Seconds) {
    vcl::Warn("the screen cast has not started after %d seconds; measuring begins once it does", Seconds);
  };
  return S;
}

static void OnStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  TScreenCast& C = Cast;
  if (!WholeMonitors(Streams)) {
    close(Fd);
    return Tell(TEvent::TKind::NotMonitors);
  }
  auto [Geometry, MappingIds, Nodes] = FactsOf(Streams);
  XPrimary(&C.ChosenWith);
  C.Map.SetStreams(Geometry);
  C.MonitorIds = MappingIds;
  MapPrimary(true, false);
  C.Streams = NewStreams(TSession::Pointer);
  C.Streams->OnPointer = OnPointer;
  C.Streams->OnFrameSize = [](int Stream, int W, int H) { Cast.Map.SetFrameSize(Stream, W, H); };
  C.Streams->Connect(Fd, Nodes);
  Tell(TEvent::TKind::Answered, TSession::Pointer, C.Portal->NewRestoreToken(), static_cast<int>(Streams.size()),
       false, static_cast<int>(C.ChosenWith.size()));
}

// The second session's streams, matched to the first's monitors.
static void OnPixelsStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  TScreenCast& C = Cast;
  if (!WholeMonitors(Streams)) {
    close(Fd);
    return Tell(TEvent::TKind::NotMonitors, TSession::Pixels);
  }
  TStreamFacts Pixels = FactsOf(Streams);
  std::vector<int> Match =
      screencast::MatchMonitors(C.Map.Streams(), C.MonitorIds, Pixels.Geometry, Pixels.MappingIds);
  bool Matched = true;  // every monitor still shown
  for (std::size_t I = 0; I < Match.size(); ++I)
    if (Match[I] < 0 && !C.Map.Streams()[I].Gone) Matched = false;
  if (!Matched) {
    close(Fd);
  } else {
    C.PixelStreamOf = Match;
    C.PixelStreams = NewStreams(TSession::Pixels);
    C.PixelStreams->Connect(Fd, Pixels.Nodes);
  }
  Tell(TEvent::TKind::Answered, TSession::Pixels, C.PixelPortal->NewRestoreToken(),
       static_cast<int>(Streams.size()), Matched);
}

// The session asked for after a monitor was added: kept aside while the
// first one measures on, until the policy adopts it.
static void OnAddedStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  TScreenCast& C = Cast;
  if (!WholeMonitors(Streams)) {
    close(Fd);
    return Tell(TEvent::TKind::NotMonitors, TSession::Added);
  }
  C.AddedFd = Fd;
  C.AddedStreams = Streams;
  Tell(TEvent::TKind::Answered, TSession::Added, C.AddedPortal->NewRestoreToken(), static_cast<int>(Streams.size()));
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

static void Bind(TPortal* P, TSession Session) {
  P->OnStarted = Session == TSession::Pointer ? OnStarted
                 : Session == TSession::Pixels ? OnPixelsStarted
                                               : OnAddedStarted;
  P->OnFailed = [Session](const std::string& Why) { Tell(TEvent::TKind::Failed, Session, Why); };
  P->OnClosed = [Session] { Tell(TEvent::TKind::Closed, Session); };
  P->OnTokenRejected = [Session] { Tell(TEvent::TKind::TokenRejected, Session); };
}

static TPortal* NewPortal(TSession Session) {
  auto* P = new TPortal(Session == TSession::Pixels ? TPointerMode::Hidden : TPointerMode::Metadata);
  Bind(P, Session);
  return P;
}

static TPortal*& PortalOf(TSession Session) {
  TScreenCast& C = Cast;
  return Session == TSession::Pointer ? C.Portal : Session == TSession::Pixels ? C.PixelPortal : C.AddedPortal;
}

static void EndSession(TSession Session) {
  TScreenCast& C = Cast;
  if (Session == TSession::Added) {
    if (C.AddedFd >= 0) close(C.AddedFd);
    C.AddedFd = -1;
    C.AddedStreams.clear();
    delete C.AddedPortal;
    C.AddedPortal = nullptr;
    return;
  }
  if (Session == TSession::Pixels) {
    delete C.PixelStreams;
    C.PixelStreams = nullptr;
    delete C.PixelPortal;  // closing the portal's connection ends the session
    C.PixelPortal = nullptr;
    C.PixelStreamOf.clear();
    return;
  }
  delete C.Streams;
  C.Streams = nullptr;
  delete C.Portal;
  C.Portal = nullptr;
  C.Map = {};
  C.MonitorIds.clear();
  C.Tracker.Reset();
  C.MovementWaiting = false;
}

// What the policy asked for. A session begun here may fail at once (no
// bus), which asks for more: done in the same round.
static void Perform() {
  TScreenCast& C = Cast;
  using K = TAction::TKind;
  while (!C.Todo.empty()) {
    TAction A = std::move(C.Todo.front());
    C.Todo.erase(C.Todo.begin());
    switch (A.Kind) {
      case K::Begin: {
        TPortal*& P = PortalOf(A.Session);
        EndSession(A.Session);
        P = NewPortal(A.Session);
        P->Begin(A.Text, ParentWindow());
        break;
      }
      case K::End:
        EndSession(A.Session);
        break;
      case K::KeepFrames:
        if (C.Streams) C.Streams->KeepFrames(A.Flag);
        break;
      case K::Activate:
        if (C.PixelStreams) C.PixelStreams->SetActive(A.Flag);
        break;
      case K::Remap:
        if (C.Streams) MapPrimary(false, true);
        break;
      case K::Drop:
        if (!C.Streams) break;
        C.Map.Drop(A.Stream);
        MapPrimary(false, true);
        break;
      case K::SaveToken:
        screencast::SaveToken(A.Text);
        break;
      case K::DeleteToken:
        screencast::DeleteToken();
        break;
      case K::Warn:
        vcl::Warn("%s", A.Text.c_str());
        break;
      case K::Alert:
        vcl::Alert("%s", A.Text.c_str());
        break;
      case K::Adopt: {
        // The first session is ended (the policy asked for that first).
        EndSession(TSession::Pointer);
        C.Portal = C.AddedPortal;
        C.AddedPortal = nullptr;
        int Fd = C.AddedFd;
        std::vector<TPortalStream> Streams = std::move(C.AddedStreams);
        C.AddedFd = -1;
        C.AddedStreams.clear();
        if (!C.Portal || Fd < 0) {
          Tell(TEvent::TKind::Failed, TSession::Pointer,
               "the new screen sharing was lost before it started: start Tavelo again to measure");
          break;
        }
        Bind(C.Portal, TSession::Pointer);
        OnStarted(Fd, Streams);
        break;
      }
    }
  }
}

// Made once, at start-up, when this source is chosen.
static void Open() { screencast::StartPipeWire(); }

static bool Start(std::string&) {
  Cast.Displays = std::make_unique<screencast::TDesktopDisplays>();
  Cast.Displays->Open();
  Tell(TEvent::TKind::Start, TSession::Pointer, screencast::ReadToken());
  Perform();
  return true;
}

static void Stop() {
  Tell(TEvent::TKind::Stop);
  Perform();
  Cast = TScreenCast{};
}

// Nothing that may wait: the process ends right after, and its exit closes
// the PipeWire socket; the bus connection is cut without a flush.
static void Abandon() {
  if (Cast.Portal) Cast.Portal->Abandon();
  if (Cast.PixelPortal) Cast.PixelPortal->Abandon();
  if (Cast.AddedPortal) Cast.AddedPortal->Abandon();
  if (Cast.Displays) Cast.Displays->Abandon();
}

// The change told, with the monitors X has now that it did not have when
// the person last chose, in words (for the dialog that asks for them).
static void TellOutputsChanged() {
  TScreenCast& C = Cast;
  C.OutputsWaitSince = -1;
  std::vector<screencast::TXMonitor> Now;
  XPrimary(&Now);
  std::string Added;
  for (std::size_t I = 0; I < Now.size(); ++I) {
    const screencast::TXMonitor& M = Now[I];
    bool Before = std::any_of(C.ChosenWith.begin(), C.ChosenWith.end(), [&M](const screencast::TXMonitor& W) {
      return W.Name == M.Name && W.X == M.X && W.Y == M.Y && W.Width == M.Width && W.Height == M.Height;
    });
    if (!Before) Added += (Added.empty() ? "" : "; ") + screencast::DescribeMonitor(Now, I, DesktopNames());
  }
  Tell(TEvent::TKind::OutputsChanged, TSession::Pointer, Added, 0, false, static_cast<int>(Now.size()));
}

// Told only: it may come in the middle of a measurement; the next Read acts,
// once the desktop's names for the monitors are read again (mutter changes
// its configuration before XWayland shows it), or after NamesWaitNs.
static void OutputsChanged() {
  TScreenCast& C = Cast;
  if (C.Displays) C.Displays->Refresh();
  if (C.Displays && !C.Displays->Fresh()) {
    if (C.OutputsWaitSince < 0) C.OutputsWaitSince = Now();
    return;
  }
  TellOutputsChanged();
}

static int PollFds(pollfd* Fds, int Room, int& TimeoutMs) {
  TScreenCast& C = Cast;
  int Count = 0;
  for (TPortal* P : {C.Portal, C.PixelPortal, C.AddedPortal})
    if (P && P->Fd() >= 0 && Count < Room) {
      Fds[Count++] = {P->Fd(), P->Events(), 0};
      int Portal = P->TimeoutMs();
      if (Portal >= 0 && (TimeoutMs < 0 || Portal < TimeoutMs)) TimeoutMs = Portal;
    }
  for (TStreams* S : {C.Streams, C.PixelStreams})
    if (S && S->Fd() >= 0 && Count < Room) Fds[Count++] = {S->Fd(), POLLIN, 0};
  if (C.Displays && C.Displays->Fd() >= 0 && Count < Room) {
    Fds[Count++] = {C.Displays->Fd(), C.Displays->Events(), 0};
    int Bus = C.Displays->TimeoutMs();
    if (Bus >= 0 && (TimeoutMs < 0 || Bus < TimeoutMs)) TimeoutMs = Bus;
  }
  if (C.OutputsWaitSince >= 0) {
    long long Left = (C.OutputsWaitSince + NamesWaitNs - Now()) / 1000000 + 1;
    int Ms = Left < 0 ? 0 : static_cast<int>(Left);
    if (TimeoutMs < 0 || Ms < TimeoutMs) TimeoutMs = Ms;
  }
  // Woken when the policy has something to decide (a pause, a deadline).
  if (long long Deadline = C.Sharing.Deadline(); Deadline >= 0) {
    long long Left = (Deadline - Now()) / 1000000 + 1;
    int Ms = Left < 0 ? 0 : static_cast<int>(std::min(Left, 60000LL));
    if (TimeoutMs < 0 || Ms < TimeoutMs) TimeoutMs = Ms;
  }
  if (!C.Todo.empty()) TimeoutMs = 0;
  return Count;
}

// The frame showing a stream's monitor (a stream of the first session).
static TFrameView FrameOf(int Stream) {
  const TScreenCast& C = Cast;
  if (!C.Sharing.SeparatePixels()) return C.Streams ? C.Streams->Frame(Stream) : TFrameView{};
  if (!C.PixelStreams || Stream < 0 || Stream >= static_cast<int>(C.PixelStreamOf.size())) return {};
  return C.PixelStreams->Frame(C.PixelStreamOf[Stream]);
}

static void ServeStreams() {
  TScreenCast& C = Cast;
  if (C.Streams) C.Streams->Dispatch();
  if (C.PixelStreams) C.PixelStreams->Dispatch();
  C.LastServed = Now();
}

// A movement waits for the frames it is measured on: those of the primary
// monitor (whose width and height the runs cover) and of the monitor under
// the pointer. Measured without pixels it would read as one flat screen.
static bool HaveFrames() {
  const TScreenCast& C = Cast;
  if (!C.Streams) return false;
  TFramePoint Under;
  if (C.Map.Primary() < 0 || !FrameOf(C.Map.Primary()).Data) return false;
  return C.Map.ToFrame(C.MovementAt.x, C.MovementAt.y, Under) && FrameOf(Under.Stream).Data;
}

static void Read() {
  TScreenCast& C = Cast;
  if (C.Portal) C.Portal->Dispatch();
  if (C.PixelPortal) C.PixelPortal->Dispatch();
  if (C.AddedPortal) C.AddedPortal->Dispatch();
  if (C.Displays) C.Displays->Dispatch();
  if (C.OutputsWaitSince >= 0 && (!C.Displays || C.Displays->Fresh() || Now() - C.OutputsWaitSince >= NamesWaitNs))
    TellOutputsChanged();
  if (C.Streams) {
    ServeStreams();
    if (C.Sharing.AwaitingFirstFrame() && C.Map.Primary() >= 0 && FrameOf(C.Map.Primary()).Data)
      Tell(TEvent::TKind::FirstFrame);
  }
  long long Deadline = C.Sharing.Deadline();
  if ((Deadline >= 0 && Now() >= Deadline) || C.Sharing.WatchesStreams()) {
    // Frames awaited: a movement's, or a session's first.
    bool Waiting = (C.MovementWaiting && !HaveFrames()) ||
                   (C.Sharing.AwaitingFirstFrame() && (C.Map.Primary() < 0 || !FrameOf(C.Map.Primary()).Data));
    long Frames = 0, PointerOnly = 0, Corrupted = 0, Copies = 0;
    if (C.Streams) C.Streams->Counts(Frames, PointerOnly, Corrupted, Copies);
    Decide({TEvent::TKind::Tick, TSession::Pointer, Now(), "", 0, 0, false, Waiting, PointerOnly});
  }
  Perform();
}

static bool Pending() { return Cast.MovementWaiting && Cast.Sharing.Measuring() && HaveFrames(); }

// Why a movement is not measured yet, at most twice a second.
static void TraceWaiting() {
  TScreenCast& C = Cast;
  if (!X11.Trace || !C.MovementWaiting || Now() - C.WaitingTraced < 500000000LL) return;
  C.WaitingTraced = Now();
  TFramePoint Under;
  bool OnMap = C.Map.ToFrame(C.MovementAt.x, C.MovementAt.y, Under);
  long Frames = 0, PointerOnly = 0, Copies = 0;
  ScreenCastCounts(Frames, PointerOnly, Copies);
  Trace("screen cast: %d,%d waits: measuring %d, primary %d with a frame %d, under the pointer %d with a frame %d; "
        "%ld frames, %ld pointer-only buffers so far",
        static_cast<int>(C.MovementAt.x), static_cast<int>(C.MovementAt.y), C.Sharing.Measuring(), C.Map.Primary(),
        C.Map.Primary() >= 0 && FrameOf(C.Map.Primary()).Data, OnMap ? Under.Stream : -1,
        OnMap && FrameOf(Under.Stream).Data, Frames, PointerOnly);
}

static bool Next(EVENTMSG& Message) {
  if (!Pending()) {
    TraceWaiting();
    return false;
  }
  TScreenCast& C = Cast;
  Trace("screen cast: measuring at %d,%d", static_cast<int>(C.MovementAt.x), static_cast<int>(C.MovementAt.y));
  C.MovementWaiting = false;
  Message = {};
  Message.message = WM_MOUSEMOVE;
  Message.paramL = static_cast<UINT>(C.MovementAt.x);  // already in screen coordinates
  Message.paramH = static_cast<UINT>(C.MovementAt.y);
  Message.time = C.MovementTime;
  return true;
}

static bool CursorPos(int& PointerX, int& PointerY) {
  const TScreenCast& C = Cast;
  if (!C.PointerKnown) return XCursorPos(PointerX, PointerY);  // none streamed yet
  PointerX = C.PointerAt.x;
  PointerY = C.PointerAt.y;
  return true;
}

static COLORREF ReadPixel(int ScreenX, int ScreenY) {
  TScreenCast& C = Cast;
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
  const TScreenCast& C = Cast;
  if (C.Map.PrimaryWidth() <= 0) return XScreenSize(Width, Height);
  Width = C.Map.PrimaryWidth();
  Height = C.Map.PrimaryHeight();
}

const TScreenSource ScreenCastSource = {
    .Name = "screen cast",
    .ServesHere = WaylandSession,
    .Open = Open,
    .Start = Start,
    .Stop = Stop,
    .Abandon = Abandon,
    .OutputsChanged = OutputsChanged,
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
  for (TStreams* S : {Cast.Streams, Cast.PixelStreams}) {
    long F = 0, P = 0, Corrupted = 0, C = 0;
    if (S) S->Counts(F, P, Corrupted, C);
    Frames += F, PointerOnly += P, Copies += C;
  }
}

}  // namespace x11
