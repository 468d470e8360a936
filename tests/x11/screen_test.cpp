// The screen as the X11 back end offers it: pixel reads on the root window,
// the primary monitor's size and origin, and the pointer. Run on an Xvfb of
// its own (tests/lib/with-xvfb), 1920x1080 at 24 bits.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its templates.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "backends/x11/x11.h"
#include "measure/span.h"

// From utavelo.h, whose forms.h clashes with Xlib's Screen: the canvas the
// measuring code reads through.
extern TCanvas* ScreenCanvas;
#include "winapi/winapi.h"

namespace {

struct TBox {
  int X, Y, W, H;
  unsigned long Rgb;  // 0xRRGGBB
};

// Paints the root window's background: a flat colour and some boxes.
void PaintRoot(unsigned long Background, const std::vector<TBox>& Boxes) {
  Display* D = x11::X11.Dpy;
  Window R = x11::X11.Root;
  Pixmap P = XCreatePixmap(D, R, 1920, 1080, static_cast<unsigned>(x11::X11.Depth));
  GC Gc = XCreateGC(D, P, 0, nullptr);
  auto Fill = [&](unsigned long Rgb, int X, int Y, int W, int H) {
    XSetForeground(D, Gc,
                   x11::PixelValueOf(static_cast<std::uint32_t>(
                       (Rgb >> 16 & 0xFF) | (Rgb & 0xFF00) | (Rgb & 0xFF) << 16)));
    XFillRectangle(D, P, Gc, X, Y, static_cast<unsigned>(W), static_cast<unsigned>(H));
  };
  Fill(Background, 0, 0, 1920, 1080);
  for (const TBox& B : Boxes) Fill(B.Rgb, B.X, B.Y, B.W, B.H);
  XSetWindowBackgroundPixmap(D, R, P);
  XClearWindow(D, R);
  XFreeGC(D, Gc);
  XFreePixmap(D, P);
  XSync(D, False);
}

void Xrandr(const char* Args) {
  std::string Command = std::string("xrandr ") + Args;
  ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
  // The layout change reaches us as an event; take it as the loop would.
  XSync(x11::X11.Dpy, False);
  x11::CheckScreenChanges();
}

class RootScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::StartUp();  // once: later calls find it done
    Dc = GetDC(nullptr);
    ASSERT_NE(Dc, nullptr);
    PaintRoot(0x808080, {{100, 200, 30, 40, 0x123456}, {1919, 1079, 1, 1, 0xFEDCBA}});
  }
  void TearDown() override {
    std::system(
        "xrandr --delmonitor RIGHT >/dev/null 2>&1; xrandr --delmonitor LEFT >/dev/null 2>&1");
    XSync(x11::X11.Dpy, False);
    x11::CheckScreenChanges();
    x11::SetReadAhead(Default);
    x11::X11.Reads.BeforeRequest = nullptr;
  }
  const int Default = x11::ReadAhead();
  HDC Dc = nullptr;
};

TEST_F(RootScreen, PixelsReadAsColourReferences) {
  EXPECT_EQ(GetPixel(Dc, 100, 200), 0x563412u);  // red in the low byte
  EXPECT_EQ(GetPixel(Dc, 129, 239), 0x563412u);
  EXPECT_EQ(GetPixel(Dc, 130, 239), 0x808080u);
  EXPECT_EQ(GetPixel(Dc, 1919, 1079), 0xBADCFEu);
}

TEST_F(RootScreen, PointsOutsideTheRootReadInvalidWithoutAnXError) {
  // An X error here would end the process.
  const std::pair<int, int> Outside[] = {{-1, 0},   {0, -1},      {1920, 0},
                                         {0, 1080}, {-100000, 5}, {5, 1 << 30}};
  for (auto [X, Y] : Outside) EXPECT_EQ(GetPixel(Dc, X, Y), CLR_INVALID) << X << "," << Y;
  EXPECT_EQ(GetPixel(Dc, 0, 0), 0x808080u);
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST_F(RootScreen, MetricsAndOriginFollowThePrimaryMonitor) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  // The primary monitor on the right: screen coordinates start there.
  Xrandr("--setmonitor LEFT 960/254x1080/286+0+0 none");
  Xrandr("--setmonitor '*RIGHT' 960/254x1080/286+960+0 screen");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 960);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetPixel(Dc, 100 - 960, 200), 0x563412u);  // on the monitor to the left
  EXPECT_EQ(GetPixel(Dc, -961, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(Dc, 959, 1079), 0xBADCFEu);
  EXPECT_EQ(GetPixel(Dc, 960, 1079), CLR_INVALID);
  XTestFakeMotionEvent(x11::X11.Dpy, x11::X11.Scr, 50, 60, CurrentTime);
  XSync(x11::X11.Dpy, False);
  POINT P{0, 0};
  ASSERT_TRUE(GetCursorPos(&P));
  EXPECT_EQ(P.x, 50 - 960);
  EXPECT_EQ(P.y, 60);
}

