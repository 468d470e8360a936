// The image-copy screen source: what the X11 back end asks instead of the X
// server on a compositor that offers ext-image-copy-capture-v1's cursor
// sessions (sway 1.11 and later, wlroots 0.19 on), on the program's own
// Wayland connection beside its X window. The pointer comes from one cursor
// session per output, the pixels from each output's own frames, asked for
// only after a movement (none while the pointer rests).
//
// What is done when is decided by TRules (imagecopy_rules.h), where the
// outputs are by TLayout (imagecopy_layout.h); this file only translates
// the session's news (imagecopy_session.h) into the rules' events, and
// carries out their actions from Read, never inside libwayland's callbacks.
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>

#include "backends/x11/sources/imagecopy.h"
#include "backends/x11/x11.h"

namespace imagecopy {
void End(TState* State) { delete State; }
}  // namespace imagecopy

namespace x11 {

using imagecopy::TAction;
using imagecopy::TEvent;

// A measurement never reads a frame older than one that came before it
// started: reads serve the session again once it was served longer ago.
static const long long ReadFreshnessNs = 200000;

static long long Now() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000000000LL + T.tv_nsec;
}

static imagecopy::TState& State() { return *X11.ImageCopy; }

static const char* KindName(TEvent::TKind K) {
  static const char* const Names[] = {"output ready", "output gone", "cursors made", "enter", "leave",
                                      "position",     "frame ready", "frame failed", "taken", "tick"};
  return Names[static_cast<int>(K)];
}

// The rules' answer to E, queued for the next Read.
static void Tell(const TEvent& E) {
  imagecopy::TState& S = State();
  if (E.Kind == TEvent::TKind::FrameReady && E.Presented >= 0)
    Trace("image copy: frame ready, output %d, shown %.1f ms before", E.Output, (E.Now - E.Presented) / 1e6);
  else if (E.Kind != TEvent::TKind::Tick)
    Trace("image copy: %s, output %d, %d,%d", KindName(E.Kind), E.Output, E.X, E.Y);
  for (TAction& A : S.Rules.Handle(E)) S.Todo.push_back(std::move(A));
}

// The X primary as XRandR 1.5 flags it (empty when none is: the layout then
// takes the output at the origin), from the back end's one reading (monitor.cpp).
static screencast::TXPrimary XPrimary() {
  screencast::TXPrimary P;
  for (const TMonitor& M : ReadMonitors())
    if (M.Flagged) P = {M.Name, M.X, M.Y, M.W, M.H, 0, 0};
  P.RootWidth = DisplayWidth(X11.Dpy, X11.Scr);
  P.RootHeight = DisplayHeight(X11.Dpy, X11.Scr);
  return P;
}

static void PlaceChanged(int Output) {
  imagecopy::TState& S = State();
  if (const imagecopy::TOutputPlace* P = S.Session->Place(Output)) {
    Trace("image copy: output %d %s at %d,%d, %dx%d, buffer %dx%d", Output, P->Name.c_str(), P->X, P->Y, P->Width,
          P->Height, P->BufferWidth, P->BufferHeight);
    S.Layout.Set(Output, *P);
  }
}

static void OnPosition(int Output, int X, int Y) {
  POINT P;
  // Near an edge two outputs' sessions may both report; only the one whose
  // buffer holds the hotspot counts.
  if (!State().Layout.ToScreen(Output, X, Y, P)) return;
  Tell(TEvent::Position(Output, X, Y, Now()));
}

static imagecopy::TSessionNews News() {
  imagecopy::TSessionNews N;
  N.PlaceChanged = PlaceChanged;
  N.FramesReady = [](int Output) { Tell(TEvent::OutputReady(Output, Now())); };
  N.OutputGone = [](int Output) {
    State().Layout.Remove(Output);
    Tell(TEvent::OutputGone(Output, Now()));
  };
  N.Enter = [](int Output) { Tell(TEvent::Enter(Output, Now())); };
  N.Leave = [](int Output) { Tell(TEvent::Leave(Output, Now())); };
  N.Position = OnPosition;
  N.FrameReady = [](int Output, long long Presented) { Tell(TEvent::FrameReady(Output, Presented, Now())); };
  N.FrameFailed = [](int Output) { Tell(TEvent::FrameFailed(Output, Now())); };
  return N;
}

static void Follow(const TAction& A) {
  imagecopy::TState& S = State();
  POINT P;
  if (!S.Layout.ToScreen(A.Output, A.X, A.Y, P)) return;
  if (S.PointerKnown && P.x == S.PointerAt.x && P.y == S.PointerAt.y && !S.MovementWaiting) return;
  Trace("image copy: pointer moved to %d,%d (output %d)", static_cast<int>(P.x), static_cast<int>(P.y), A.Output);
  S.PointerKnown = true;
  S.PointerAt = S.MovementAt = P;
  S.MovementTime = static_cast<DWORD>(Now() / 1000000);
  S.MovementWaiting = true;  // a movement still waiting is replaced by the newer one
}

static void Perform() {
  imagecopy::TState& S = State();
  while (!S.Todo.empty()) {
    TAction A = std::move(S.Todo.front());
    S.Todo.erase(S.Todo.begin());
    switch (A.Kind) {
      case TAction::TKind::Follow:
        Follow(A);
        break;
      case TAction::TKind::Capture:
        if (S.Session) S.Session->Capture(A.Output);
        break;
      case TAction::TKind::Warn:
        vcl::Warn("%s", A.Text.c_str());
        break;
    }
  }
}

