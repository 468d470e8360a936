// Time per measured movement on the X server in $DISPLAY (bench/run starts a
// 1920x1080 Xvfb of its own), through the program's own SpanWidth and
// SpanHeight and the X11 back end's live pixel reads.
//
// It paints a scene on the root window: a flat background (the worst case:
// both runs cross the whole display; from its far corner, the walks back
// cross it too), a 120x33 box and a one-pixel line.
// For each read-ahead depth it prints the time per movement; depth 0 is one
// request per read, the baseline. Beside it, what a movement costs on the
// connection: requests sent, waits for a reply not yet in (round trips, in
// effect) and requests sent ahead whose replies were thrown away. The floor
// is one request for the whole row and one for the whole column.
//
// Those batches run movements back to back, which is not how the program
// runs: it measures one movement after idle, woken by the server, and then
// it and the server take turns on the machine's cores. So each case is also
// timed as single movements after an idle pause, medians printed, beside the
// X server's own CPU time per movement (from /proc/PID/schedstat; bench/run
// names the server's process): the floor under one request per read.
//
// Then the resident memory after 100 and after many movements. Figures only;
// nothing is asserted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "measure/span.h"
#include "ui/main/utavelo.h"
#include "winapi/winapi.h"

// The X side of the benchmark (floor.cpp), kept apart: Xlib's Screen type
// and the component library's Screen object cannot meet in one file.
double FloorSeconds(TPoint P);
namespace x11 {
void SetReadAhead(int Depth);
int ReadAhead();
void PixelReadCounts(long& Requests, long& Waits, long& Dropped);
}  // namespace x11

using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point From) {
  return std::chrono::duration<double>(Clock::now() - From).count();
}

struct TCase {
  const char* Name;
  TPoint At;
  const char* Expected;
};

// Painted by the tests' scene helper; the cases below name its shapes.
static void PaintScene() {
  const char* Command = "'" XSCENE "' root 11AA44 800 500 120 33 3366CC 1500 300 1 400 CC2200";
  if (std::system(Command) != 0) {
    std::fprintf(stderr, "bench_span: cannot paint the scene: %s\n", Command);
    std::exit(1);
  }
}

static std::string Measure(TPoint P) {
  return std::to_string(SpanWidth(P)) + "x" + std::to_string(SpanHeight(P));
}

// What one movement costs on the connection: requests sent, waits for a
// reply not yet in, and requests whose replies were thrown away.
struct TTraffic {
  double Requests = 0, Waits = 0, Dropped = 0;
};

// Seconds per movement: the mean over a short batch of movements.
static double Batch(TPoint P, std::string& Readout, double Budget, TTraffic& Traffic) {
  long Requests0, Waits0, Dropped0, Requests1, Waits1, Dropped1;
  x11::PixelReadCounts(Requests0, Waits0, Dropped0);
  int Runs = 0;
  auto Start = Clock::now();
  while (Runs < 2 || Seconds(Start) < Budget) {
    Readout = Measure(P);
    ++Runs;
  }
  double Time = Seconds(Start) / Runs;
  x11::PixelReadCounts(Requests1, Waits1, Dropped1);
  Traffic = {double(Requests1 - Requests0) / Runs, double(Waits1 - Waits0) / Runs,
             double(Dropped1 - Dropped0) / Runs};
  return Time;
}

// The X server's CPU time so far, in seconds; negative when unknown.
static double ServerCpuSeconds() {
  const char* Pid = std::getenv("TAVELO_XSERVER_PID");
  if (!Pid || !*Pid) return -1;
  std::ifstream Stat(std::string("/proc/") + Pid + "/schedstat");
  long long Nanoseconds = -1;
  if (!(Stat >> Nanoseconds)) return -1;
  return static_cast<double>(Nanoseconds) * 1e-9;
}

static double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  std::size_t N = V.size();
  return N == 0 ? 0 : N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

// Single movements, each after an idle pause as a user's hand gives: the
// median time per movement, and the server's median CPU time for it.
static void Idle(TPoint P, int Count, double& Time, double& ServerTime, std::string& Readout) {
  std::vector<double> Times, Server;
  for (int I = 0; I < Count; ++I) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + I * 50 / Count));
    double Cpu0 = ServerCpuSeconds();
    auto Start = Clock::now();
    Readout = Measure(P);
    Times.push_back(Seconds(Start));
    double Cpu1 = ServerCpuSeconds();
    if (Cpu0 >= 0 && Cpu1 >= 0) Server.push_back(Cpu1 - Cpu0);
  }
  Time = Median(Times);
  ServerTime = Server.empty() ? -1 : Median(Server);
}

