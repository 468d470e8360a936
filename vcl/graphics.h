// Colours, fonts, cursors and the canvas.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/classes.h"
#include "winapi/winapi.h"

// A colour: an RGB value (red in the low byte) or, with the top byte 0xFF,
// a system colour by index.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;

// Resolves system colours to RGB (0x00BBGGRR).
std::uint32_t ColorToRGB(TColor Color);
bool IdentToColor(const std::string& Ident, std::int64_t& Color);
bool IdentToCharset(const std::string& Ident, std::int64_t& Charset);

using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;
bool IdentToCursor(const std::string& Ident, std::int64_t& Cursor);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

class TFont : public TPersistent {
 public:
  TFont();
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  // Negative: the character height in pixels; positive: the cell height.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  // In points, at the font's pixels per inch.
  int Size() const;
  void SetSize(int Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  int Charset() const { return FCharset; }
  void SetCharset(int Value);
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

  // Copies every value; raises OnChange once if anything differed.
  void Assign(const TFont& Source);
  // Raised after every change of a value.
  TNotifyEvent OnChange;

 private:
  void Changed();
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  int FCharset = DEFAULT_CHARSET;
  int FPixelsPerInch = 96;
};

// A drawing surface bound to a device context; here used to read pixels.
class TCanvas : public TPersistent {
 public:
  HDC Handle() const { return FHandle; }
  void SetHandle(HDC Value) { FHandle = Value; }
  // The colour at (X, Y), read at once through GetPixel on the handle.
  // Without a handle there is nothing to read: the read reports the fault
  // once (vcl::Warn) and gives CLR_INVALID.
  TColor Pixels(int X, int Y) const;

 private:
  HDC FHandle = nullptr;
  mutable bool FReportedNoHandle = false;
};
