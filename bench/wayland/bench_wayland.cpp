// The screen cast's costs and the readout's delay on a Wayland desktop: run
// by bench/wayland/run inside a private headless GNOME session (one virtual
// monitor, 3840x2160 unless asked otherwise), on
// a grey background with a 120x33 box at 1000,500 that the session's scene
// helper shows.
//
// Prints, for movements injected through mutter's remote-desktop interface,
// the time from the injection to the new readout's text (the program's own
// SpanWidth and SpanHeight on the hook's movement), median and 90th
// percentile: once over a still scene, where the compositor sends buffers
// that carry only the pointer, and once with a small window repainted just
// before each movement, so that every movement comes with a full frame. Then
// the time of one worst-case measurement (a flat full-HD background) read
// from the newest frame in memory.
//
// First, with no pointer movement and a window elsewhere repainted 30 times
// a second (by a process of its own): the stream's buffers in shared memory
// (the memfd mappings in this process), the resident memory, the CPU time
// per second, and the buffers received and frames copied per second.
// Figures only; nothing is asserted.
#include <sys/resource.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "measure/span.h"
#include "ui/main/utavelo.h"
#include "vcl/backend.h"
#include "winapi/winapi.h"

using Clock = std::chrono::steady_clock;

namespace x11 {
void ScreenCastCounts(long& Frames, long& PointerOnly, long& Copies);  // x11.h, which Xlib's names keep out of here
}

static long CopiesSoFar = 0;
static void BufferCounts(long& Frames, long& PointerOnly) { x11::ScreenCastCounts(Frames, PointerOnly, CopiesSoFar); }

void BlinkWindow(int Phase);
void CoverScreen(int Width, int Height, unsigned long Pixel);

pid_t AnimateWindow(double Seconds);
void CloseX();

static sd_bus* Bus;
static std::string RemoteSession, Stream;
static Clock::time_point Injected;
static POINT Target{-1, -1};
static bool Answered = false;
static std::string Text;

[[noreturn]] static void Fail(const char* What, int R = 0) {
  std::fprintf(stderr, "bench_wayland: %s%s%s\n", What, R ? ": " : "", R ? strerror(-R) : "");
  std::exit(1);
}

static std::string CallPath(const char* Dest, const char* Path, const char* Iface, const char* Method,
                            sd_bus_message* Args) {
  sd_bus_error E = SD_BUS_ERROR_NULL;
  sd_bus_message* Reply = nullptr;
  int R = sd_bus_call(Bus, Args, 0, &E, &Reply);
  sd_bus_message_unref(Args);
  if (R < 0) {
    std::fprintf(stderr, "bench_wayland: %s.%s: %s\n", Iface, Method, E.message ? E.message : "failed");
    std::exit(1);
  }
  const char* Out = nullptr;
  sd_bus_message_read(Reply, "o", &Out);
  std::string S = Out ? Out : "";
  sd_bus_message_unref(Reply);
  (void)Dest, (void)Path;
  return S;
}

static sd_bus_message* New(const char* Dest, const char* Path, const char* Iface, const char* Method) {
  sd_bus_message* M = nullptr;
  if (sd_bus_message_new_method_call(Bus, &M, Dest, Path, Iface, Method) < 0) Fail("out of memory");
  return M;
}

