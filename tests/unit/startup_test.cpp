// The back end's life: nothing before its start-up, everything made by it,
// and a start-up after a shut-down that begins afresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "desktop.h"
#include "ui/main/tavelo.h"
#include "vcl/diagnostics.h"

namespace {

using backend::TEventKind;
using backend::TWindowEvent;

struct TCall {
  const char* Name;
  std::function<void()> Make;
};

// One call of each kind the program or the component layer makes.
const TCall Calls[] = {
    {"GetDC", [] { GetDC(nullptr); }},
    {"GetPixel", [] { GetPixel(nullptr, 0, 0); }},
    {"GetSystemMetrics", [] { GetSystemMetrics(SM_CXSCREEN); }},
    {"GetCursorPos",
     [] {
       POINT P;
       GetCursorPos(&P);
     }},
    {"SetWindowsHookExA", [] { SetWindowsHookExA(WH_JOURNALRECORD, nullptr, nullptr, 0); }},
    {"UnhookWindowsHookEx", [] { UnhookWindowsHookEx(nullptr); }},
    {"ShellExecuteA", [] { ShellExecuteA(nullptr, "open", "x", nullptr, nullptr, 0); }},
    {"NewWindow", [] { backend::NewWindow({}); }},
    {"MenuBarHeight", [] { backend::MenuBarHeight(); }},
    {"TextExtent", [] { backend::TextExtent({}, "x"); }},
    {"ProcessMessage", [] { backend::ProcessMessage(); }},
    {"ScreenPixelsPerInch", [] { backend::ScreenPixelsPerInch(); }},
    {"LoadFormResource",
     [] {
       std::string Text;
       backend::LoadFormResource("TForm1", Text);
     }},
    {"ShutDown", [] { backend::ShutDown(); }},
};

class CallOutOfTurn : public testing::TestWithParam<TCall> {
 protected:
  void SetUp() override { headless::Reset(); }
};

TEST_P(CallOutOfTurn, BeforeStartUpIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(GetParam().Make(),
               std::string("headless: ") + GetParam().Name + " called before backend::StartUp");
}

TEST_P(CallOutOfTurn, AfterShutDownIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        backend::StartUp();
        backend::ShutDown();
        GetParam().Make();
      },
      std::string("headless: ") + GetParam().Name + " called before backend::StartUp");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CallOutOfTurn, testing::ValuesIn(Calls),
                         [](const testing::TestParamInfo<TCall>& Info) {
                           return std::string(Info.param.Name);
                         });

TEST(StartUp, TwiceWithoutAShutDownIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  headless::Reset();
  EXPECT_DEATH(
      {
        backend::StartUp();
        backend::StartUp();
      },
      "headless: StartUp called again without a ShutDown between");
}

// Diagnostics work before start-up: a start-up that fails must be able to say so.
TEST(StartUp, ReportsNeedNoStartUp) {
  headless::Reset();
  vcl::Warn("before start-up");
  EXPECT_EQ(headless::Reports(), std::vector<std::string>{"tavelo: before start-up\n"});
}

// The whole program run, ended, and run again in the same process: the
// second start-up begins afresh and measures as the first did.
class Rerun : public ProgramTest {};

TEST_F(Rerun, StartUpShutDownStartUpMeasuresAgain) {
  DoneApplication();  // the fixture's start-up: each run makes its own
  for (int Run = 1; Run <= 2; ++Run) {
    SCOPED_TRACE(Run == 1 ? "first run" : "second run");
    headless::Reset();
    InitApplication();
    headless::FillScreenRect(300, 400, 420, 400 + 30 + Run, 0x0000FF);
    headless::PostInput(WM_MOUSEMOVE, 310, 410);
    std::string Seen;
    headless::Post([&] { Seen = Form1->LTavelo->Caption(); });
    headless::Post([] {
      TWindowEvent Close;
      Close.Kind = TEventKind::Close;
      vcl::DispatchWindowEvent(headless::FindWindowByCaption("Tavelo"), Close);
    });
    TaveloMain();
    EXPECT_EQ(Seen, "120x" + std::to_string(30 + Run));
    DoneApplication();
    EXPECT_TRUE(headless::Hooks().empty());
    EXPECT_EQ(headless::ApiLog().front(), "StartUp");
    EXPECT_EQ(headless::ApiLog().back(), "ShutDown");
    delete ScreenCanvas;
    ScreenCanvas = nullptr;
    Form1 = nullptr;
    FormaOProgramie = nullptr;
  }
  InitApplication();
  Application->Initialize();  // for the fixture's own shut-down
}

}  // namespace