// Serves the session: what came, told; what the rules asked, sent.
static void Serve() {
  imagecopy::TState& S = State();
  if (!S.Session) return;
  std::string Why;
  if (!S.Session->Dispatch(Why)) {
    S.Session.reset();
    S.MovementWaiting = false;
    vcl::Alert("%s: the readout cannot follow the pointer any more; start Tavelo again to measure", Why.c_str());
    return;
  }
  S.LastServed = Now();
  long long Deadline = S.Rules.Deadline();
  if (Deadline >= 0 && Now() >= Deadline) Tell(TEvent::Tick(Now()));
  Perform();
  if (!S.Todo.empty() || !S.Session->Flush(Why)) Perform();
}

static bool ServesHere() {
  if (!WaylandSession()) return false;
  std::string Why;
  if (imagecopy::Offered(Why)) return true;
  if (!Why.empty()) vcl::Warn("%s", Why.c_str());
  return false;
}

static bool Start(std::string& Why) {
  X11.ImageCopy.reset(new imagecopy::TState);
  imagecopy::TState& S = State();
  S.Layout.SetXPrimary(XPrimary());
  S.Session = imagecopy::TSession::Open(News(), Why);
  if (!S.Session) {
    if (Why.empty()) Why = "the Wayland compositor could not be reached";
    X11.ImageCopy.reset();
    return false;
  }
  Tell(TEvent::CursorsMade(Now()));
  Serve();
  return true;
}

static void Stop() { X11.ImageCopy.reset(); }

// Nothing that may wait: the socket closes with the process.
static void Abandon() {
  if (X11.ImageCopy && State().Session) State().Session->Abandon();
  X11.ImageCopy.reset();
}

static void OutputsChanged() {
  if (X11.ImageCopy) State().Layout.SetXPrimary(XPrimary());
}

static int PollFds(pollfd* Fds, int Room, int& TimeoutMs) {
  if (!X11.ImageCopy || !State().Session || Room < 1) return 0;
  imagecopy::TState& S = State();
  Fds[0] = {S.Session->Fd(), POLLIN, 0};
  if (long long Deadline = S.Rules.Deadline(); Deadline >= 0) {
    long long Left = (Deadline - Now()) / 1000000 + 1;
    int Ms = Left < 0 ? 0 : static_cast<int>(std::min(Left, 60000LL));
    if (TimeoutMs < 0 || Ms < TimeoutMs) TimeoutMs = Ms;
  }
  if (!S.Todo.empty()) TimeoutMs = 0;
  return 1;
}

static void Read() {
  if (X11.ImageCopy) Serve();
}

// A movement is measured on the primary's frame (whose width and height the
// runs cover) and that of the output under the pointer.
static bool Pending() {
  if (!X11.ImageCopy) return false;
  imagecopy::TState& S = State();
  if (!S.MovementWaiting) return false;
  int Under = -1, X = 0, Y = 0;
  if (S.Layout.Primary() < 0 || !S.Layout.ToBuffer(S.MovementAt.x, S.MovementAt.y, Under, X, Y)) return false;
  return S.Rules.Measurable({S.Layout.Primary(), Under});
}

static bool Next(EVENTMSG& Message) {
  if (!Pending()) return false;
  imagecopy::TState& S = State();
  Trace("image copy: measuring at %d,%d", static_cast<int>(S.MovementAt.x), static_cast<int>(S.MovementAt.y));
  S.MovementWaiting = false;
  Tell(TEvent::MovementTaken(Now()));
  Message = {};
  Message.message = WM_MOUSEMOVE;
  Message.paramL = static_cast<UINT>(S.MovementAt.x);  // already in screen coordinates
  Message.paramH = static_cast<UINT>(S.MovementAt.y);
  Message.time = S.MovementTime;
  return true;
}

static bool CursorPos(int& PointerX, int& PointerY) {
  if (!X11.ImageCopy || !State().PointerKnown) return XCursorPos(PointerX, PointerY);  // none followed yet
  PointerX = State().PointerAt.x;
  PointerY = State().PointerAt.y;
  return true;
}

static COLORREF ReadPixel(int ScreenX, int ScreenY) {
  if (!X11.ImageCopy || !State().Session) return CLR_INVALID;
  imagecopy::TState& S = State();
  // As the screen cast's: the clock is asked every 32nd read.
  if ((++S.ReadsSinceClock & 31) == 0 && Now() - S.LastServed > ReadFreshnessNs) Serve();
  if (!S.Session) return CLR_INVALID;
  int Output = -1, X = 0, Y = 0;
  if (!S.Layout.ToBuffer(ScreenX, ScreenY, Output, X, Y)) return CLR_INVALID;
  return screencast::FramePixel(S.Session->Frame(Output), X, Y);
}

static void ScreenSize(int& Width, int& Height) {
  if (!X11.ImageCopy || State().Layout.Width() <= 0) return XScreenSize(Width, Height);
  Width = State().Layout.Width();
  Height = State().Layout.Height();
}

const TScreenSource ImageCopySource = {
    .Name = "image copy",
    .ServesHere = ServesHere,
    .Open = nullptr,  // the connection is made when measuring starts
    .Start = Start,
    .Stop = Stop,
    .Abandon = Abandon,
    .OutputsChanged = OutputsChanged,
    .PollFds = PollFds,
    .Read = Read,
    .Pending = Pending,
    .Next = Next,
    // Serves the session once more, so that the measurement reads the newest frames.
    .StartFreshReads = Read,
    .CursorPos = CursorPos,
    .ReadPixel = ReadPixel,
    .ScreenSize = ScreenSize,
};

}  // namespace x11
