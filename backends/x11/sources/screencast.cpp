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
// What happens to the sharing (a stop, a display change, a failure), and
// every rule of time a person meets (the names' wait, a movement's wait for
// its frames, a stream's first-frame nudges, the slow start, the pixel
// session's pause), is decided by TSharing (screencast_sharing.h); this file
// only translates: the portal's, the streams' and X's news into its events,
// its actions into calls, and it keeps no timers. The actions are carried
// out from Read, never inside the portal's or the streams' own callbacks.
// Each session is one TSharingSession in its slot (screencast_session.h),
// and the source's state is X11.Cast.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/x11/sources/screencast_displays.h"
#include "backends/x11/sources/screencast_map.h"
#include "backends/x11/sources/screencast_session.h"
#include "backends/x11/sources/screencast_sharing.h"
#include "backends/x11/sources/screencast_texts.h"
#include "backends/x11/sources/screencast_token.h"
#include "backends/x11/x11.h"

namespace x11 {

using screencast::TAction;
using screencast::TEvent;
using screencast::TFramePoint;
using screencast::TFramesThere;
using screencast::TFrameView;
using screencast::TPortalStream;
using screencast::TSession;
using screencast::TSharingSession;
using screencast::TStreamGeometry;
using screencast::TStreams;

// The screen cast's state, made when the source is opened (X11.Cast).
struct TScreenCast {
  // What happens to the sharing, and what it asked for, not yet done.
  screencast::TSharing Sharing;
  std::vector<TAction> Todo;
  // One slot per session kind, in TSession's order: each session made and
  // ended whole.
  std::array<std::unique_ptr<TSharingSession>, 3> Sessions;
  // The desktop's names for its monitors; X's monitors when the person last
  // chose.
  std::unique_ptr<screencast::TDesktopDisplays> Displays;
  std::vector<screencast::TXMonitor> ChosenWith;
  // The newest pointer position from the streams, and the movement that
  // waits for the hook (the policy says when it goes).
  bool PointerKnown = false;
  POINT PointerAt{0, 0}, MovementAt{0, 0};
  DWORD MovementTime = 0;
  // When the streams were last served, and reads since the clock was last asked.
  long long LastServed = 0;
  unsigned ReadsSinceClock = 0;
  // When a waiting movement was last traced.
  long long WaitingTraced = 0;
};

void TScreenCastEnd::operator()(TScreenCast* C) const { delete C; }

static TScreenCast& Cast() { return *X11.Cast; }

static std::unique_ptr<TSharingSession>& Slot(TSession S) { return Cast().Sessions[static_cast<std::size_t>(S)]; }

// The first session: the pointer, the layout, and the pixels while it is alone.
static TSharingSession* First() { return Slot(TSession::Pointer).get(); }

static long long Now() { return screencast::MonotonicNow(); }

// News for the policy; what it asks for is queued (and traced) for the next
// Read. A tick is traced only where it asks for something: the loop ticks
// on every round, and its lines would bury the rest.
static void Tell(const TEvent& E) {
  std::vector<TAction> Actions = Cast().Sharing.Handle(E);
  if (Tracing() && (E.Kind != TEvent::TKind::Tick || !Actions.empty())) {
    std::ostringstream Line;
    Line << E;
    for (const TAction& A : Actions) Line << (&A == &Actions.front() ? ": " : ", ") << A;
    Trace("screen cast: %s", Line.str().c_str());
  }
  for (TAction& A : Actions) Cast().Todo.push_back(std::move(A));
}

static void OnPointer(TSharingSession& S, int Stream, int FrameX, int FrameY) {
  TScreenCast& C = Cast();
  POINT P;
  if (!C.Sharing.Measuring() || !S.Tracker.Report(S.Map, Stream, FrameX, FrameY, P)) {
    Trace("screen cast: pointer at %d,%d of stream %d not taken", FrameX, FrameY, Stream);
    return;
  }
  if (C.PointerKnown && P.x == C.PointerAt.x && P.y == C.PointerAt.y) return;  // a frame without a movement
  Trace("screen cast: pointer moved to %d,%d (stream %d)", static_cast<int>(P.x), static_cast<int>(P.y), Stream);
  C.PointerKnown = true;
  C.PointerAt = C.MovementAt = P;
  C.MovementTime = static_cast<DWORD>(Now() / 1000000);
  // Measured once the frames it needs are there (Pending).
  Tell(TEvent::Movement(Now()));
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
  return Cast().Displays ? Cast().Displays->Monitors() : Unnamed;
}

// The primary among the first session's monitors, read again from X: on
// every start and, with the layout (Relayout), on every change of X's
// outputs (mutter keeps a stream whose monitor is unchanged when only the
// primary moves; KWin keeps an output's stream when the output moves).
static void MapPrimary(TSharingSession& S, bool SayMissing, bool Relayout) {
  std::vector<screencast::TXMonitor> Monitors;
  screencast::TXPrimary Primary = XPrimary(&Monitors);
  std::vector<TStreamGeometry> Streams = S.Map.Streams();
  if (Relayout) screencast::PlaceOnX(Streams, S.MonitorIds, Monitors);
  int Shown = screencast::FindPrimary(Streams, S.MonitorIds, Primary);
  S.Map.SetStreams(Streams, Shown);
  S.Tracker.Reset();
  if (!SayMissing || Shown >= 0 || Primary.Name.empty()) return;
  std::string Named;
  for (std::size_t I = 0; I < Monitors.size(); ++I)
    if (Monitors[I].Name == Primary.Name) Named = screencast::DescribeMonitor(Monitors, I, DesktopNames());
  vcl::Alert("%s", screencast::text::PrimaryNotShared(Named).c_str());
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

// The streams' news, told as the session's (whichever it is by then).
static std::unique_ptr<TStreams> NewStreams(TSharingSession& S) {
  auto Streams = std::make_unique<TStreams>();
  Streams->TraceName = S.Kind == TSession::Pixels ? "pixels" : "pointer";
  Streams->OnSizeChanged = [&S](int, int, int) { Tell(TEvent::Resized(S.Kind, Now())); };
  Streams->OnEnded = [&S](const std::string& Why) { Tell(TEvent::StreamsFailed(S.Kind, Now(), Why)); };
  Streams->OnGone = [&S] { Tell(TEvent::StreamsGone(S.Kind, Now())); };
  Streams->OnStreamGone = [&S](int Stream) { Tell(TEvent::StreamGone(S.Kind, Now(), Stream)); };
  Streams->OnStreaming = [&S](int Stream) { Tell(TEvent::StreamStarted(S.Kind, Now(), Stream)); };
  Streams->OnFrame = [&S](int Stream) { Tell(TEvent::FrameCame(S.Kind, Now(), Stream)); };
  return Streams;
}

// The first session's streams connect and map.
static void ConnectFirst(TSharingSession& S, int Fd, const std::vector<TPortalStream>& Granted) {
  TScreenCast& C = Cast();
  auto [Geometry, MappingIds, Nodes] = FactsOf(Granted);
  XPrimary(&C.ChosenWith);
  S.Map.SetStreams(Geometry);
  S.MonitorIds = MappingIds;
  MapPrimary(S, true, false);
  S.Streams = NewStreams(S);
  S.Streams->OnPointer = [&S](int Stream, int X, int Y) { OnPointer(S, Stream, X, Y); };
  S.Streams->OnFrameSize = [&S](int Stream, int W, int H) { S.Map.SetFrameSize(Stream, W, H); };
  S.Streams->Connect(Fd, Nodes);
  Tell(TEvent::Answered(TSession::Pointer, Now(), S.Portal.NewRestoreToken(), static_cast<int>(Granted.size()),
                        static_cast<int>(C.ChosenWith.size())));
}

// The second session's streams, matched to the first's monitors.
static void ConnectPixels(TSharingSession& S, int Fd, const std::vector<TPortalStream>& Granted) {
  TStreamFacts Pixels = FactsOf(Granted);
  const TSharingSession* F = First();
  bool Matched = F != nullptr;  // every monitor still shown
  std::vector<int> Match;
  if (F) {
    Match = screencast::MatchMonitors(F->Map.Streams(), F->MonitorIds, Pixels.Geometry, Pixels.MappingIds);
    for (std::size_t I = 0; I < Match.size(); ++I)
      if (Match[I] < 0 && !F->Map.Streams()[I].Gone) Matched = false;
  }
  if (!Matched) {
    close(Fd);
  } else {
    S.StreamOf = Match;
    S.Streams = NewStreams(S);
    S.Streams->Connect(Fd, Pixels.Nodes);
  }
  Tell(TEvent::Answered(TSession::Pixels, Now(), S.Portal.NewRestoreToken(), static_cast<int>(Granted.size()), 0,
                        Matched));
}

static bool WholeMonitors(const std::vector<TPortalStream>& Streams) {
  for (const TPortalStream& S : Streams)
    if (!S.HasPosition || (S.SourceType != 0 && S.SourceType != screencast::MonitorSource)) return false;
  return true;
}

// The portal granted a session's streams: whole monitors only, for every
// session; the Added one is kept aside while the first measures on, until
// the policy adopts it.
static void OnGranted(TSharingSession& S, int Fd, const std::vector<TPortalStream>& Granted) {
  if (!WholeMonitors(Granted)) {
    close(Fd);
    return Tell(TEvent::NotMonitors(S.Kind, Now()));
  }
  switch (S.Kind) {
    case TSession::Pointer:
      return ConnectFirst(S, Fd, Granted);
    case TSession::Pixels:
      return ConnectPixels(S, Fd, Granted);
    case TSession::Added:
      S.Keep(Fd, Granted);
      return Tell(TEvent::Answered(TSession::Added, Now(), S.Portal.NewRestoreToken(),
                                   static_cast<int>(Granted.size()), 0));
  }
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

static TSharingSession& NewSession(TSession Kind) {
  std::unique_ptr<TSharingSession>& Held = Slot(Kind);
  Held.reset();  // the one before ends first
  Held = std::make_unique<TSharingSession>(Kind);
  TSharingSession& S = *Held;
  S.Portal.OnStarted = [&S](int Fd, const std::vector<TPortalStream>& Granted) { OnGranted(S, Fd, Granted); };
  S.Portal.OnFailed = [&S](const std::string& Why) { Tell(TEvent::Failed(S.Kind, Now(), Why)); };
  S.Portal.OnClosed = [&S] { Tell(TEvent::Closed(S.Kind, Now())); };
  S.Portal.OnTokenRejected = [&S] { Tell(TEvent::TokenRejected(S.Kind, Now())); };
  return S;
}

// The answered Added session becomes the first (the policy ended the one
// before): its streams connect, and it answers as the first.
static void Adopt() {
  Slot(TSession::Pointer) = std::move(Slot(TSession::Added));
  TSharingSession* S = First();
  std::vector<TPortalStream> Granted;
  int Fd = S ? S->TakeGranted(Granted) : -1;
  if (!S || Fd < 0) return Tell(TEvent::Failed(TSession::Pointer, Now(), screencast::text::AddedLost));
  S->Kind = TSession::Pointer;
  ConnectFirst(*S, Fd, Granted);
}

// The change told, with the monitors X has now that it did not have when
// the person last chose, in words (for the dialog that asks for them).
static void TellOutputsChanged() {
  TScreenCast& C = Cast();
  std::vector<screencast::TXMonitor> Monitors;
  XPrimary(&Monitors);
  std::string Added;
  for (std::size_t I = 0; I < Monitors.size(); ++I) {
    const screencast::TXMonitor& M = Monitors[I];
    bool Before = std::any_of(C.ChosenWith.begin(), C.ChosenWith.end(), [&M](const screencast::TXMonitor& W) {
      return W.Name == M.Name && W.X == M.X && W.Y == M.Y && W.Width == M.Width && W.Height == M.Height;
    });
    if (!Before) Added += (Added.empty() ? "" : "; ") + screencast::DescribeMonitor(Monitors, I, DesktopNames());
  }
  Tell(TEvent::OutputsChanged(Now(), static_cast<int>(Monitors.size()), Added));
}

// What the policy asked for. A session begun here may fail at once (no
// bus), which asks for more: done in the same round.
static void Perform() {
  TScreenCast& C = Cast();
  using K = TAction::TKind;
  while (!C.Todo.empty()) {
    TAction A = std::move(C.Todo.front());
    C.Todo.erase(C.Todo.begin());
    TSharingSession* F = First();
    switch (A.Kind) {
      case K::Begin:
        NewSession(A.Session).Portal.Begin(A.Text, ParentWindow());
        break;
      case K::End:
        Slot(A.Session).reset();
        break;
      case K::KeepFrames:
        if (F && F->Streams) F->Streams->KeepFrames(A.Flag);
        break;
      case K::Activate:
        if (TSharingSession* P = Slot(TSession::Pixels).get(); P && P->Streams) P->Streams->SetActive(A.Flag);
        break;
      case K::Remap:
        if (F && F->Streams) MapPrimary(*F, false, true);
        break;
      case K::Drop:
        if (!F || !F->Streams) break;
        F->Map.Drop(A.Stream);
        MapPrimary(*F, false, true);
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
      case K::Adopt:
        Adopt();
        break;
      case K::ReadOutputs:
        TellOutputsChanged();
        break;
      case K::Nudge:
        RepaintOwnWindows();
        break;
    }
  }
}

// Made once, at start-up, when this source is chosen.
static void Open() {
  screencast::StartPipeWire();
  X11.Cast.reset(new TScreenCast);
}

static bool Start(std::string&) {
  TScreenCast& C = Cast();
  C.Displays = std::make_unique<screencast::TDesktopDisplays>();
  C.Displays->OnFresh = [] { Tell(TEvent::NamesRead(Now())); };
  C.Displays->Open();
  Tell(TEvent::Start(Now(), screencast::ReadToken()));
  Perform();
  return true;
}

static void Stop() {
  Tell(TEvent::Stop(Now()));
  Perform();
  Cast() = TScreenCast{};
}

// Nothing that may wait: the process ends right after.
static void Abandon() {
  for (auto& S : Cast().Sessions)
    if (S) S->Abandon();
  if (Cast().Displays) Cast().Displays->Abandon();
}

// Told only: it may come in the middle of a measurement; the next Read acts,
// once the desktop's names for the monitors are read again (mutter changes
// its configuration before XWayland shows it) or the policy stops waiting.
static void OutputsChanged() {
  TScreenCast& C = Cast();
  if (C.Displays) C.Displays->Refresh();
  Tell(TEvent::OutputsChanging(Now(), C.Displays && !C.Displays->Fresh()));
}

static int PollFds(pollfd* Fds, int Room, int& TimeoutMs) {
  TScreenCast& C = Cast();
  int Count = 0;
  for (const auto& S : C.Sessions)
    if (S) Count += S->PollFds(Fds + Count, Room - Count, TimeoutMs);
  if (C.Displays) Count += screencast::AddBusFd(C.Displays->Bus(), Fds + Count, Room - Count, TimeoutMs);
  // Woken when the policy has something to decide.
  if (long long Deadline = C.Sharing.Deadline(); Deadline >= 0)
    screencast::TakeSooner(TimeoutMs, screencast::MsUntil(Deadline, Now()));
  if (!C.Todo.empty()) TimeoutMs = 0;
  return Count;
}

// Where the frames of a monitor of the first session's stream Stream come
// from: that session, or the pixel session's stream matched to it.
struct TFrameSource {
  const TSharingSession* Session = nullptr;
  int Stream = -1;
};

static TFrameSource SourceOf(int Stream) {
  TScreenCast& C = Cast();
  if (!C.Sharing.SeparatePixels()) return {First(), Stream};
  const TSharingSession* P = Slot(TSession::Pixels).get();
  if (!P || Stream < 0 || Stream >= static_cast<int>(P->StreamOf.size())) return {};
  return {P, P->StreamOf[static_cast<std::size_t>(Stream)]};
}

static TFrameView FrameOf(int Stream) {
  TFrameSource From = SourceOf(Stream);
  return From.Session ? From.Session->Frame(From.Stream) : TFrameView{};
}

static void ServeStreams() {
  for (TSession Kind : {TSession::Pointer, TSession::Pixels})
    if (TSharingSession* S = Slot(Kind).get(); S && S->Streams) S->Streams->Dispatch();
  Cast().LastServed = Now();
}

// The frames a movement is measured on, as they are now: the primary
// monitor's and the one under the newest pointer position.
static TFramesThere FramesThere() {
  TFramesThere F;
  const TSharingSession* S = First();
  if (!S || !S->Streams) return F;
  F.Primary = S->Map.Primary() >= 0 && FrameOf(S->Map.Primary()).Data;
  TFramePoint Under;
  F.UnderPointer = S->Map.ToFrame(Cast().MovementAt.x, Cast().MovementAt.y, Under) && FrameOf(Under.Stream).Data;
  return F;
}

static long PointerOnlySoFar() {
  long Frames = 0, PointerOnly = 0, Corrupted = 0, Copies = 0;
  if (First() && First()->Streams) First()->Streams->Counts(Frames, PointerOnly, Corrupted, Copies);
  return PointerOnly;
}

static void Read() {
  TScreenCast& C = Cast();
  for (auto& S : C.Sessions)
    if (S) S->Dispatch();
  if (C.Displays) C.Displays->Dispatch();
  if (First() && First()->Streams) {
    ServeStreams();
    if (C.Sharing.AwaitingFirstFrame() && FramesThere().Primary) Tell(TEvent::FirstFrame(Now()));
  }
  long long Deadline = C.Sharing.Deadline();
  if ((Deadline >= 0 && Now() >= Deadline) || C.Sharing.WatchesStreams())
    Tell(TEvent::Tick(Now(), FramesThere(), PointerOnlySoFar()));
  Perform();
}

static bool Pending() { return Cast().Sharing.Deliverable(FramesThere()); }

// Why a movement is not measured yet, at most twice a second (the trace's
// own pace, nothing a person sees).
static void TraceWaiting() {
  TScreenCast& C = Cast();
  if (!Tracing() || !C.Sharing.MovementWaiting() || Now() - C.WaitingTraced < 500000000LL) return;
  C.WaitingTraced = Now();
  TFramesThere F = FramesThere();
  long Frames = 0, PointerOnly = 0, Copies = 0;
  ScreenCastCounts(Frames, PointerOnly, Copies);
  Trace("screen cast: %d,%d waits: measuring %d, primary %d with a frame %d, under the pointer with a frame %d; "
        "%ld frames, %ld pointer-only buffers so far",
        static_cast<int>(C.MovementAt.x), static_cast<int>(C.MovementAt.y), C.Sharing.Measuring(),
        First() ? First()->Map.Primary() : -1, F.Primary, F.UnderPointer, Frames, PointerOnly);
}

static bool Next(EVENTMSG& Message) {
  if (!Pending()) {
    TraceWaiting();
    return false;
  }
  TScreenCast& C = Cast();
  Trace("screen cast: measuring at %d,%d", static_cast<int>(C.MovementAt.x), static_cast<int>(C.MovementAt.y));
  Tell(TEvent::Delivered(Now()));
  Message = {};
  Message.message = WM_MOUSEMOVE;
  Message.paramL = static_cast<UINT>(C.MovementAt.x);  // already in screen coordinates
  Message.paramH = static_cast<UINT>(C.MovementAt.y);
  Message.time = C.MovementTime;
  return true;
}

// Serves the streams once more, so that the measurement reads the newest
// frames. The trace names the frame it reads under the pointer and its
// colour there: whether a wrong readout came from a frame the compositor
// sent before the screen's last change shows in the frame itself.
static void StartFreshReads() {
  Read();
  const TSharingSession* S = First();
  TFramePoint Under;
  if (!Tracing() || !S || !S->Streams || !S->Map.ToFrame(Cast().MovementAt.x, Cast().MovementAt.y, Under)) return;
  TFrameSource From = SourceOf(Under.Stream);
  if (!From.Session) return;
  TFrameView Frame = From.Session->Frame(From.Stream);
  if (!Frame.Data) return;
  COLORREF Colour = screencast::FramePixel(Frame, Under.X, Under.Y);  // 0x00BBGGRR
  Trace("screen cast: reads %s stream %d frame %ld under the pointer: %02x%02x%02x",
        From.Session->Streams->TraceName.c_str(), From.Stream, Frame.Number, static_cast<unsigned>(Colour & 0xff),
        static_cast<unsigned>(Colour >> 8 & 0xff), static_cast<unsigned>(Colour >> 16 & 0xff));
}

static bool CursorPos(int& PointerX, int& PointerY) {
  const TScreenCast& C = Cast();
  if (!C.PointerKnown) return XCursorPos(PointerX, PointerY);  // none streamed yet
  PointerX = C.PointerAt.x;
  PointerY = C.PointerAt.y;
  return true;
}

static COLORREF ReadPixel(int ScreenX, int ScreenY) {
  TScreenCast& C = Cast();
  const TSharingSession* S = First();
  if (!S || !S->Streams) return CLR_INVALID;
  // The loop serves the streams just before it hands a movement to the
  // hook; during the measurement the clock (which costs about as much as a
  // read) is asked every 32nd read, a few microseconds of reading.
  if ((++C.ReadsSinceClock & 31) == 0 && screencast::TSharing::ServeAgain(Now(), C.LastServed)) ServeStreams();
  TFramePoint F;
  if (!S->Map.ToFrame(ScreenX, ScreenY, F)) return CLR_INVALID;
  return screencast::FramePixel(FrameOf(F.Stream), F.X, F.Y);
}

static void ScreenSize(int& Width, int& Height) {
  const TSharingSession* S = First();
  if (!S || S->Map.PrimaryWidth() <= 0) return XScreenSize(Width, Height);
  Width = S->Map.PrimaryWidth();
  Height = S->Map.PrimaryHeight();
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
    .StartFreshReads = StartFreshReads,
    .CursorPos = CursorPos,
    .ReadPixel = ReadPixel,
    .ScreenSize = ScreenSize,
};

void ScreenCastCounts(long& Frames, long& PointerOnly, long& Copies) {
  Frames = PointerOnly = Copies = 0;
  if (!X11.Cast) return;
  for (TSession Kind : {TSession::Pointer, TSession::Pixels}) {
    const TSharingSession* S = Slot(Kind).get();
    long F = 0, P = 0, Corrupted = 0, C = 0;
    if (S && S->Streams) S->Streams->Counts(F, P, Corrupted, C);
    Frames += F, PointerOnly += P, Copies += C;
  }
}

}  // namespace x11
