// The link label: its defaults, its three looks, and what a press asks of the shell.
#include <gtest/gtest.h>

#include "desktop.h"
#include "ui/about/Unit2.h"
#include "ui/controls/UnitHiperlacze.h"

namespace {

// A form with no definition of its own, to hold labels made in code.
class THost : public TForm {
 public:
  using TForm::TForm;
  std::vector<std::pair<unsigned, std::intptr_t>> Heard;
  void Dispatch(TMessage& Message) override {
    Heard.emplace_back(Message.Msg, Message.LParam);
    TForm::Dispatch(Message);
  }
};

class LinkTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Host = new THost(Application);
    Host->Font()->SetName("Arial");
    Host->Font()->SetColor(clRed);
    Link = new THiperlacze(Host);
    Link->SetParent(Host);
  }
  bool Underlined() const { return Link->Font()->Style().Contains(fsUnderline); }
  THost* Host = nullptr;
  THiperlacze* Link = nullptr;
};

TEST_F(LinkTest, MadeInCodeItKeepsItsOwnBlackTwelvePointFont) {
  EXPECT_EQ(Link->ColorActive(), clBlue);
  EXPECT_EQ(Link->ColorNotActive(), clBlack);
  EXPECT_TRUE(Link->Underline());
  EXPECT_EQ(Link->HREF(), THiperlacze::DefaultHREF);
  EXPECT_EQ(Link->Caption(), THiperlacze::DefaultHREF);
  EXPECT_TRUE(Link->Transparent());
  EXPECT_EQ(Link->Font()->Color(), clBlack);
  EXPECT_EQ(Link->Font()->Height(), -16);
  EXPECT_EQ(Link->Font()->Size(), 12);
  EXPECT_FALSE(Underlined());
  EXPECT_FALSE(Link->ParentFont());
  EXPECT_NE(Link->Font()->Name(), "Arial");  // placed on the host, it did not take its font
  // Caption and address are separate once made.
  Link->SetHREF("https://example.org/");
  EXPECT_EQ(Link->Caption(), THiperlacze::DefaultHREF);
}

TEST_F(LinkTest, TwelvePointsFollowThePixelsPerInch) {
  headless::SetPixelsPerInch(120);
  THiperlacze* Scaled = new THiperlacze(Host);
  EXPECT_EQ(Scaled->Font()->Height(), -20);
}

// Entering redraws the link at once; leaving only asks for a redraw, which
// the loop delivers later. Both ask for the link's own rectangle.
TEST_F(LinkTest, HoveringLightsItUpAndLeavingRestsIt) {
  Link->SetBounds(10, 20, Link->Width(), Link->Height());
  Host->Show();
  while (backend::ProcessMessage()) {
  }
  headless::TWindowState& Window = headless::Window(Host->Handle());
  int Paints = Window.PaintCount;
  Window.Invalidated.clear();

  Link->Perform(CM_MOUSEENTER);
  EXPECT_EQ(Link->Font()->Color(), clBlue);
  EXPECT_TRUE(Underlined());
  EXPECT_EQ(Window.PaintCount, Paints + 1);  // at once
  EXPECT_FALSE(Window.Dirty);
  ASSERT_FALSE(Window.Invalidated.empty());
  EXPECT_EQ(Window.Invalidated.back(), Link->RectInForm());

  Window.Invalidated.clear();
  Link->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(Link->Font()->Color(), clBlack);
  EXPECT_FALSE(Underlined());
  EXPECT_EQ(Window.PaintCount, Paints + 1);  // only asked for
  EXPECT_TRUE(Window.Dirty);
  ASSERT_FALSE(Window.Invalidated.empty());
  EXPECT_EQ(Window.Invalidated.back(), Link->RectInForm());
  EXPECT_TRUE(backend::ProcessMessage());  // the loop paints it
  EXPECT_EQ(Window.PaintCount, Paints + 2);
}

TEST_F(LinkTest, WithoutUnderlineHoverChangesOnlyTheColourAndLeaveStillRemovesOne) {
  Link->SetUnderline(false);
  Link->Font()->SetStyle({fsUnderline, fsItalic});  // as a stored definition might have it
  Link->Perform(CM_MOUSEENTER);
  EXPECT_EQ(Link->Font()->Color(), clBlue);
  EXPECT_TRUE(Underlined());
  Link->Font()->SetStyle({fsItalic});
  Link->Perform(CM_MOUSEENTER);
  EXPECT_FALSE(Underlined());
  Link->Font()->SetStyle({fsUnderline, fsItalic, fsBold});
  Link->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(Link->Font()->Style(), (TFontStyles{fsItalic, fsBold}));  // only the underline goes
}

TEST_F(LinkTest, ParentHearsFirstThenTheEventIsRaised) {
  std::vector<std::string> Order;
  Link->OnMouseEnter = [&](TObject* Sender) {
    EXPECT_EQ(Sender, Link);
    EXPECT_EQ(Link->Font()->Color(), clBlack);  // before the new look
    Order.push_back("enter event (" + std::to_string(Host->Heard.size()) + " heard)");
  };
  Link->OnMouseLeave = [&](TObject*) { Order.push_back("leave event"); };
  Link->Perform(CM_MOUSEENTER);
  Link->Perform(CM_MOUSELEAVE);
  ASSERT_EQ(Host->Heard.size(), 2u);
  EXPECT_EQ(Host->Heard[0], std::make_pair(CM_MOUSEENTER, reinterpret_cast<std::intptr_t>(Link)));
  EXPECT_EQ(Host->Heard[1], std::make_pair(CM_MOUSELEAVE, reinterpret_cast<std::intptr_t>(Link)));
  EXPECT_EQ(Order, (std::vector<std::string>{"enter event (1 heard)", "leave event"}));
}

