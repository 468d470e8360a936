// A label that behaves as a web link: it lights up while the pointer is over
// it and opens its address through the system shell when pressed.
#pragma once

#include <string>

#include "vcl/stdctrls.h"

class THiperlacze : public TLabel {
 public:
  // The address a new link label opens: the maker's web page.
  static inline const std::string DefaultHREF = "https://tavelo.org/";

  explicit THiperlacze(TComponent* AOwner);
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  // Published properties.
  TColor ColorActive() const { return FColorActive; }
  void SetColorActive(TColor Value) { FColorActive = Value; }
  TColor ColorNotActive() const { return FColorNotActive; }
  void SetColorNotActive(TColor Value) { FColorNotActive = Value; }
  const std::string& HREF() const { return FHREF; }
  void SetHREF(const std::string& Value) { FHREF = Value; }
  bool Underline() const { return FUnderline; }
  void SetUnderline(bool Value) { FUnderline = Value; }

  // The mouse-press handler, bound by the constructor.
  void FollowLink(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // Handles CM_MOUSEENTER and CM_MOUSELEAVE.
  void Dispatch(TMessage& Message) override;

 private:
  void CMMouseEnter(TMessage& Message);
  void CMMouseLeave(TMessage& Message);

  std::string FHREF;
  TColor FColorActive = clBlack;
  TColor FColorNotActive = clBlack;
  bool FUnderline = false;
};