// The one rule for the primary monitor, on layouts of XRandR 1.5 monitors:
// the flagged one; the first listed when none is flagged.
TEST_F(RootScreen, ThePrimaryMonitorIsTheFlaggedOneElseTheFirst) {
  struct {
    const char* Layout;
    const char* Name;
    bool Flagged;
    int X, W;
  } const Cases[] = {
      {"", "screen", false, 0, 1920},  // Xvfb's one output, not flagged
      {"--setmonitor '*LEFT' 960/254x1080/286+0+0 screen; xrandr --setmonitor RIGHT "
       "960/254x1080/286+960+0 none",
       "LEFT", true, 0, 960},
      {"--setmonitor LEFT 960/254x1080/286+0+0 screen; xrandr --setmonitor '*RIGHT' "
       "960/254x1080/286+960+0 none",
       "RIGHT", true, 960, 960},
      {"--setmonitor LEFT 960/254x1080/286+0+0 screen; xrandr --setmonitor RIGHT "
       "960/254x1080/286+960+0 none",
       "LEFT", false, 0, 960},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Layout);
    if (*C.Layout) Xrandr(C.Layout);
    x11::TMonitor P = x11::ReadPrimaryMonitor();
    EXPECT_EQ(P.Name, C.Name);
    EXPECT_EQ(P.Flagged, C.Flagged);
    EXPECT_EQ(P.X, C.X);
    EXPECT_EQ(P.W, C.W);
    EXPECT_EQ(P.H, 1080);
    EXPECT_EQ(x11::RootToScreen(C.X + 5, 7), (TPoint{5, 7}));
    EXPECT_EQ(x11::ScreenToRoot(5, 7), (TPoint{C.X + 5, 7}));
    std::system(
        "xrandr --delmonitor RIGHT >/dev/null 2>&1; xrandr --delmonitor LEFT >/dev/null 2>&1");
    XSync(x11::X11.Dpy, False);
    x11::CheckScreenChanges();
  }
}

// Reads that follow a span's walk and count, and reads that jump about, give
// the same colours whether or not requests are sent ahead.
TEST_F(RootScreen, ReadAheadGivesTheSameColoursAsSingleReads) {
  PaintRoot(0x11AA44, {{800, 500, 120, 33, 0x3366CC},
                       {1500, 300, 1, 400, 0xCC2200},
                       {0, 0, 7, 1080, 0x000001},
                       {900, 510, 2, 2, 0x000002}});
  std::vector<std::pair<int, int>> Reads;
  auto Span = [&](int X, int Y, bool Vertical) {
    int& A = Vertical ? Y : X;
    int Far = Vertical ? 1080 : 1920;
    COLORREF Start = GetPixel(Dc, X, Y);
    Reads.push_back({X, Y});
    auto Read = [&] {
      Reads.push_back({X, Y});
      return GetPixel(Dc, X, Y);
    };
    while (A > 0) {
      --A;
      if (Read() != Start) {
        ++A;
        break;
      }
    }
    while (A < Far && Read() == Start) ++A;
  };
  std::mt19937 Random(7);
  for (int I = 0; I < 40; ++I) {
    int X = static_cast<int>(Random() % 1920), Y = static_cast<int>(Random() % 1080);
    if (I % 4 == 0) X = 850, Y = 515;
    if (I % 4 == 1) X = 1500, Y = 400;
    Span(X, Y, false);
    Span(X, Y, true);
    Reads.push_back({static_cast<int>(Random() % 1920), static_cast<int>(Random() % 1080)});
  }
  std::vector<COLORREF> Single, Ahead;
  x11::SetReadAhead(0);
  for (auto [X, Y] : Reads) Single.push_back(GetPixel(Dc, X, Y));
  x11::SetReadAhead(Default);
  for (auto [X, Y] : Reads) Ahead.push_back(GetPixel(Dc, X, Y));
  ASSERT_EQ(Single.size(), Ahead.size());
  for (std::size_t I = 0; I < Reads.size(); ++I)
    ASSERT_EQ(Ahead[I], Single[I])
        << "read " << I << " at " << Reads[I].first << "," << Reads[I].second;
}

// What the read-ahead costs, counted on the measuring code itself over a
// flat screen: every read is answered by a request of its own, nearly all
// of them sent ahead of the read, and few requests are sent for nothing.
// One request per read, sent when the read comes, would have none ahead.
// (Waits for replies depend on the machine's speed: printed, not checked.)
TEST_F(RootScreen, ReadAheadAnswersNearlyEveryReadAndSendsFewRequestsTooMany) {
  PaintRoot(0x808080, {});
  TCanvas Canvas;
  Canvas.SetHandle(Dc);
  ScreenCanvas = &Canvas;
  long Reads = 0;
  x11::X11.Reads.BeforeRequest = [&](int, int) { ++Reads; };
  const TPoint Points[] = {{960, 540}, {3, 1000}, {1916, 7}, {500, 500}};
  const x11::TPixelReads Before = x11::X11.Reads;
  for (TPoint P : Points) {
    x11::X11.Source->StartFreshReads();  // as before each movement
    EXPECT_EQ(SpanWidth(P), 1920);
    EXPECT_EQ(SpanHeight(P), 1080);
  }
  ScreenCanvas = nullptr;
  const x11::TPixelReads& After = x11::X11.Reads;
  long Requests = After.Requests - Before.Requests, Discarded = After.Discarded - Before.Discarded;
  long Prefetched = After.Prefetched - Before.Prefetched, Waits = After.Waits - Before.Waits;
  const long Measurements = static_cast<long>(std::size(Points));
  std::printf(
      "per measurement: %ld reads, %ld requests, %ld answered ahead, %ld discarded, %ld waits\n",
      Reads / Measurements, Requests / Measurements, Prefetched / Measurements,
      Discarded / Measurements, Waits / Measurements);
  // Each measurement reads both lines through: about 3000 pixels or more.
  EXPECT_GE(Reads, Measurements * 3000);
  EXPECT_EQ(Requests, Reads + Discarded);  // one request answers one read, or is discarded
  EXPECT_GE(Prefetched, Reads - Reads / 100);
  // A line's last batch, partly unused.
  EXPECT_LE(Requests, Reads + Reads / 4);
}

