/*
 * Turns colour, charset and cursor names into numbers, resolves system colours to RGB, and
 * implements the font object and the canvas's pixel reads. The three name tables share one lookup,
 * and the colour and charset versions are also handed to the font's property list beside the
 * matching setters. Font setters compare first, store the new value and then call Changed, so a
 * listener on OnChange reads the new state and hears nothing when a value is merely set again.
 */
#include "vcl/graphics.h"

#include <utility>

#include "vcl/diagnostics.h"

namespace {

struct TIdentMapEntry {
  const char* Ident;
  std::int64_t Value;
};

// Linear search; the array reference lets the compiler supply N, so a table can grow without a
// count to update. The match is exact, including case, and Value is left untouched when the name
// is not found.
template <std::size_t N>
bool Lookup(const TIdentMapEntry (&Map)[N], const std::string& Ident, std::int64_t& Value) {
  for (const TIdentMapEntry& E : Map)
    if (Ident == E.Ident) {
      Value = E.Value;
      return true;
    }
  return false;
}

const TIdentMapEntry Colors[] = {
    {"clBlack", clBlack},         {"clMaroon", clMaroon},
    {"clGreen", clGreen},         {"clOlive", clOlive},
    {"clNavy", clNavy},           {"clPurple", clPurple},
    {"clTeal", clTeal},           {"clGray", clGray},
    {"clSilver", clSilver},       {"clRed", clRed},
    {"clLime", clLime},           {"clYellow", clYellow},
    {"clBlue", clBlue},           {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},           {"clWhite", clWhite},
    {"clNone", clNone},           {"clDefault", clDefault},
    {"clWindow", clWindow},       {"clWindowText", clWindowText},
    {"clMenu", clMenu},           {"clMenuText", clMenuText},
    {"clBtnFace", clBtnFace},     {"clBtnText", clBtnText},
    {"clGrayText", clGrayText},   {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
};

const TIdentMapEntry Charsets[] = {
    {"ANSI_CHARSET", ANSI_CHARSET},       {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", SYMBOL_CHARSET},   {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
    {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET}, {"OEM_CHARSET", OEM_CHARSET},
};

const TIdentMapEntry Cursors[] = {
    {"crDefault", crDefault},     {"crArrow", crArrow},         {"crCross", crCross},
    {"crIBeam", crIBeam},         {"crHourGlass", crHourGlass}, {"crHandPoint", crHandPoint},
};

// The classic system colours, by index.
std::uint32_t SystemColor(int Index) {
  // Results are laid out as 0x00BBGGRR, so 0xD77800 has blue D7, green 78 and red 00. The case
  // numbers must agree with the indexes in the clXxx constants; an index not listed here comes out
  // black.
  switch (Index) {
    case 4: return 0xF0F0F0;   // menu
    case 5: return 0xFFFFFF;   // window
    case 7: return 0x000000;   // menu text
    case 8: return 0x000000;   // window text
    case 13: return 0xD77800;  // highlight
    case 14: return 0xFFFFFF;  // highlight text
    case 15: return 0xF0F0F0;  // button face
    case 17: return 0x6D6D6D;  // gray text
    case 18: return 0x000000;  // button text
    default: return 0x000000;
  }
}

}  // namespace

std::uint32_t ColorToRGB(TColor Color) {
  // The whole top byte must be set to count as a system colour: clWindow is 0xFF000005, so index 5
  // gives 0xFFFFFF. Testing for a nonzero top byte instead would also catch clNone (0x1FFFFFFF)
  // and clDefault (0x20000000), which fall through to the plain mask below.
  if ((Color & clSystemColor) == clSystemColor) return SystemColor(Color & 0xFF);
  return static_cast<std::uint32_t>(Color) & 0xFFFFFF;
}

bool IdentToColor(const std::string& Ident, std::int64_t& Color) { return Lookup(Colors, Ident, Color); }
bool IdentToCharset(const std::string& Ident, std::int64_t& Charset) {
  return Lookup(Charsets, Ident, Charset);
}
bool IdentToCursor(const std::string& Ident, std::int64_t& Cursor) {
  return Lookup(Cursors, Ident, Cursor);
}

// ---------------------------------------------------------------------------
// TFont

TFont::TFont() = default;

const TClassInfo& TFont::StaticClassInfo() {
  // Built once, on the first call, and shared by later ones; the link to the parent's record is
  // what ties the class into the hierarchy.
  static const TClassInfo Info = [] {
    TClassInfo C{"TFont", &TPersistent::StaticClassInfo()};
    C.Properties = {
        published::Integer("Charset", &TFont::SetCharset, IdentToCharset),
        published::Integer("Color", &TFont::SetColor, IdentToColor),
        published::Integer("Height", &TFont::SetHeight),
        published::String("Name", &TFont::SetName),
        published::Integer("Size", &TFont::SetSize),
        published::Set("Style", &TFont::SetStyle, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}),
    };
    // Index 0 is Charset, the first entry of the list above; reordering the list would move this 0
    // to 255 range to another property.
    C.Properties[0].MinValue = 0;
    C.Properties[0].MaxValue = 255;
    return C;
  }();
  return Info;
}
const TClassInfo& TFont::ClassInfo() const { return StaticClassInfo(); }

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

// Height is negative for a character height, hence the sign change: -11 pixels at 96 per inch is
// 11 * 72 / 96 = 8.25, rounded to 8 points.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// Goes through SetHeight, so OnChange is raised only if the pixel height changes. For 8 points at
// 96 per inch, 8 * 96 / 72 = 10.67 rounds to 11 and the height becomes -11.
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetCharset(int Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}

void TFont::Assign(const TFont& Source) {
  // The comparison has to come before the copying, which would make both sides equal. Writing the
  // fields directly rather than through the setters keeps it to one notification for the whole
  // copy.
  bool Differs = FName != Source.FName || FHeight != Source.FHeight || FColor != Source.FColor ||
                 FStyle != Source.FStyle || FCharset != Source.FCharset;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  FCharset = Source.FCharset;
  if (Differs) Changed();
}

// ---------------------------------------------------------------------------
// TCanvas

TColor TCanvas::Pixels(int X, int Y) const {
  if (FHandle == nullptr) {
    // The flag is mutable because this read is const. It is not reset when a handle is set, so a
    // canvas warns at most once in its life.
    if (!FReportedNoHandle) {
      vcl::Warn("canvas has no device context; pixel reads give CLR_INVALID");
      FReportedNoHandle = true;
    }
    return static_cast<TColor>(CLR_INVALID);
  }
  return static_cast<TColor>(GetPixel(FHandle, X, Y));
}
