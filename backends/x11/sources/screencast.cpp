// The screen cast's screen source: what the X11 back end asks instead of the
// X server in a Wayland session, where an X program sees neither the pointer
// over other programs nor their pixels. Pointer movements come from the
// streams' cursor metadata, pixels from their newest frames, in screen
// coordinates with the primary monitor's corner as the origin.
//
// Input is pointer movements only: a screen cast carries no keys or buttons,
// and the hook procedure measures only movements anyway. A failure (no
// portal, the dialog cancelled) is reported here, once; the source then
// stays silent, and the hook stays installed.
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "backends/x11/sources/screencast_portal.h"
#include "backends/x11/sources/screencast_stream.h"
#include "backends/x11/x11.h"

namespace x11 {

using screencast::TFramePoint;
using screencast::TPortal;
using screencast::TPortalStream;
using screencast::TStreamGeometry;
using screencast::TStreams;

// A measurement never reads a frame older than one that arrived before it
// started: reads serve the streams again once they were served longer ago.
static const long long ReadFreshnessNs = 200000;

static long long Now() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000000000LL + T.tv_nsec;
}

// The permission the desktop gave, kept where the platform keeps state, not
// among the program's settings.
static std::string TokenPath(bool Make) {
  std::string Dir;
  if (const char* State = std::getenv("XDG_STATE_HOME"); State && *State == '/')
    Dir = State;
  else if (const char* Home = std::getenv("HOME"); Home && *Home)
    Dir = std::string(Home) + "/.local/state";
  else
    return "";
  Dir += "/tavelo";
  if (Make)
    for (std::size_t At = Dir.find('/', 1);; At = Dir.find('/', At + 1)) {
      if (mkdir(Dir.substr(0, At).c_str(), 0700) != 0 && errno != EEXIST) return "";
      if (At == std::string::npos) break;
    }
  return Dir + "/restore-token";
}

static std::string ReadToken() {
  std::string Path = TokenPath(false), Token;
  if (Path.empty()) return "";
  std::ifstream In(Path);
  std::getline(In, Token);
  return Token;
}

static void SaveToken(const std::string& Token) {
  if (Token.empty() || Token == ReadToken()) return;
  std::string Path = TokenPath(true);
  std::ofstream Out(Path, std::ios::trunc);
  if (!Path.empty() && Out << Token << '\n') return;
  vcl::Warn("could not keep the screen-sharing permission in %s: the dialog will ask again next time",
            Path.empty() ? "$XDG_STATE_HOME" : Path.c_str());
}

static void Failure(const std::string& Why) {
  TScreenCast& C = X.Cast;
  if (C.Failed) return;
  C.Failed = true;
  C.Pending = false;
  vcl::Warn("%s", Why.c_str());
  // Torn down on the next Read: this runs inside the portal's or the
  // streams' own callbacks.
}

static void OnPointer(int Stream, int FrameX, int FrameY) {
  TScreenCast& C = X.Cast;
  POINT P;
  if (!C.Map.ToScreen(Stream, FrameX, FrameY, P)) return;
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

static void OnStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  TScreenCast& C = X.Cast;
  SaveToken(C.Portal->NewRestoreToken());
  std::vector<TStreamGeometry> Geometry;
  std::vector<std::uint32_t> Nodes;
  for (const TPortalStream& S : Streams) {
    Geometry.push_back(S.Geometry);
    Nodes.push_back(S.Node);
  }
  C.Map.SetStreams(Geometry);
  C.Streams = new TStreams;
  C.Streams->OnPointer = OnPointer;
  C.Streams->OnFrameSize = [](int Stream, int W, int H) { X.Cast.Map.SetFrameSize(Stream, W, H); };
  C.Streams->OnFailed = Failure;
  C.Streams->OnNoFrameYet = [](int) { RepaintOwnWindows(); };
  C.Streams->Connect(Fd, Nodes);
}

static bool Start(std::string&) {
  TScreenCast& C = X.Cast;
  if (C.Portal || C.Failed) return true;
  C.Portal = new TPortal;
  C.Portal->OnStarted = OnStarted;
  C.Portal->OnFailed = Failure;
  C.Portal->Begin(ReadToken());
  return true;
}

static void Stop() {
  TScreenCast& C = X.Cast;
  delete C.Streams;
  C.Streams = nullptr;
  delete C.Portal;  // closing the portal's connection ends the session
  C.Portal = nullptr;
  C.Pending = false;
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
  return Count;
}

static void Read() {
  TScreenCast& C = X.Cast;
  if (C.Portal) C.Portal->Dispatch();
  if (C.Streams) {
    C.Streams->Dispatch();
    C.LastServed = Now();
  }
  if (C.Failed) Stop();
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

void ScreenCastCounts(long& Frames, long& PointerOnly) {
  Frames = X.Cast.Streams ? X.Cast.Streams->Frames() : 0;
  PointerOnly = X.Cast.Streams ? X.Cast.Streams->PointerOnly() : 0;
}

}  // namespace x11
