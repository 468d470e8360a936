/*
 * Turns a label into a link: hover messages recolour and underline the font, and a mouse press
 * hands the address to the shell. The constructor sets defaults and binds the press handler, while
 * the property table offers the same setters by name. Dispatch keeps the two hover messages and
 * passes the rest to TLabel.
 */
#include "ui/controls/UnitHiperlacze.h"

#include "winapi/winapi.h"

const TClassInfo& THiperlacze::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"THiperlacze", &TLabel::StaticClassInfo()};
    C.Create = published::Factory<THiperlacze>();
    C.Properties = {
        published::Integer("ColorActive", &THiperlacze::SetColorActive, IdentToColor),
        published::Integer("ColorNotActive", &THiperlacze::SetColorNotActive, IdentToColor),
        published::String("HREF", &THiperlacze::SetHREF),
        published::Boolean("Underline", &THiperlacze::SetUnderline),
    };
    return C;
  }();
  return Info;
}
const TClassInfo& THiperlacze::ClassInfo() const { return StaticClassInfo(); }

THiperlacze::THiperlacze(TComponent* AOwner) : TLabel(AOwner) {
  // Opening the link hangs on this event: assigning another handler to it replaces FollowLink.
  OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    FollowLink(Sender, Button, Shift, X, Y);
  };
  SetUnderline(true);
  SetColorActive(clBlue);
  SetColorNotActive(clBlack);
  Font()->SetColor(clBlack);
  SetHREF(DefaultHREF);
  // Caption and address are set separately, so a later SetHREF leaves the visible text as it was.
  SetCaption(DefaultHREF);
  SetTransparent(true);
  Font()->SetSize(12);
}

void THiperlacze::FollowLink(TObject*, TMouseButton, TShiftState, int, int) {
  // Puts back the resting look at once, without waiting for the pointer to leave.
  Font()->SetColor(FColorNotActive);
  Font()->SetStyle(Font()->Style() - fsUnderline);
  ShellExecuteA(nullptr, "open", FHREF.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void THiperlacze::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      CMMouseEnter(Message);
      break;
    case CM_MOUSELEAVE:
      CMMouseLeave(Message);
      break;
    default:
      TLabel::Dispatch(Message);
  }
}

void THiperlacze::CMMouseEnter(TMessage& Message) {
  TLabel::Dispatch(Message);
  Font()->SetColor(FColorActive);
  if (FUnderline) Font()->SetStyle(Font()->Style() + fsUnderline);
  Repaint();
}

void THiperlacze::CMMouseLeave(TMessage& Message) {
  TLabel::Dispatch(Message);
  Font()->SetColor(FColorNotActive);
  // Removed whatever FUnderline says, so switching it off during a hover leaves no line behind.
  Font()->SetStyle(Font()->Style() - fsUnderline);
  Invalidate();
}