// The root window shrunk and grown again by another client, as a monitor
// unplugged and plugged in again does.
void ShrinkRoot() { ASSERT_EQ(std::system("xrandr --output screen --off --fb 1000x800"), 0); }
void RestoreRoot() {
  ASSERT_EQ(std::system("xrandr --fb 1920x1080 --output screen --auto"), 0);
  XSync(x11::X11.Dpy, False);
  x11::CheckScreenChanges();
}

// A screen that shrinks between a read's bounds check and its request: the
// reads it takes away give CLR_INVALID, one line says why, and reading goes
// on: the server's error does not end the program.
TEST_F(RootScreen, ReadsTheScreenNoLongerHasGiveInvalidAndReadingGoesOn) {
  ASSERT_EQ(GetPixel(Dc, 1500, 500), 0x808080u);  // on the screen before it shrinks
  bool Shrunk = false;
  x11::X11.Reads.BeforeRequest = [&](int, int) {
    if (!Shrunk) ShrinkRoot();
    Shrunk = true;
  };
  x11::X11.Source->StartFreshReads();
  testing::internal::CaptureStderr();
  // A measurement along a row that the shrunk screen no longer has, with
  // requests sent ahead of the reads.
  std::vector<COLORREF> Row;
  for (int X = 1500; X < 1600; ++X) Row.push_back(GetPixel(Dc, X, 500));
  EXPECT_EQ(GetPixel(Dc, 10, 10), 0x808080u);  // what is left reads as before
  std::string Errors = testing::internal::GetCapturedStderr();
  x11::X11.Reads.BeforeRequest = nullptr;
  RestoreRoot();
  ASSERT_TRUE(Shrunk);
  for (std::size_t I = 0; I < Row.size(); ++I) EXPECT_EQ(Row[I], CLR_INVALID) << "read " << I;
  EXPECT_EQ(Errors,
            "tavelo: reading the screen pixel at 1500,500 failed (X error 8); such reads give "
            "CLR_INVALID\n");
  PaintRoot(0x808080, {});
  EXPECT_EQ(GetPixel(Dc, 1500, 500), 0x808080u);
}

// The hook's reads of one movement never take a reply to a request sent
// during an earlier one: between them the screen may have changed.
std::vector<COLORREF> RowSeen;
LRESULT CALLBACK ReadRowAtPointer(int Code, WPARAM, LPARAM Message) {
  const EVENTMSG* M = reinterpret_cast<const EVENTMSG*>(Message);
  if (Code == HC_ACTION && M->message == WM_MOUSEMOVE) {
    RowSeen.clear();
    for (int I = 0; I < 40; ++I)
      RowSeen.push_back(
          GetPixel(GetDC(nullptr), static_cast<int>(M->paramL) + I, static_cast<int>(M->paramH)));
  }
  return 0;
}

std::vector<COLORREF> RowAfterMovementTo(int X, int Y) {
  RowSeen.clear();
  XTestFakeMotionEvent(x11::X11.Dpy, x11::X11.Scr, X, Y, CurrentTime);
  XSync(x11::X11.Dpy, False);
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RowSeen.empty() && std::chrono::steady_clock::now() < Deadline)
    if (!backend::ProcessMessage()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return RowSeen;
}

TEST_F(RootScreen, EachMovementReadsTheScreenAsItIsThen) {
  HHOOK Hook = SetWindowsHookExA(WH_JOURNALRECORD, ReadRowAtPointer, nullptr, 0);
  ASSERT_NE(Hook, nullptr);
  PaintRoot(0x808080, {});
  std::vector<COLORREF> Grey(40, 0x808080u);
  EXPECT_EQ(RowAfterMovementTo(200, 300), Grey);
  // Right after the first movement's reads, the row on from them changes;
  // the next movement starts where the first left off.
  PaintRoot(0x808080, {{240, 300, 100, 1, 0x00FF00}});
  std::vector<COLORREF> Green(40, 0x00FF00u);
  EXPECT_EQ(RowAfterMovementTo(240, 300), Green);
  EXPECT_TRUE(UnhookWindowsHookEx(Hook));
}

}  // namespace
