// The hook procedure with the real main window on the simulated desktop.
#include <gtest/gtest.h>

#include "desktop.h"
#include "measure/mousehook.h"
#include "measure/span.h"

namespace {

constexpr COLORREF Red = 0x0000FF;

class HookTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Application->CreateForm(Form1);
  }
  // Delivers one recorded event to the hook as the system does.
  LRESULT Record(UINT Message, int X = 0, int Y = 0, int Code = HC_ACTION) {
    EVENTMSG Event{Message, static_cast<UINT>(X), static_cast<UINT>(Y), 0, nullptr};
    return MouseHookProc(Code, 7, reinterpret_cast<LPARAM>(&Event));
  }
  LRESULT MoveTo(int X, int Y) {
    headless::SetCursorPos(X, Y);
    return Record(WM_MOUSEMOVE, X, Y);
  }
  const std::string& Readout() { return Form1->LTavelo->Caption(); }
};

TEST_F(HookTest, ReadoutStartsAsQuestionMarks) { EXPECT_EQ(Readout(), "??????????"); }

TEST_F(HookTest, MovementShowsWidthAndHeightOfTheRunUnderThePointer) {
  headless::FillScreenRect(100, 200, 220, 233, Red);
  MoveTo(150, 210);
  EXPECT_EQ(Readout(), "120x33");
  MoveTo(150, 5);  // the white background above it
  EXPECT_EQ(Readout(), "1024x200");
}

TEST_F(HookTest, FlatScreenGivesTheDisplaySize) {
  MoveTo(500, 300);
  EXPECT_EQ(Readout(), "1024x768");
}

// The event's own coordinates are not used: the pointer is asked.
TEST_F(HookTest, MeasuresWhereThePointerIsNotWhereTheEventSays) {
  headless::FillScreenRect(10, 10, 20, 15, Red);
  headless::SetCursorPos(12, 12);
  Record(WM_MOUSEMOVE, 600, 600);
  EXPECT_EQ(Readout(), "10x5");
}

TEST_F(HookTest, PointerOnADisplayRightOfThePrimaryOverItsOwnColourGivesWidthZero) {
  headless::SetScreenSize(1024, 768);
  headless::SetDesktopBounds(0, 0, 2048, 768);
  headless::FillScreenRect(1500, 100, 1600, 157, Red);
  MoveTo(1550, 120);
  EXPECT_EQ(Readout(), "0x57");
}

// Also shows that the height is measured from the pointer itself: a width
// walk that moved the hook's point would move every read of the height.
TEST_F(HookTest, WidthIsMeasuredCompletelyBeforeTheHeight) {
  headless::FillScreenRect(40, 50, 90, 70, Red);
  const TPoint P{60, 55};
  headless::ClearTrace();
  SpanWidth(P);
  auto WidthReads = headless::Trace();
  headless::ClearTrace();
  SpanHeight(P);
  auto HeightReads = headless::Trace();
  headless::ClearTrace();
  MoveTo(P.X, P.Y);
  auto HookReads = headless::Trace();
  ASSERT_EQ(HookReads.size(), WidthReads.size() + HeightReads.size());
  for (std::size_t I = 0; I < HookReads.size(); ++I) {
    const auto& Expected = I < WidthReads.size() ? WidthReads[I] : HeightReads[I - WidthReads.size()];
    EXPECT_EQ(HookReads[I].Kind, Expected.Kind);
    EXPECT_EQ(HookReads[I].X, Expected.X);
    EXPECT_EQ(HookReads[I].Y, Expected.Y);
  }
}

// Other events only pass on: keys, buttons, the wheel.
TEST_F(HookTest, OtherEventsLeaveTheReadoutAndPassOn) {
  MoveTo(10, 10);
  const std::string Before = Readout();
  headless::FillScreenRect(0, 0, 1024, 768, Red);  // would change a measurement
  for (UINT Message : {WM_KEYDOWN, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                       WM_MBUTTONDOWN, WM_MOUSEWHEEL, WM_MOUSEMOVE | 0x10000u}) {
    headless::ClearTrace();
    Record(Message, 3, 3);
    EXPECT_EQ(Readout(), Before) << "message " << Message;
    EXPECT_TRUE(headless::PixelReads().empty()) << "message " << Message;
  }
  EXPECT_EQ(headless::NextHookCalls().size(), 9u);
}

// Codes other than HC_ACTION do not carry an event record: lParam may be
// anything, even null, and is never read.
TEST_F(HookTest, OtherCodesNeverTouchTheEventRecord) {
  for (int Code : {-1, 1, 2, 4, 5}) {
    MouseHookProc(Code, 3, 0);
    EXPECT_EQ(Readout(), "??????????");
    const auto& Last = headless::NextHookCalls().back();
    EXPECT_EQ(Last.Code, Code);
    EXPECT_EQ(Last.lParam, 0);
  }
}

TEST_F(HookTest, ChainsWithItsOwnHandleAndTheArgumentsUnchanged) {
  EVENTMSG Event{WM_MOUSEMOVE, 1, 2, 3, nullptr};
  LPARAM Address = reinterpret_cast<LPARAM>(&Event);
  for (LRESULT Next : {LRESULT{0}, LRESULT{1}, LRESULT{-5}, LRESULT{123456}}) {
    headless::SetNextHookResult(Next);
    EXPECT_EQ(MouseHookProc(HC_ACTION, 99, Address), Next);
    const auto& Call = headless::NextHookCalls().back();
    EXPECT_EQ(Call.Hook, HookHandle);
    EXPECT_EQ(Call.Code, HC_ACTION);
    EXPECT_EQ(Call.wParam, 99u);
    EXPECT_EQ(Call.lParam, Address);
  }
}

// The caption is set on every movement; the label redraws only on a change.
TEST_F(HookTest, MovingWithinOneAreaDoesNotRedrawTheLabel) {
  Form1->Show();
  headless::FillScreenRect(100, 100, 200, 150, Red);
  MoveTo(120, 120);
  headless::TWindowState& Window = headless::Window(Form1->Handle());
  Window.Invalidated.clear();
  MoveTo(130, 125);
  MoveTo(199, 149);
  EXPECT_EQ(Readout(), "100x50");
  EXPECT_TRUE(Window.Invalidated.empty());
  MoveTo(99, 100);
  ASSERT_FALSE(Window.Invalidated.empty());
  EXPECT_EQ(Window.Invalidated.back(), Form1->LTavelo->RectInForm());
}

TEST_F(HookTest, MovementWhileAButtonIsHeldIsMeasured) {
  headless::FillScreenRect(0, 0, 30, 40, Red);
  Record(WM_LBUTTONDOWN, 5, 5);
  MoveTo(6, 6);
  EXPECT_EQ(Readout(), "30x40");
}

}  // namespace
