// Fonts by their stored names through fontconfig and Xft, and text extents.
// Text arrives as UTF-8 (the form reader makes it so).
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <set>

#include "backends/x11/x11.h"

using backend::TFontSpec;

namespace x11 {

// "MS Sans Serif" has no free face of its name; Liberation Sans keeps its
// 13-pixel line at height -11 and about its width.
static const char FontAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>MS Sans Serif</family>
    <accept><family>Liberation Sans</family><family>Arimo</family><family>DejaVu Sans</family></accept>
  </alias>
</fontconfig>
)";

void StartFonts() {
  if (!FcInit()) vcl::Fatal("cannot initialise fontconfig");
  // A font we close is freed at once, not kept in Xft's cache of unused
  // fonts (we keep our own for the whole run): Xft frees that cache only
  // when the connection closes, after libXrender has forgotten it, and the
  // record libXrender then makes anew outlives the connection: a later
  // start-up whose connection reuses the address sent requests with a freed
  // record's opcodes.
  FcPattern* Settings = FcPatternCreate();
  FcPatternAddInteger(Settings, XFT_MAX_UNREF_FONTS, 0);
  if (!Settings || !XftDefaultSet(X11.Dpy, Settings)) vcl::Fatal("cannot set up Xft");
  if (!FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                      reinterpret_cast<const FcChar8*>(FontAliases), FcTrue))
    vcl::Warn("cannot add the font alias for \"MS Sans Serif\"");
}

// The families fontconfig treats as the asked-for face itself (the name and
// its metric-compatible aliases); anything else is a fallback.
static bool IsOwnFace(FcPattern* Asked, const FcChar8* Family) {
  FcValue V;
  FcValueBinding B;
  for (int I = 0; FcPatternGetWithBinding(Asked, FC_FAMILY, I, &V, &B) == FcResultMatch; ++I)
    if (V.type == FcTypeString && B != FcValueBindingWeak && FcStrCmpIgnoreCase(V.u.s, Family) == 0)
      return true;
  return false;
}

// A face missing is reported once per name; the fallback is used.
static XftFont* Open(const std::string& Name, double PixelSize, bool Bold, bool Italic) {
  FcPattern* P = FcPatternCreate();
  FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  FcPatternAddDouble(P, FC_PIXEL_SIZE, PixelSize);
  FcPatternAddInteger(P, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(P, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, P, FcMatchPattern);
  XftDefaultSubstitute(X11.Dpy, X11.Scr, P);
  FcResult Result;
  FcPattern* Match = FcFontMatch(nullptr, P, &Result);
  std::set<std::string>& Warned = X11.Fonts.Warned;
  FcChar8* Family = nullptr;
  if (Match && FcPatternGetString(Match, FC_FAMILY, 0, &Family) == FcResultMatch &&
      !IsOwnFace(P, Family) && Warned.insert(Name).second)
    vcl::Warn("font \"%s\" not found; using \"%s\"", Name.c_str(),
              reinterpret_cast<char*>(Family));
  FcPatternDestroy(P);
  XftFont* F = Match ? XftFontOpenPattern(X11.Dpy, Match) : nullptr;
  if (!F) {
    if (Match) FcPatternDestroy(Match);
    if (Warned.insert(Name).second)
      vcl::Warn("cannot open font \"%s\"; using the default sans-serif face", Name.c_str());
    std::string Fallback = "sans-serif:pixelsize=" + std::to_string(PixelSize);
    F = XftFontOpenName(X11.Dpy, X11.Scr, Fallback.c_str());
    if (!F) vcl::Fatal("cannot open any font, not even \"%s\"", Fallback.c_str());
  }
  return F;
}

// A negative height is the character height, which is the pixel size;
// a positive one is the whole cell, ascent and descent together.
XftFont* OpenFont(const TFontSpec& Font) {
  bool Bold = Font.Style.Contains(fsBold), Italic = Font.Style.Contains(fsItalic);
  std::string Key =
      Font.Name + '\n' + std::to_string(Font.Height) + (Bold ? "b" : "") + (Italic ? "i" : "");
  std::map<std::string, XftFont*>& Cache = X11.Fonts.Open;
  auto I = Cache.find(Key);
  if (I != Cache.end()) return I->second;
  int Height = Font.Height == 0 ? -11 : Font.Height;
  XftFont* F;
  if (Height < 0) {
    F = Open(Font.Name, -Height, Bold, Italic);
  } else {
    F = Open(Font.Name, Height, Bold, Italic);
    int Cell = F->ascent + F->descent;
    if (Cell > 0 && Cell != Height) {
      XftFont* Sized = Open(Font.Name, static_cast<double>(Height) * Height / Cell, Bold, Italic);
      XftFontClose(X11.Dpy, F);
      F = Sized;
    }
  }
  Cache[Key] = F;
  return F;
}

void CloseFonts() {
  for (auto& [Key, F] : X11.Fonts.Open) XftFontClose(X11.Dpy, F);
  X11.Fonts = {};
}

TSize Extent(XftFont* F, const std::string& Utf8) {
  XGlyphInfo G{};
  XftTextExtentsUtf8(X11.Dpy, F, reinterpret_cast<const FcChar8*>(Utf8.data()),
                     static_cast<int>(Utf8.size()), &G);
  return {G.xOff, F->ascent + F->descent};
}

}  // namespace x11

using namespace x11;

TSize backend::TextExtent(const TFontSpec& Font, const std::string& Text) {
  return Extent(OpenFont(Font), Text);
}

backend::TTextMetrics backend::FontMetrics(const TFontSpec& Font) {
  XftFont* F = OpenFont(Font);
  return {F->ascent, F->descent, F->ascent + F->descent};
}
