// The one way the layers report: what is survived is printed and recorded,
// what is fatal ends the process with status 1 after the hook is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "desktop.h"
#include "vcl/diagnostics.h"
#include "vcl/stdctrls.h"

namespace {

using Problems = std::vector<std::string>;

class Diagnostics : public ProgramTest {};

TEST_F(Diagnostics, AWarningIsPrintedWithTheProgramsNameAndRecorded) {
  testing::internal::CaptureStderr();
  vcl::Warn("font \"%s\" not found; using \"%s\"", "Courier New", "DejaVu Sans Mono");
  vcl::Warn("%d of %d reads failed", 3, 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tavelo: font \"Courier New\" not found; using \"DejaVu Sans Mono\"\n"
            "tavelo: 3 of 7 reads failed\n");
  EXPECT_EQ(headless::Problems(), (Problems{"font \"Courier New\" not found; using \"DejaVu Sans Mono\"",
                                            "3 of 7 reads failed"}));
}

TEST_F(Diagnostics, ALongMessageArrivesWhole) {
  const std::string Long(5000, 'x');
  vcl::Warn("[%s]", Long.c_str());
  ASSERT_EQ(headless::Problems().size(), 1u);
  EXPECT_EQ(headless::Problems()[0], "[" + Long + "]");
}

TEST_F(Diagnostics, ACanvasWithoutADeviceContextReadsInvalidAndSaysSoOnce) {
  TCanvas Canvas;
  EXPECT_EQ(Canvas.Pixels(1, 2), static_cast<TColor>(CLR_INVALID));
  EXPECT_EQ(Canvas.Pixels(3, 4), static_cast<TColor>(CLR_INVALID));
  EXPECT_EQ(headless::Problems(), (Problems{"canvas has no device context; pixel reads give CLR_INVALID"}));
}

// A fault in an event handler is reported and the program goes on.
TEST_F(Diagnostics, AnErrorEscapingAWindowEventHandlerIsReportedAndSurvived) {
  auto* Host = new TForm(Application);
  auto* Label = new TLabel(Host);
  Label->SetParent(Host);
  Label->SetBounds(0, 0, 50, 20);
  int Clicks = 0;
  Label->OnClick = [&](TObject*) {
    ++Clicks;
    throw std::runtime_error("the handler failed");
  };
  Host->Show();
  for (auto Kind : {backend::TEventKind::MouseDown, backend::TEventKind::MouseUp,
                    backend::TEventKind::MouseDown, backend::TEventKind::MouseUp}) {
    backend::TWindowEvent Event;
    Event.Kind = Kind;
    Event.X = 5;
    Event.Y = 5;
    vcl::DispatchWindowEvent(Host->Handle(), Event);
  }
  EXPECT_EQ(Clicks, 2);
  EXPECT_EQ(headless::Problems(), (Problems{"the handler failed", "the handler failed"}));
  EXPECT_TRUE(Host->Visible());
}

// The fatal path as a user meets it: one line, the hook removed before the
// process ends, status 1.
TEST_F(Diagnostics, AFatalOneRemovesTheHookAndEndsTheProcessWithStatusOne) {
  EXPECT_EXIT(
      {
        ASSERT_NE(SetWindowsHookExA(WH_JOURNALRECORD, [](int, WPARAM, LPARAM) -> LRESULT { return 0; },
                                    HInstance, 0),
                  nullptr);
        std::atexit([] { std::fprintf(stderr, "hooks left at exit: %zu\n", headless::Hooks().size()); });
        vcl::Fatal("cannot open X display \"%s\"", ":9");
      },
      testing::ExitedWithCode(1), "^tavelo: cannot open X display \":9\"\nhooks left at exit: 0\n$");
}

}  // namespace
