// Controls: positions, alignment, fonts, mouse events and messages.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/backend.h"
#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl/types.h"

class TWinControl;

// Component-library notifications.
constexpr unsigned CM_BASE = 0xB000;
constexpr unsigned CM_FONTCHANGED = CM_BASE + 14;
constexpr unsigned CM_PARENTFONTCHANGED = CM_BASE + 15;
constexpr unsigned CM_MOUSEENTER = CM_BASE + 0x13;
constexpr unsigned CM_MOUSELEAVE = CM_BASE + 0x14;
constexpr unsigned CM_TEXTCHANGED = CM_BASE + 18;

struct TMessage {
  unsigned Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  virtual TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);

  TFont* Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  // Events.
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  void SetOnMouseDown(TMouseEvent Value) { OnMouseDown = std::move(Value); }
  void SetOnMouseUp(TMouseEvent Value) { OnMouseUp = std::move(Value); }
  void SetOnClick(TNotifyEvent Value) { OnClick = std::move(Value); }
  void SetOnMouseEnter(TNotifyEvent Value) { OnMouseEnter = std::move(Value); }
  void SetOnMouseLeave(TNotifyEvent Value) { OnMouseLeave = std::move(Value); }

  // Messages: Perform sends one to the control at once; Dispatch routes it to
  // the control's handler (descendants override Dispatch to handle their own).
  std::intptr_t Perform(unsigned Msg, std::intptr_t WParam = 0, std::intptr_t LParam = 0);
  virtual void Dispatch(TMessage& Message);

  // Asks for a redraw at the next painting.
  virtual void Invalidate();
  // Redraws at once.
  virtual void Repaint();
  // Input from the window that holds the control, in its client coordinates.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

  // Painting support: the window control whose window the control is drawn
  // in (its form), or nullptr while it is on none; and the control's
  // rectangle in that window's client area.
  TWinControl* WindowHost() const;
  TRect RectInForm() const;
  // Draws the control; called while its form paints.
  virtual void Paint() {}
  // Scales position, size and font by M/D, as a form does when the running
  // screen's pixels per inch differ from those the form was designed at.
  virtual void ScaleBy(int M, int D);

  // The resolved background colour (follows the parent while ParentColor).
  TColor EffectiveColor() const;

 protected:
  virtual void FontChanged();
  virtual void TextChanged() { Invalidate(); }
  void DefaultHandler(TMessage& Message);
  // Copies the parent's font while ParentFont is set.
  void ParentFontChanged();

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  TCursor FCursor = crDefault;
  TColor FColor = clWindow;
  bool FParentColor = true;
  TFont* FFont;
  bool FParentFont = true;
  bool FUpdatingFromParent = false;
  std::string FCaption;
};

// A control drawn on its parent's window, with no window of its own.
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

// A control that holds other controls.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // The topmost visible child containing the client point, or nullptr.
  TControl* ControlAtPos(TPoint P) const;
  // Lays out aligned children within the client area.
  virtual void AlignControls();
  // Tells children that follow the parent's font that it changed.
  void NotifyFontChangedToChildren();

  // The control's own window. Here only forms have one (they override
  // these); any other control is drawn in the window of its WindowHost.
  virtual bool HasOwnWindow() const { return false; }
  virtual bool HandleAllocated() const { return false; }
  virtual backend::WindowId Handle() { return 0; }

 protected:
  std::vector<TControl*> FControls;
  bool FAligning = false;
};
