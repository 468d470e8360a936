#include "backends/x11/wayland/source.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "backends/x11/wayland/capture.h"
#include "backends/x11/wayland/portal.h"
#include "backends/x11/wayland/screenmap.h"
#include "vcl/backend.h"
#include "vcl/diagnostics.h"

namespace wayland {

static std::unique_ptr<TPortal> Portal;
static std::unique_ptr<TCapture> Capture;
static TScreenMap Map;
static bool Failed = false;
static bool Pending = false;
static POINT Last{0, 0}, Queued{0, 0};
static bool Known = false;
static void (*RepaintOwnWindows)() = nullptr;
static DWORD QueuedTime = 0;
// When the stream was last served: reads serve it again once this is older
// than ReadFreshness, so that a measurement never reads a frame older than
// one that arrived before it started.
static long long LastServed = 0;
static const long long ReadFreshnessNs = 200000;

static long long Now() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000000000LL + T.tv_nsec;
}

// Asked when the screen source is chosen at start-up.
bool Active() {
  static const bool Wayland = [] {
    const char* Display = std::getenv("WAYLAND_DISPLAY");
    const char* Type = std::getenv("XDG_SESSION_TYPE");
    return (Display && *Display) || (Type && std::strcmp(Type, "wayland") == 0);
  }();
  return Wayland;
}

static void Say(const std::string& Why) { vcl::Warn("%s", Why.c_str()); }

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
  Say("could not keep the screen-sharing permission in " + (Path.empty() ? "$XDG_STATE_HOME" : Path) +
      ": the dialog will ask again next time");
}

static void Failure(const std::string& Why) {
  if (Failed) return;
  Failed = true;
  Pending = false;
  Say(Why);
  // Torn down on the next Dispatch: this runs inside their own callbacks.
}

static void OnPointer(int Stream, int X, int Y) {
  POINT P;
  if (!Map.ToScreen(Stream, X, Y, P)) return;
  if (Known && P.x == Last.x && P.y == Last.y) return;  // a frame without a movement
  Known = true;
  Last = Queued = P;
  QueuedTime = static_cast<DWORD>(Now() / 1000000);
  Pending = true;  // a movement still waiting is replaced by the newer one
}

static void OnStarted(int Fd, const std::vector<TPortalStream>& Streams) {
  SaveToken(Portal->NewRestoreToken());
  std::vector<TStreamGeometry> Geometry;
  std::vector<std::uint32_t> Nodes;
  for (const TPortalStream& S : Streams) {
    Geometry.push_back(S.Geometry);
    Nodes.push_back(S.Node);
  }
  Map.SetStreams(Geometry);
  Capture = std::make_unique<TCapture>();
  Capture->OnPointer = OnPointer;
  Capture->OnFrameSize = [](int Stream, int W, int H) { Map.SetFrameSize(Stream, W, H); };
  Capture->OnFailed = Failure;
  Capture->OnNoFrameYet = [](int) {
    if (RepaintOwnWindows) RepaintOwnWindows();
  };
  Capture->Connect(Fd, Nodes);
}

void Start(void (*Repaint)()) {
  RepaintOwnWindows = Repaint;
  if (Portal || Failed) return;
  Portal = std::make_unique<TPortal>();
  Portal->OnStarted = OnStarted;
  Portal->OnFailed = Failure;
  Portal->Begin(ReadToken());
}

void Stop() {
  Capture.reset();
  Portal.reset();
  Pending = false;
}

int PollFds(pollfd* Fds, int Room) {
  int Count = 0;
  if (Portal && Portal->Fd() >= 0 && Count < Room) Fds[Count++] = {Portal->Fd(), Portal->Events(), 0};
  if (Capture && Capture->Fd() >= 0 && Count < Room) Fds[Count++] = {Capture->Fd(), POLLIN, 0};
  return Count;
}

void Dispatch() {
  if (Portal) Portal->Dispatch();
  if (Capture) {
    Capture->Dispatch();
    LastServed = Now();
  }
  if (Failed) Stop();
}

// A movement waits for the frames it is measured on: those of the primary
// monitor (whose width and height the runs cover) and of the monitor under
// the pointer. Measured without pixels it would read as one flat screen.
static bool HaveFrame() {
  if (!Capture) return false;
  TFramePoint Under;
  if (Map.Primary() < 0 || !Capture->Frame(Map.Primary()).Data) return false;
  return Map.ToFrame(Queued.x, Queued.y, Under) && Capture->Frame(Under.Stream).Data;
}

bool MovementPending() { return Pending && HaveFrame(); }

bool TakeMovement(POINT& P, DWORD& Time) {
  if (!MovementPending()) return false;
  Pending = false;
  P = Queued;
  Time = QueuedTime;
  return true;
}

bool CursorPos(POINT& P) {
  if (!Known) return false;
  P = Last;
  return true;
}

COLORREF ReadPixel(int X, int Y) {
  if (!Capture) return CLR_INVALID;
  // The loop serves the stream just before it hands a movement to the hook;
  // during the measurement the clock (which costs about as much as a read)
  // is asked every 32nd read, a few microseconds of reading.
  static unsigned Reads = 0;
  if ((++Reads & 31) == 0 && Now() - LastServed > ReadFreshnessNs) {
    Capture->Dispatch();
    LastServed = Now();
    if (!Capture) return CLR_INVALID;
  }
  TFramePoint F;
  if (!Map.ToFrame(X, Y, F)) return CLR_INVALID;
  return FramePixel(Capture->Frame(F.Stream), F.X, F.Y);
}

bool PrimarySize(int& Width, int& Height) {
  if (Map.PrimaryWidth() <= 0) return false;
  Width = Map.PrimaryWidth();
  Height = Map.PrimaryHeight();
  return true;
}

void BufferCounts(long& Frames, long& PointerOnly) {
  Frames = Capture ? Capture->Frames() : 0;
  PointerOnly = Capture ? Capture->PointerOnly() : 0;
}

}  // namespace wayland
