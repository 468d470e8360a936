// Forms at another density: a window moved to a display of another scale
// takes its fonts and layout to that display's density.
#include <gtest/gtest.h>

#include "desktop.h"

namespace {

void Dispatch(TCustomForm* Form, backend::TEventKind Kind, int Index, int Width = 0, int Height = 0) {
  backend::TWindowEvent E;
  E.Kind = Kind;
  E.Index = Index;
  E.Width = Width;
  E.Height = Height;
  vcl::DispatchWindowEvent(Form->Handle(), E);
}

class DensityChange : public ProgramTest {};

// Fonts follow at once; the label fills the client area the window gets next.
TEST_F(DensityChange, MainWindowFontsAndLayoutFollowTheDisplay) {
  Application->CreateForm(Form1);
  int ClientWidth = Form1->ClientWidth(), ClientHeight = Form1->ClientHeight();
  Dispatch(Form1, backend::TEventKind::DpiChanged, 192);
  EXPECT_EQ(Form1->PixelsPerInch(), 192);
  EXPECT_EQ(Form1->LTavelo->Font()->Height(), -54);
  EXPECT_EQ(Form1->Font()->Height(), -22);
  EXPECT_EQ(Form1->TextHeight(), 26);

  Dispatch(Form1, backend::TEventKind::Resize, 0, 2 * ClientWidth, 2 * ClientHeight);
  EXPECT_EQ(Form1->ClientWidth(), 2 * ClientWidth);
  EXPECT_EQ(Form1->ClientHeight(), 2 * ClientHeight);
  EXPECT_EQ(Form1->LTavelo->Width(), 2 * ClientWidth);
  EXPECT_EQ(Form1->LTavelo->Height(), 2 * ClientHeight);

  // And back: nothing drifts.
  Dispatch(Form1, backend::TEventKind::DpiChanged, 96);
  Dispatch(Form1, backend::TEventKind::Resize, 0, ClientWidth, ClientHeight);
  EXPECT_EQ(Form1->LTavelo->Font()->Height(), -27);
  EXPECT_EQ(Form1->LTavelo->Height(), ClientHeight);
}

// The About window's controls keep their stored places, scaled.
TEST_F(DensityChange, AboutWindowKeepsItsLook) {
  Application->CreateForm(FormaOProgramie);
  int Left = FormaOProgramie->Label1->Left(), Top = FormaOProgramie->Label1->Top();
  Dispatch(FormaOProgramie, backend::TEventKind::DpiChanged, 144);
  EXPECT_EQ(FormaOProgramie->Label1->Left(), Left * 3 / 2);
  EXPECT_EQ(FormaOProgramie->Label1->Top(), MulDiv(Top, 3, 2));
  EXPECT_EQ(FormaOProgramie->Label1->Font()->Height(), -24);
  // The same density again changes nothing.
  Dispatch(FormaOProgramie, backend::TEventKind::DpiChanged, 144);
  EXPECT_EQ(FormaOProgramie->Label1->Font()->Height(), -24);
}

}  // namespace