// Any button, and each press of a double click, opens the address.
TEST_F(LinkTest, EveryPressHandsTheAddressToTheShell) {
  Link->SetHREF("https://example.org/a b?c=1&d='2';$(x)");
  Link->MouseDown(mbLeft, {ssLeft}, 1, 1);
  Link->MouseDown(mbRight, {ssRight}, 1, 1);
  Link->MouseDown(mbMiddle, {ssMiddle}, 1, 1);
  Link->MouseDown(mbLeft, {ssLeft, ssDouble}, 1, 1);
  const auto& Requests = headless::ShellRequests();
  ASSERT_EQ(Requests.size(), 4u);
  for (const auto& R : Requests) {
    EXPECT_EQ(R.Owner, nullptr);
    EXPECT_EQ(R.Verb, "open");
    EXPECT_EQ(R.File, "https://example.org/a b?c=1&d='2';$(x)");
    EXPECT_TRUE(R.ParametersNull);
    EXPECT_TRUE(R.DirectoryNull);
    EXPECT_EQ(R.ShowCmd, SW_SHOWNORMAL);
  }
}

TEST_F(LinkTest, PressWhileHoveredRestsItUntilThePointerComesBack) {
  Link->Perform(CM_MOUSEENTER);
  Link->MouseDown(mbLeft, {ssLeft}, 2, 2);
  EXPECT_EQ(Link->Font()->Color(), clBlack);
  EXPECT_FALSE(Underlined());
  Link->MouseUp(mbLeft, {}, 2, 2);
  EXPECT_EQ(Link->Font()->Color(), clBlack);  // still over it, still resting
  Link->Perform(CM_MOUSELEAVE);
  Link->Perform(CM_MOUSEENTER);
  EXPECT_EQ(Link->Font()->Color(), clBlue);
}

TEST_F(LinkTest, ChangingTheActiveColourShowsAtTheNextEnter) {
  Link->Perform(CM_MOUSEENTER);
  Link->SetColorActive(clGreen);
  EXPECT_EQ(Link->Font()->Color(), clBlue);
  Link->Perform(CM_MOUSELEAVE);
  Link->Perform(CM_MOUSEENTER);
  EXPECT_EQ(Link->Font()->Color(), clGreen);
}

TEST_F(LinkTest, AStoredMouseDownHandlerReplacesFollowLink) {
  int Calls = 0;
  Link->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Calls; };
  Link->MouseDown(mbLeft, {}, 0, 0);
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(headless::ShellRequests().empty());
}

// The simulated faces are a pixel wider in bold: each change must refit.
TEST_F(LinkTest, FontChangesRefitTheLabel) {
  const int Characters = static_cast<int>(Link->Caption().size());
  const int Height = Link->Font()->Height();
  EXPECT_EQ(Link->Width(), Characters * headless::CharWidth(Height));
  Link->Font()->SetStyle({fsBold});
  EXPECT_EQ(Link->Width(), Characters * headless::CharWidth(Height, {fsBold}));
  Link->Font()->SetHeight(-32);
  EXPECT_EQ(Link->Width(), Characters * headless::CharWidth(-32, {fsBold}));
  EXPECT_EQ(Link->Height(), 34);
  Link->Font()->SetStyle({});
  EXPECT_EQ(Link->Width(), Characters * headless::CharWidth(-32));
}

// The About window's link: stored blue and underlined, so the first hover
// changes nothing visible; after leaving it rests black and plain. The idle
// step of the loop raises the notifications as the pointer moves.
TEST_F(LinkTest, AboutWindowLinkFollowsThePointerThroughTheIdleStep) {
  Application->CreateForm(FormaOProgramie);
  THiperlacze* AboutLink = FormaOProgramie->Hiperlacze1;
  FormaOProgramie->Show();
  EXPECT_EQ(AboutLink->Font()->Color(), clBlue);
  EXPECT_TRUE(AboutLink->Font()->Style().Contains(fsUnderline));
  EXPECT_EQ(AboutLink->Cursor(), crHandPoint);

  TRect Client = headless::Window(FormaOProgramie->Handle()).Params.ClientBounds;
  TRect R = AboutLink->RectInForm();
  headless::SetCursorPos(Client.Left + R.Left + 3, Client.Top + R.Top + 3);
  Application->Idle();
  EXPECT_EQ(Application->MouseControl(), AboutLink);
  EXPECT_EQ(AboutLink->Font()->Color(), clBlue);
  headless::SetCursorPos(Client.Left + 1, Client.Top + 1);
  Application->Idle();
  EXPECT_EQ(AboutLink->Font()->Color(), clBlack);
  EXPECT_FALSE(AboutLink->Font()->Style().Contains(fsUnderline));

  // A press through the window reaches the link and opens its address.
  backend::TWindowEvent Press;
  Press.Kind = backend::TEventKind::MouseDown;
  Press.Button = mbRight;
  Press.X = R.Left + 2;
  Press.Y = R.Top + 2;
  vcl::DispatchWindowEvent(FormaOProgramie->Handle(), Press);
  ASSERT_EQ(headless::ShellRequests().size(), 1u);
  EXPECT_EQ(headless::ShellRequests()[0].File, AboutLink->HREF());
  EXPECT_TRUE(FormaOProgramie->Visible());
}

}  // namespace
