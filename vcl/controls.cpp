/*
 * Implements the controls' geometry, appearance, mouse events and parent-child layout. A control
 * has no window of its own unless HasOwnWindow says so: changes to it mark a rectangle in the
 * nearest windowed ancestor, and the back end asks for the painting later. Fonts and colours flow
 * down from the parent while the control follows it, and mouse enter and leave messages travel up.
 * Changes to an aligned child make its parent lay out its children again. The parent is separate
 * from the owner, which frees the control.
 */
#include "vcl/controls.h"

#include <algorithm>

#include "vcl/backend.h"

// ---------------------------------------------------------------------------
// TControl

const TClassInfo& TControl::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"TControl", &TComponent::StaticClassInfo()};
    C.Properties = {
        published::Integer("Left", &TControl::SetLeft),
        published::Integer("Top", &TControl::SetTop),
        published::Integer("Width", &TControl::SetWidth),
        published::Integer("Height", &TControl::SetHeight),
        published::Enum("Align", &TControl::SetAlign,
                        {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}),
        published::Boolean("Visible", &TControl::SetVisible),
        published::Boolean("Enabled", &TControl::SetEnabled),
        published::Integer("Cursor", &TControl::SetCursor, IdentToCursor),
        published::Integer("Color", &TControl::SetColor, IdentToColor),
        published::Boolean("ParentColor", &TControl::SetParentColor),
        published::Object("Font", &TControl::Font),
        published::Boolean("ParentFont", &TControl::SetParentFont),
        published::String("Caption", &TControl::SetCaption),
        published::MouseEvent("OnMouseDown", &TControl::SetOnMouseDown),
        published::MouseEvent("OnMouseUp", &TControl::SetOnMouseUp),
        published::NotifyEvent("OnClick", &TControl::SetOnClick),
        published::NotifyEvent("OnMouseEnter", &TControl::SetOnMouseEnter),
        published::NotifyEvent("OnMouseLeave", &TControl::SetOnMouseLeave),
    };
    return C;
  }();
  return Info;
}
const TClassInfo& TControl::ClassInfo() const { return StaticClassInfo(); }

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(new TFont) {
  // The density is set before OnChange is connected, so this step cannot reach FontChanged and
  // clear FParentFont.
  FFont->SetPixelsPerInch(backend::ScreenPixelsPerInch());
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  if (FParent != nullptr) FParent->RemoveControl(this);
  delete FFont;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent != nullptr) {
    // The old area must be marked while FParent still leads to the old window; after the removal
    // it could not be found.
    Invalidate();
    FParent->RemoveControl(this);
  }
  FParent = AParent;
  if (AParent != nullptr) {
    AParent->InsertControl(this);
    ParentFontChanged();
    if (FAlign != alNone) AParent->AlignControls();
  }
  Invalidate();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // Called before and after the change, so that both the area left and the area taken are redrawn.
  // Moving Left from 10 to 50 at width 20 marks 10 to 30, then 50 to 70.
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  if (FParent != nullptr && FAlign != alNone) FParent->AlignControls();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent != nullptr) FParent->AlignControls();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  // Invalidate does not look at FVisible, so hiding a control also redraws the area it covered.
  Invalidate();
  if (FParent != nullptr && FAlign != alNone) FParent->AlignControls();
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Invalidate();
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  Invalidate();
}

TColor TControl::EffectiveColor() const {
  // Climbs through the parents that follow theirs and stops at the first with a colour of its own,
  // or with no parent. The colour is looked up on each call, so no copy has to be kept in step.
  if (FParentColor && FParent != nullptr) return FParent->EffectiveColor();
  return FColor;
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || FParent == nullptr) return;
  // Marks the font change as coming from the parent. Without it, a change reported during Assign
  // would make FontChanged clear FParentFont, and the control would stop following after the first
  // update.
  FUpdatingFromParent = true;
  FFont->Assign(*FParent->Font());
  FUpdatingFromParent = false;
}

void TControl::FontChanged() {
  // A font set on the control itself stops it following its parent's.
  if (!FUpdatingFromParent) FParentFont = false;
  Invalidate();
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  TextChanged();
}

// Runs the handler at once, without a message queue, and returns what it left in Result, which
// starts at 0.
std::intptr_t TControl::Perform(unsigned Msg, std::intptr_t WParam, std::intptr_t LParam) {
  TMessage Message{Msg, WParam, LParam, 0};
  Dispatch(Message);
  return Message.Result;
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // The parent hears of it first, naming the control the pointer came
      // to or left; the event is raised only for the control itself.
      std::intptr_t Subject = Message.LParam != 0 ? Message.LParam : reinterpret_cast<std::intptr_t>(this);
      // Each ancestor receives a nonzero LParam, passes it on unchanged and raises no event here.
      // For a label in a panel on a form, the form handles the message first, then the panel, and
      // last the label, whose own event runs.
      if (FParent != nullptr) FParent->Perform(Message.Msg, 0, Subject);
      if (Message.LParam == 0) {
        TNotifyEvent& Event = Message.Msg == CM_MOUSEENTER ? OnMouseEnter : OnMouseLeave;
        if (Event) Event(this);
      }
      break;
    }
    case CM_PARENTFONTCHANGED:
      ParentFontChanged();
      break;
    default:
      DefaultHandler(Message);
  }
}

void TControl::DefaultHandler(TMessage&) {}