// A remote-desktop session with a stream of the monitor, whose pointer
// moves as a user's mouse would.
static void StartPointer() {
  int R = sd_bus_open_user(&Bus);
  if (R < 0) Fail("no session bus", R);
  const char* Rd = "org.gnome.Mutter.RemoteDesktop";
  const char* Sc = "org.gnome.Mutter.ScreenCast";
  RemoteSession = CallPath(Rd, "", Rd, "CreateSession", New(Rd, "/org/gnome/Mutter/RemoteDesktop", Rd, "CreateSession"));
  char* Id = nullptr;
  sd_bus_error E = SD_BUS_ERROR_NULL;
  if (sd_bus_get_property_string(Bus, Rd, RemoteSession.c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
                                 "SessionId", &E, &Id) < 0)
    Fail("no remote-desktop session id");
  sd_bus_message* M = New(Sc, "/org/gnome/Mutter/ScreenCast", Sc, "CreateSession");
  sd_bus_message_append(M, "a{sv}", 1, "remote-desktop-session-id", "s", Id);
  std::free(Id);
  std::string CastSession = CallPath(Sc, "", Sc, "CreateSession", M);
  M = New(Sc, CastSession.c_str(), "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor");
  sd_bus_message_append(M, "sa{sv}", "Meta-0", 1, "cursor-mode", "u", 2u);
  Stream = CallPath(Sc, "", Sc, "RecordMonitor", M);
  M = New(Rd, RemoteSession.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Start");
  sd_bus_call(Bus, M, 0, nullptr, nullptr);
  sd_bus_message_unref(M);
}

static void Move(int X, int Y) {
  sd_bus_message* M = New("org.gnome.Mutter.RemoteDesktop", RemoteSession.c_str(),
                          "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionAbsolute");
  sd_bus_message_append(M, "sdd", Stream.c_str(), static_cast<double>(X), static_cast<double>(Y));
  Target = {X, Y};
  Answered = false;
  Injected = Clock::now();
  int R = sd_bus_call(Bus, M, 0, nullptr, nullptr);
  sd_bus_message_unref(M);
  if (R < 0) Fail("moving the pointer failed", R);
}

static std::string Measure(TPoint P) { return std::to_string(SpanWidth(P)) + "x" + std::to_string(SpanHeight(P)); }

static Clock::time_point Done;
static POINT Seen{-1, -1};  // the last position the hook measured
static LRESULT CALLBACK Hook(int Code, WPARAM, LPARAM L) {
  if (Code != HC_ACTION || reinterpret_cast<const EVENTMSG*>(L)->message != WM_MOUSEMOVE) return 0;
  POINT P{0, 0};
  GetCursorPos(&P);
  std::string T = Measure({P.x, P.y});
  Seen = P;
  if (P.x == Target.x && P.y == Target.y && !Answered) {
    Done = Clock::now();
    Answered = true;
    Text = T;
  }
  return 0;
}

// Serves the message loop until the hook has answered or the time is up.
static bool Serve(double Seconds) {
  auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
  while (!Answered && Clock::now() < Until) {
    while (backend::ProcessMessage()) {
    }
    if (!Answered) usleep(50);
  }
  return Answered;
}

struct TFigures {
  std::vector<double> Ms;
  long Lost = 0, Wrong = 0;
};

static void Print(const char* Name, TFigures F, long Frames, long PointerOnly) {
  std::sort(F.Ms.begin(), F.Ms.end());
  if (F.Ms.empty()) {
    std::printf("%-44s no readout arrived (%ld lost)\n", Name, F.Lost);
    return;
  }
  double Median = F.Ms[F.Ms.size() / 2], P90 = F.Ms[F.Ms.size() * 9 / 10];
  std::printf("%-44s median %6.1f ms  p90 %6.1f ms  (%zu movements, %ld lost, %ld wrong; buffers: %ld frames, "
              "%ld pointer-only)\n",
              Name, Median, P90, F.Ms.size(), F.Lost, F.Wrong, Frames, PointerOnly);
}

// Sums the sizes of this process's mappings whose name holds What (kB).
static void Mappings(const char* What, long& SizeKb, long& RssKb, int& Count) {
  SizeKb = RssKb = Count = 0;
  FILE* F = std::fopen("/proc/self/smaps", "r");
  if (!F) return;
  char Line[512];
  bool In = false;
  while (std::fgets(Line, sizeof Line, F)) {
    unsigned long From, To;
    long Kb;
    if (std::sscanf(Line, "%lx-%lx", &From, &To) == 2) {  // a mapping's first line
      In = std::strstr(Line, What) != nullptr;
      Count += In;
    } else if (In && std::sscanf(Line, "Size: %ld kB", &Kb) == 1) {
      SizeKb += Kb;
    } else if (In && std::sscanf(Line, "Rss: %ld kB", &Kb) == 1) {
      RssKb += Kb;
    }
  }
  std::fclose(F);
}

static long StatusKb(const char* Key) {
  FILE* F = std::fopen("/proc/self/status", "r");
  if (!F) return -1;
  char Line[256];
  long Kb = -1;
  std::size_t N = std::strlen(Key);
  while (std::fgets(Line, sizeof Line, F))
    if (std::strncmp(Line, Key, N) == 0 && Line[N] == ':') Kb = std::atol(Line + N + 1);
  std::fclose(F);
  return Kb;
}

static double CpuSeconds() {
  rusage U;
  getrusage(RUSAGE_SELF, &U);
  return U.ru_utime.tv_sec + U.ru_stime.tv_sec + (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

// The compositor's CPU time so far (TAVELO_BENCH_COMPOSITOR: its process
// id), in seconds; -1 when not known.
static double CompositorCpuSeconds() {
  const char* Pid = std::getenv("TAVELO_BENCH_COMPOSITOR");
  if (!Pid) return -1;
  FILE* F = std::fopen((std::string("/proc/") + Pid + "/stat").c_str(), "r");
  if (!F) return -1;
  char Line[1024];
  bool Read = std::fgets(Line, sizeof Line, F) != nullptr;
  std::fclose(F);
  const char* After = Read ? std::strrchr(Line, ')') : nullptr;  // the name may hold spaces
  unsigned long User = 0, System = 0;
  // Fields 3 to 15 after the name: state ... utime stime (proc(5)).
  if (!After || std::sscanf(After + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &User, &System) != 2)
    return -1;
  return static_cast<double>(User + System) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The program's loop as it runs while nothing is measured: waits, then
// serves what came, for Seconds, while the screen stays still or while
// another process repaints a window.
static void CostWhileNotMeasuring(double Seconds, bool ScreenChanges, const char* When = "") {
  long Frames0, Pointer0, Frames1, Pointer1;
  BufferCounts(Frames0, Pointer0);
  long Copies0 = CopiesSoFar;
  pid_t Child = ScreenChanges ? AnimateWindow(Seconds) : 0;
  // A still screen may send nothing at all: the loop is woken at the end.
  std::thread Alarm([Seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds + 0.01));
    backend::WakeUp();
  });
  double Cpu0 = CpuSeconds(), Compositor0 = CompositorCpuSeconds();
  auto T0 = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - T0).count() < Seconds) {
    backend::WaitMessage();
    while (backend::ProcessMessage()) {
    }
  }
  double Wall = std::chrono::duration<double>(Clock::now() - T0).count();
  double Cpu = CpuSeconds() - Cpu0;
  double Compositor = CompositorCpuSeconds() - Compositor0;
  BufferCounts(Frames1, Pointer1);
  Alarm.join();
  if (Child > 0) waitpid(Child, nullptr, 0);
  long ShmKb, ShmRssKb;
  int Maps;
  Mappings("memfd:", ShmKb, ShmRssKb, Maps);
  int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  double FrameMb = W * 4.0 * H / (1 << 20);
  std::printf("screen %dx%d %s, no pointer movement, for %.0f s%s:\n", W, H,
              ScreenChanges ? "changing 30 times a second" : "still", Wall, When);
  std::printf("  stream buffers (memfd mappings)   %ld MiB in %d mappings (%.1f frames), %ld MiB resident\n",
              ShmKb / 1024, Maps, ShmKb / 1024.0 / FrameMb, ShmRssKb / 1024);
  std::printf("  program resident memory           %ld MiB (peak %ld MiB)\n", StatusKb("VmRSS") / 1024,
              StatusKb("VmHWM") / 1024);
  std::printf("  CPU time                          %.0f ms per second\n", 1000 * Cpu / Wall);
  if (Compositor0 >= 0) std::printf("  the compositor's CPU time          %.0f ms per second\n", 1000 * Compositor / Wall);
  std::printf("  buffers received, frames copied   %.1f and %.1f per second\n",
              (Frames1 - Frames0 + Pointer1 - Pointer0) / Wall, (CopiesSoFar - Copies0) / Wall);
}

