// References between components that do not own each other: a form and its
// menu, the application and the control under the pointer. Whichever goes
// first, the other forgets it (ASan checks that nothing reads it afterwards).
#include <gtest/gtest.h>

#include "desktop.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

namespace {

class Components : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Host = new TForm(Application);
    Fill = new TLabel(Host);
    Fill->SetParent(Host);
    Fill->SetAutoSize(false);
    Fill->SetAlign(alClient);
  }
  TMainMenu* MenuWith(TComponent* Owner, const std::string& Caption) {
    auto* Menu = new TMainMenu(Owner);
    auto* Item = new TMenuItem(Owner);
    Item->SetCaption(Caption);
    Menu->Items()->Add(Item);
    return Menu;
  }
  headless::TWindowState& Window() { return headless::Window(Host->Handle()); }
  TForm* Host = nullptr;
  TLabel* Fill = nullptr;
};

TEST_F(Components, AFreedMenuLeavesTheFormAndItsWindowsBar) {
  TMainMenu* Menu = MenuWith(Host, "File");
  Host->SetMenu(Menu);
  Host->Show();
  EXPECT_EQ(Window().MenuBar, std::vector<std::string>{"File"});
  int HeightWithBar = Fill->Height();

  Menu->Free();
  EXPECT_EQ(Host->Menu(), nullptr);
  EXPECT_TRUE(Window().MenuBar.empty());
  EXPECT_EQ(Fill->Height(), HeightWithBar + backend::MenuBarHeight());  // the bar's room is the client's
}

TEST_F(Components, AMenuChangeReachesTheBarOnlyWhileItsFormShowsIt) {
  TMainMenu* Menu = MenuWith(Application, "File");
  Host->SetMenu(Menu);
  Host->Show();
  backend::WindowId Shown = Host->Handle();
  Menu->Items()->Items(0)->SetCaption("Edit");
  EXPECT_EQ(headless::Window(Shown).MenuBar, std::vector<std::string>{"Edit"});

  Host->SetMenu(nullptr);
  EXPECT_TRUE(headless::Window(Shown).MenuBar.empty());
  Menu->Items()->Items(0)->SetCaption("View");
  EXPECT_TRUE(headless::Window(Shown).MenuBar.empty());

  // The menu outlives a form that showed it.
  Host->SetMenu(Menu);
  EXPECT_EQ(headless::Window(Shown).MenuBar, std::vector<std::string>{"View"});
  Host->Free();
  Host = nullptr;
  EXPECT_EQ(Menu->WindowHandle(), 0u);
  Menu->Items()->Items(0)->SetCaption("Help");
  EXPECT_EQ(headless::Window(Shown).MenuBar, std::vector<std::string>{"View"});
}

TEST_F(Components, AFreedControlUnderThePointerIsForgottenWithoutALeave) {
  Host->Show();
  TRect Client = Window().Params.ClientBounds;
  headless::SetCursorPos(Client.Left + 5, Client.Top + 5);
  int Leaves = 0;
  Fill->OnMouseLeave = [&](TObject*) { ++Leaves; };
  Application->Idle();
  ASSERT_EQ(Application->MouseControl(), Fill);

  Fill->Free();
  EXPECT_EQ(Application->MouseControl(), nullptr);
  Application->Idle();  // the form itself is under the pointer now
  EXPECT_EQ(Application->MouseControl(), Host);
  EXPECT_EQ(Leaves, 0);
}

// The geometry rule round trip: the form asks for its client area, the back
// end reports the client area back (as every back end does after a change),
// and the form's outer bounds come out as they went in, for every kind of
// window, with and without a menu bar. A move made by the user lands the
// form where its client area went.
TEST_F(Components, TheReportedClientAreaGivesBackTheFormsBounds) {
  for (TFormBorderStyle Style : {bsSizeable, bsSingle, bsDialog, bsToolWindow, bsSizeToolWin})
    for (bool WithMenu : {false, true}) {
      SCOPED_TRACE(testing::Message() << "border style " << Style << (WithMenu ? ", menu bar" : ""));
      Host->Free();
      Host = new TForm(Application);
      Host->SetBorderStyle(Style);
      if (WithMenu) Host->SetMenu(MenuWith(Host, "File"));
      Host->Show();
      Host->SetBounds(100, 50, 300, 200);
      while (backend::ProcessMessage()) {
      }
      TRect Insets = backend::FrameInsets(Window().Params);
      int Bar = WithMenu ? backend::MenuBarHeight() : 0;
      EXPECT_EQ(Window().Params.ClientBounds,
                (TRect{100 + Insets.Left, 50 + Insets.Top + Bar, 400 - Insets.Right, 250 - Insets.Bottom}));
      EXPECT_EQ((TRect{Host->Left(), Host->Top(), Host->Width(), Host->Height()}), (TRect{100, 50, 300, 200}));

      backend::TWindowEvent Moved;
      Moved.Kind = backend::TEventKind::Move;
      Moved.X = -500;
      Moved.Y = 700;
      headless::PostWindowEvent(Host->Handle(), Moved);
      while (backend::ProcessMessage()) {
      }
      EXPECT_EQ(Host->Left(), -500 - Insets.Left);
      EXPECT_EQ(Host->Top(), 700 - Insets.Top - Bar);
      EXPECT_EQ(Host->Width(), 300);
    }
}

TEST_F(Components, ComponentsAndPublishedNamesAreFoundWithoutRegardToCase) {
  Fill->SetName("LTavelo");
  EXPECT_EQ(Host->FindComponent("ltavelo"), Fill);
  EXPECT_EQ(Host->FindComponent("LTAVELO"), Fill);
  EXPECT_EQ(Host->FindComponent("LTavelo2"), nullptr);
  EXPECT_EQ(Host->FindComponent(""), nullptr);
  const TClassInfo& Label = TLabel::StaticClassInfo();
  ASSERT_NE(Label.FindProperty("wordwrap"), nullptr);
  EXPECT_EQ(Label.FindProperty("wordwrap")->Name, "WordWrap");
  ASSERT_NE(Label.FindProperty("CAPTION"), nullptr);  // from TControl
  EXPECT_EQ(Label.FindProperty("Caption2"), nullptr);
}

}  // namespace
