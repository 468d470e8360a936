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