int main(int Argc, char** Argv) {
  int Count = Argc > 1 ? std::atoi(Argv[1]) : 60;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, also through a pipe
  Application->Initialize();
  ScreenCanvas = new TCanvas;
  ScreenCanvas->SetHandle(GetDC(nullptr));
  if (!std::getenv("WAYLAND_DISPLAY")) Fail("not a Wayland session (run bench/wayland/run)");
  SetWindowsHookExA(WH_JOURNALRECORD, Hook, nullptr, 0);
  // The first frame: the box's colour at its middle.
  auto Until = Clock::now() + std::chrono::seconds(20);
  while (GetPixel(GetDC(nullptr), 1050, 515) != 0xCC6633u) {
    if (Clock::now() > Until) Fail("no frame of the scene arrived");
    while (backend::ProcessMessage()) {
    }
    usleep(1000);
  }
  // With several monitors the pixels' streams run on for 2 s after the
  // start and after each movement, and are paused after that.
  CostWhileNotMeasuring(2, false, " right after the start");
  CostWhileNotMeasuring(5, false);
  CostWhileNotMeasuring(5, true);
  StartPointer();

  BlinkWindow(0);
  usleep(300000);

  for (int Series = 0; Series < 2; ++Series) {
    bool Repaint = Series == 1;
    TFigures F;
    long Frames0, Pointer0, Frames1, Pointer1;
    BufferCounts(Frames0, Pointer0);
    for (int I = 0; I < Count; ++I) {
      if (Repaint) BlinkWindow(I + 1);
      Move(1000 + (I * 7) % 120, 500 + (I * 5) % 33);
      if (!Serve(2.0)) {
        if (std::getenv("BENCH_TRACE"))
          std::fprintf(stderr, "lost: moved to %ld,%ld, last measured at %ld,%ld\n", static_cast<long>(Target.x),
                       static_cast<long>(Target.y), static_cast<long>(Seen.x), static_cast<long>(Seen.y));
        ++F.Lost;
        continue;
      }
      if (Text != "120x33") ++F.Wrong;
      F.Ms.push_back(std::chrono::duration<double, std::milli>(Done - Injected).count());
      usleep(40000);  // the compositor's buffers of this movement are in before the next
      while (backend::ProcessMessage()) {
      }
    }
    BufferCounts(Frames1, Pointer1);
    Print(Repaint ? "movement to readout, full frames:" : "movement to readout, pointer-only buffers:", F,
          Frames1 - Frames0, Pointer1 - Pointer0);
  }

  // The worst case read from memory: both runs across a flat screen.
  int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  CoverScreen(W, H, 0x11AA44);
  Until = Clock::now() + std::chrono::seconds(10);
  while (Measure({W / 2, H / 2}) != std::to_string(W) + "x" + std::to_string(H)) {
    if (Clock::now() > Until) Fail("the flat scene never arrived");
    while (backend::ProcessMessage()) {
    }
    usleep(1000);
  }
  const int Rounds = 200;
  auto T0 = Clock::now();
  for (int I = 0; I < Rounds; ++I) Measure({W / 2 + I % 7, H / 2});
  double Ms = std::chrono::duration<double, std::milli>(Clock::now() - T0).count() / Rounds;
  std::printf("%-44s %.3f ms per measurement (%dx%d, %d reads)\n", "worst case read from the frame:", Ms, W, H,
              2 * (W + H));
  CloseX();
  sd_bus_flush_close_unref(Bus);
  return 0;
}