TWinControl* TControl::WindowHost() const {
  // The search starts at the parent, so a control that has its own window does not find itself.
  for (TWinControl* P = FParent; P != nullptr; P = P->Parent())
    if (P->HasOwnWindow()) return P;
  return nullptr;
}

TRect TControl::RectInForm() const {
  TRect R = BoundsRect();
  // Adds the offset of each windowless ancestor and stops at the host, whose client area is the
  // origin. A label at (5, 7) in a windowless panel at (100, 40) gets its top-left corner at (105,
  // 47).
  for (const TWinControl* P = FParent; P != nullptr && !P->HasOwnWindow(); P = P->Parent()) {
    R.Left += P->Left();
    R.Right += P->Left();
    R.Top += P->Top();
    R.Bottom += P->Top();
  }
  return R;
}

void TControl::Invalidate() {
  TWinControl* Host = WindowHost();
  if (Host == nullptr || !Host->HandleAllocated()) return;
  backend::InvalidateRect(Host->Handle(), RectInForm());
}

void TControl::Repaint() {
  TWinControl* Host = WindowHost();
  if (Host == nullptr || !Host->HandleAllocated() || !FVisible) return;
  backend::InvalidateRect(Host->Handle(), RectInForm());
  // Delivers the pending paint before returning, where Invalidate alone would leave it for the
  // message loop.
  backend::UpdateWindowNow(Host->Handle());
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  // A click needs the left button released inside the client area, so dragging off the control
  // before letting go cancels it. OnClick follows OnMouseUp.
  if (Button == mbLeft && ClientRect().Contains({X, Y}) && OnClick) OnClick(this);
}

void TControl::ScaleBy(int M, int D) {
  // All four values go through one SetBounds call, so an aligned control makes its parent lay out
  // once instead of four times. With M 120 and D 96, a Left of 8 becomes 10 and a Width of 80
  // becomes 100.
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
  // A font that follows the parent is scaled with the parent's.
  if (!FParentFont) FFont->SetHeight(MulDiv(FFont->Height(), M, D));
}

// ---------------------------------------------------------------------------
// TGraphicControl

const TClassInfo& TGraphicControl::StaticClassInfo() {
  static const TClassInfo Info{"TGraphicControl", &TControl::StaticClassInfo()};
  return Info;
}
const TClassInfo& TGraphicControl::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------------------
// TWinControl

const TClassInfo& TWinControl::StaticClassInfo() {
  static const TClassInfo Info{"TWinControl", &TControl::StaticClassInfo()};
  return Info;
}
const TClassInfo& TWinControl::ClassInfo() const { return StaticClassInfo(); }

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // Replaces the handler installed by TControl, so that a font change here is also passed on to
  // the children.
  FFont->OnChange = [this](TObject*) {
    FontChanged();
    NotifyFontChangedToChildren();
  };
}

// The loop runs over a copy because SetParent(nullptr) calls RemoveControl, which erases from
// FControls and would invalidate the iterators.
TWinControl::~TWinControl() {
  // Children are components of the form and are freed by their owner; here
  // they only forget this parent.
  for (TControl* C : std::vector<TControl*>(FControls)) C->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* AControl) { FControls.push_back(AControl); }

void TWinControl::RemoveControl(TControl* AControl) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
}

TControl* TWinControl::ControlAtPos(TPoint P) const {
  // Searches backwards, so where children overlap the one inserted last is found. Hidden children
  // are passed over, but disabled ones are still returned.
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    if ((*It)->Visible() && (*It)->BoundsRect().Contains(P)) return *It;
  return nullptr;
}

void TWinControl::NotifyFontChangedToChildren() {
  // Sent to each child whatever its setting; ParentFontChanged ignores it in those with a font of
  // their own.
  for (TControl* C : FControls) C->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::AlignControls() {
  TRect Client = ClientRect();
  // Places the visible children of one alignment in insertion order, each taking its strip from
  // what is left of Client. In a 200 by 100 area, an alTop child 20 high takes the full width, an
  // alLeft child 50 wide then gets height 80, and an alClient child gets the remaining 150 by 80.
  auto Place = [&](TAlign Which) {
    for (TControl* C : FControls) {
      if (!C->Visible() || C->Align() != Which) continue;
      switch (Which) {
        case alTop:
          C->SetBounds(Client.Left, Client.Top, Client.Width(), C->Height());
          Client.Top += C->Height();
          break;
        case alBottom:
          C->SetBounds(Client.Left, Client.Bottom - C->Height(), Client.Width(), C->Height());
          Client.Bottom -= C->Height();
          break;
        case alLeft:
          C->SetBounds(Client.Left, Client.Top, C->Width(), Client.Height());
          Client.Left += C->Width();
          break;
        case alRight:
          C->SetBounds(Client.Right - C->Width(), Client.Top, C->Width(), Client.Height());
          Client.Right -= C->Width();
          break;
        case alClient:
          // Client is not reduced here, so several alClient children all receive the same
          // rectangle.
          C->SetBounds(Client.Left, Client.Top, Client.Width(), Client.Height());
          break;
        case alNone:
          break;
      }
    }
  };
  // Placing a child calls back here; one pass at a time is enough.
  if (FAligning) return;
  FAligning = true;
  // The order decides who gets the corners: top and bottom strips span the full width, and the
  // side strips fit between them. alClient must come last to receive only the remainder.
  for (TAlign Which : {alTop, alBottom, alLeft, alRight, alClient}) Place(Which);
  FAligning = false;
}
