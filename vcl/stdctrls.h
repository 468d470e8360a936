// The label control.
#pragma once

#include <string>
#include <vector>

#include "vcl/controls.h"

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  // The caption broken into the lines it is drawn in: at line breaks, and
  // with WordWrap at spaces to fit the width.
  std::vector<std::string> TextLines() const;
  // Fits the size to the text (with AutoSize on and not while loading).
  void AdjustBounds();

  void Paint() override;
  void Loaded() override;

 protected:
  void FontChanged() override;
  void TextChanged() override;

 private:
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FTransparent = false;
  bool FWordWrap = false;
};