static long ResidentKiB() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::atol(Line.c_str() + 6);
  return -1;
}

int main(int Argc, char** Argv) {
  long MemoryMovements = Argc > 1 ? std::atol(Argv[1]) : 100000;
  const int IdleMovements = 31;
  if (ServerCpuSeconds() < 0)
    std::fprintf(stderr, "bench_span: no X server CPU time (TAVELO_XSERVER_PID unset or wrong)\n");
  Application->Initialize();
  ScreenCanvas = new TCanvas;
  ScreenCanvas->SetHandle(GetDC(nullptr));
  PaintScene();
  std::printf("screen %dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));

  const TCase Cases[] = {{"flat full screen", {300, 900}, "1920x1080"},
                         {"flat, far corner", {1919, 1079}, "1920x1080"},
                         {"120x33 box", {850, 515}, "120x33"},
                         {"1-pixel line", {1500, 500}, "1x400"}};
  double FloorTime = FloorSeconds({300, 900});
  std::printf("floor (one request for the row, one for the column): %.3f ms\n\n", FloorTime * 1e3);

  // The machine is shared: every depth is timed in several rounds,
  // interleaved with the others, and the best round counts.
  const int Depths[] = {0, 16, 256, 4096};
  const int Rounds = 5;
  std::printf("%-18s %7s %12s %10s %12s %9s %6s %8s  %s\n", "case", "ahead", "ms/movement",
              "x floor", "x baseline", "requests", "waits", "dropped", "readout");
  int Default = x11::ReadAhead();
  for (const TCase& C : Cases) {
    double Best[std::size(Depths)];
    std::string Readout[std::size(Depths)];
    TTraffic Traffic[std::size(Depths)];
    for (double& B : Best) B = 1e9;
    for (int Round = 0; Round < Rounds; ++Round)
      for (std::size_t I = 0; I < std::size(Depths); ++I) {
        x11::SetReadAhead(Depths[I]);
        Measure(C.At);  // the first movement after a change of depth starts cold
        TTraffic T;
        double Time = Batch(C.At, Readout[I], 0.2, T);
        if (Time < Best[I]) Best[I] = Time, Traffic[I] = T;
      }
    for (std::size_t I = 0; I < std::size(Depths); ++I)
      std::printf("%-18s %7d %12.3f %10.1f %12.3f %9.0f %6.1f %8.0f  %s%s\n", C.Name, Depths[I],
                  Best[I] * 1e3, Best[I] / FloorTime, Best[I] / Best[0], Traffic[I].Requests,
                  Traffic[I].Waits, Traffic[I].Dropped, Readout[I].c_str(),
                  Readout[I] == C.Expected ? "" : "  WRONG");
    std::printf("\n");
  }

  std::printf("default read-ahead: %d\n\n", Default);
  std::printf("single movements after 50-100 ms idle, medians of %d:\n", IdleMovements);
  std::printf("%-18s %7s %12s %14s %14s  %s\n", "case", "ahead", "ms/movement", "server CPU ms",
              "x server CPU", "readout");
  for (const TCase& C : Cases)
    for (int Depth : {0, Default}) {
      x11::SetReadAhead(Depth);
      double Time, Server;
      std::string Readout;
      Idle(C.At, IdleMovements, Time, Server, Readout);
      std::printf("%-18s %7d %12.3f %14.3f %14.2f  %s%s\n", C.Name, Depth, Time * 1e3, Server * 1e3,
                  Server > 0 ? Time / Server : 0.0, Readout.c_str(),
                  Readout == C.Expected ? "" : "  WRONG");
    }
  std::printf("\n");

  x11::SetReadAhead(Default);
  std::string Readout;
  const TCase& Box = Cases[2];
  for (int I = 0; I < 100; ++I) Readout = Measure(Box.At);
  long After100 = ResidentKiB();
  auto Start = Clock::now();
  for (long I = 100; I < MemoryMovements; ++I) Readout = Measure(Box.At);
  long AfterMany = ResidentKiB();
  std::printf("resident after 100 movements: %ld KiB; after %ld: %ld KiB (%+ld KiB) in %.1f s\n",
              After100, MemoryMovements, AfterMany, AfterMany - After100, Seconds(Start));
  return 0;
}
