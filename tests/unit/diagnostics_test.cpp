// The one way the layers report: what is survived is printed and recorded,
// what is fatal ends the process with status 1 after the hook is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "desktop.h"
#include "vcl/diagnostics.h"
#include "vcl/stdctrls.h"

namespace {

using Lines = std::vector<std::string>;

class Diagnostics : public ProgramTest {};

TEST_F(Diagnostics, AWarningIsPrintedWithTheProgramsNameAndRecorded) {
  testing::internal::CaptureStderr();
  vcl::Warn("font \"%s\" not found; using \"%s\"", "Courier New", "DejaVu Sans Mono");
  vcl::Warn("%d of %d reads failed", 3, 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tavelo: font \"Courier New\" not found; using \"DejaVu Sans Mono\"\n"
            "tavelo: 3 of 7 reads failed\n");
  EXPECT_EQ(headless::Reports(), (Lines{"tavelo: font \"Courier New\" not found; using \"DejaVu Sans Mono\"\n",
                                         "tavelo: 3 of 7 reads failed\n"}));
  EXPECT_TRUE(headless::Alerts().empty());
}

TEST_F(Diagnostics, ALongMessageArrivesWhole) {
  const std::string Long(5000, 'x');
  vcl::Warn("[%s]", Long.c_str());
  ASSERT_EQ(headless::Reports().size(), 1u);
  EXPECT_EQ(headless::Reports()[0], "tavelo: [" + Long + "]\n");
}

TEST_F(Diagnostics, ACanvasWithoutADeviceContextReadsInvalidAndSaysSoOnce) {
  TCanvas Canvas;
  EXPECT_EQ(Canvas.Pixels(1, 2), static_cast<TColor>(CLR_INVALID));
  EXPECT_EQ(Canvas.Pixels(3, 4), static_cast<TColor>(CLR_INVALID));
  EXPECT_EQ(headless::Reports(),
            (Lines{"tavelo: canvas has no device context; pixel reads give CLR_INVALID\n"}));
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
  EXPECT_EQ(headless::Reports(), (Lines{"tavelo: the handler failed\n", "tavelo: the handler failed\n"}));
  EXPECT_TRUE(Host->Visible());
}

// The hook procedure runs behind the same guard on every back end: what it
// throws is reported, and the next input still reaches it.
TEST_F(Diagnostics, AnErrorEscapingTheHookProcedureIsReportedAndInputGoesOn) {
  static int Calls;
  Calls = 0;
  ASSERT_NE(SetWindowsHookExA(WH_JOURNALRECORD,
                              [](int, WPARAM, LPARAM) -> LRESULT {
                                if (++Calls == 1) throw std::runtime_error("the measurement failed");
                                if (Calls == 2) throw 42;
                                return 0;
                              },
                              HInstance, 0),
            nullptr);
  for (int I = 0; I < 3; ++I) {  // each taken before the next comes: none merged
    headless::PostInput(WM_MOUSEMOVE, 10 + I, 10);
    while (backend::ProcessMessage()) {
    }
  }
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(headless::Reports(), (Lines{"tavelo: the measurement failed\n",
                                        "tavelo: an exception of no known type reached the library\n"}));
}

// The fatal path as a user meets it: one line, the hook removed before the
// process ends, status 1.
TEST_F(Diagnostics, AFatalOneRemovesTheHookAndEndsTheProcessWithStatusOne) {
  EXPECT_EXIT(
      {
        ASSERT_NE(SetWindowsHookExA(WH_JOURNALRECORD, [](int, WPARAM, LPARAM) -> LRESULT { return 0; },
                                    HInstance, 0),
                  nullptr);
        std::atexit([] {
          std::fprintf(stderr, "hooks left at exit: %zu\n", headless::Hooks().size());
          for (const std::string& Alert : headless::Alerts()) std::fprintf(stderr, "alert: %s\n", Alert.c_str());
        });
        vcl::Fatal("cannot open X display \"%s\"", ":9");
      },
      testing::ExitedWithCode(1),
      "^tavelo: cannot open X display \":9\"\nhooks left at exit: 0\nalert: cannot open X display \":9\"\n$");
}

// A second fatal problem met while the first is ending the program (the
// hook's removal failing, the message window's connection lost): the
// process still ends, with status 1 and the first one's line alone.
TEST_F(Diagnostics, ASecondFatalOneWhileEndingEndsAtOnceWithoutASecondReport) {
  EXPECT_EXIT(
      {
        headless::WhileEnding([] { vcl::Fatal("X error: BadWindow in request 12"); });
        std::atexit([] { std::fprintf(stderr, "alerts: %zu\n", headless::Alerts().size()); });
        vcl::Fatal("lost the connection to X display \"%s\"", ":9");
      },
      testing::ExitedWithCode(1), "^tavelo: lost the connection to X display \":9\"\nalerts: 0\n$");
}

// Points stderr at a terminal (a pseudo-terminal's far end) or at a file
// while it lives.
class StderrPointedAt {
 public:
  explicit StderrPointedAt(bool Terminal) {
    std::fflush(stderr);
    Saved = dup(STDERR_FILENO);
    if (Terminal) {
      Master = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(Master, 0);
      EXPECT_EQ(grantpt(Master), 0);
      EXPECT_EQ(unlockpt(Master), 0);
      Target = open(ptsname(Master), O_RDWR | O_NOCTTY);
    } else {
      Target = open("/dev/null", O_WRONLY);
    }
    EXPECT_GE(Target, 0);
    dup2(Target, STDERR_FILENO);
  }
  ~StderrPointedAt() {
    std::fflush(stderr);
    dup2(Saved, STDERR_FILENO);
    for (int Fd : {Saved, Target, Master})
      if (Fd >= 0) close(Fd);
  }

 private:
  int Saved = -1, Target = -1, Master = -1;
};

// A problem the user must act on reaches a message window exactly when
// nobody may be reading stderr; the line goes to stderr either way.
TEST_F(Diagnostics, AnAlertIsShownInAWindowOnlyWhenStderrIsNoTerminal) {
  for (bool Terminal : {true, false}) {
    SCOPED_TRACE(Terminal ? "stderr on a terminal" : "stderr in a file");
    headless::Reset();
    {
      StderrPointedAt Stderr(Terminal);
      EXPECT_EQ(vcl::AlertsShown(), !Terminal);
      vcl::Alert("screen sharing ended; start %s again to measure", "Tavelo");
      vcl::Warn("a problem nobody must act on");
    }
    EXPECT_EQ(headless::Reports(), (Lines{"tavelo: screen sharing ended; start Tavelo again to measure\n",
                                          "tavelo: a problem nobody must act on\n"}));
    EXPECT_EQ(headless::Alerts(),
              Terminal ? Lines{} : Lines{"screen sharing ended; start Tavelo again to measure"});
  }
}

}  // namespace
