// Painting: damage, the back buffer, rectangles and Xft text.
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <set>

#include "backends/x11/x11.h"

using backend::TFontSpec;

namespace x11 {

static GC Gc = nullptr;
static XftDraw* Draw = nullptr;
static Window Painting = 0;  // the window whose Paint event is being handled
static TRect PaintClip;      // its damage, in window coordinates

static bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

static TRect Intersect(const TRect& A, const TRect& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
}

static TRect Offset(const TRect& R, int DX, int DY) {
  return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

void AddDamage(TWin& W, const TRect& Rect) {
  TRect R = Intersect(Rect, {0, 0, W.W, W.H});
  if (Empty(R)) return;
  if (!W.Dirty) {
    W.DirtyRect = R;
    W.Dirty = true;
    return;
  }
  TRect& D = W.DirtyRect;
  D = {std::min(D.Left, R.Left), std::min(D.Top, R.Top), std::max(D.Right, R.Right),
       std::max(D.Bottom, R.Bottom)};
}

Window DirtyWin() {
  for (TWin* W : AllWins())
    if (W->Dirty && W->Mapped && !W->Gone) return W->Id;
  return 0;
}

// Text as the form definitions hold it: UTF-8 when it is valid UTF-8, else
// Latin-1.
static bool ValidUtf8(const std::string& S) {
  for (std::size_t I = 0; I < S.size();) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    int More = C < 0x80 ? 0 : (C >> 5) == 6 ? 1 : (C >> 4) == 14 ? 2 : (C >> 3) == 30 ? 3 : -1;
    if (More < 0 || S.size() - I <= static_cast<std::size_t>(More)) return false;
    for (int K = 1; K <= More; ++K)
      if ((static_cast<unsigned char>(S[I + static_cast<std::size_t>(K)]) >> 6) != 2) return false;
    I += static_cast<std::size_t>(More) + 1;
  }
  return true;
}

std::string ToUtf8(const std::string& Text) {
  if (ValidUtf8(Text)) return Text;
  std::string Out;
  for (unsigned char C : Text) {
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else {
      Out += static_cast<char>(0xC0 | C >> 6);
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

static unsigned long Scale(unsigned V, unsigned long Mask) {
  if (!Mask) return 0;
  int Shift = 0;
  while (!((Mask >> Shift) & 1)) ++Shift;
  unsigned long Max = Mask >> Shift;
  return ((V * Max + 127) / 255) << Shift;
}

unsigned long PixelOf(std::uint32_t Rgb) {
  unsigned R = Rgb & 0xFF, G = (Rgb >> 8) & 0xFF, B = (Rgb >> 16) & 0xFF;
  if (Vis->c_class == TrueColor || Vis->c_class == DirectColor)
    return Scale(R, Vis->red_mask) | Scale(G, Vis->green_mask) | Scale(B, Vis->blue_mask);
  XColor C{};
  C.red = static_cast<unsigned short>(R * 257);
  C.green = static_cast<unsigned short>(G * 257);
  C.blue = static_cast<unsigned short>(B * 257);
  if (!XAllocColor(Dpy, Cmap, &C)) return BlackPixel(Dpy, Scr);
  return C.pixel;
}

XftColor XftColorOf(std::uint32_t Rgb) {
  XftColor C;
  C.pixel = PixelOf(Rgb);
  C.color.red = static_cast<unsigned short>((Rgb & 0xFF) * 257);
  C.color.green = static_cast<unsigned short>(((Rgb >> 8) & 0xFF) * 257);
  C.color.blue = static_cast<unsigned short>(((Rgb >> 16) & 0xFF) * 257);
  C.color.alpha = 0xFFFF;
  return C;
}

// Fonts. "MS Sans Serif" has no free face of its name; Liberation Sans keeps
// its 13-pixel line at height -11 and about its width.
static const char FontAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>MS Sans Serif</family>
    <accept><family>Liberation Sans</family><family>Arimo</family><family>DejaVu Sans</family></accept>
  </alias>
</fontconfig>
)";

static void InitFonts() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  Connect();
  if (!FcInit()) die("cannot initialise fontconfig");
  if (!FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                      reinterpret_cast<const FcChar8*>(FontAliases), FcTrue))
    warn("cannot add the font alias for \"MS Sans Serif\"");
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

static XftFont* Open(const std::string& Name, double PixelSize, bool Bold, bool Italic) {
  FcPattern* P = FcPatternCreate();
  FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  FcPatternAddDouble(P, FC_PIXEL_SIZE, PixelSize);
  FcPatternAddInteger(P, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(P, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, P, FcMatchPattern);
  XftDefaultSubstitute(Dpy, Scr, P);
  FcResult Result;
  FcPattern* Match = FcFontMatch(nullptr, P, &Result);
  static std::set<std::string> Warned;
  FcChar8* Family = nullptr;
  if (Match && FcPatternGetString(Match, FC_FAMILY, 0, &Family) == FcResultMatch &&
      !IsOwnFace(P, Family) && Warned.insert(Name).second)
    warn("font \"%s\" not found; using \"%s\"", Name.c_str(), reinterpret_cast<char*>(Family));
  FcPatternDestroy(P);
  XftFont* F = Match ? XftFontOpenPattern(Dpy, Match) : nullptr;
  if (!F) {
    if (Match) FcPatternDestroy(Match);
    if (Warned.insert(Name).second)
      warn("cannot open font \"%s\"; using the default sans-serif face", Name.c_str());
    std::string Fallback = "sans-serif:pixelsize=" + std::to_string(PixelSize);
    F = XftFontOpenName(Dpy, Scr, Fallback.c_str());
    if (!F) die("cannot open any font, not even \"%s\"", Fallback.c_str());
  }
  return F;
}

// A negative height is the character height, which is the pixel size;
// a positive one is the whole cell, ascent and descent together.
XftFont* OpenFont(const TFontSpec& Font) {
  InitFonts();
  static std::map<std::string, XftFont*> Cache;
  bool Bold = Font.Style.Contains(fsBold), Italic = Font.Style.Contains(fsItalic);
  std::string Key =
      Font.Name + '\n' + std::to_string(Font.Height) + (Bold ? "b" : "") + (Italic ? "i" : "");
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
      XftFontClose(Dpy, F);
      F = Sized;
    }
  }
  Cache[Key] = F;
  return F;
}

static TSize Extent(XftFont* F, const std::string& Utf8) {
  XGlyphInfo G{};
  XftTextExtentsUtf8(Dpy, F, reinterpret_cast<const FcChar8*>(Utf8.data()),
                     static_cast<int>(Utf8.size()), &G);
  return {G.xOff, F->ascent + F->descent};
}

XftDraw* BufferDraw() { return Draw; }

static void EnsureBuffer(TWin& W) {
  if (W.Buffer && W.BufferW == W.W && W.BufferH == W.H) return;
  if (W.Buffer) XFreePixmap(Dpy, W.Buffer);
  W.Buffer = XCreatePixmap(Dpy, W.Id, static_cast<unsigned>(W.W), static_cast<unsigned>(W.H),
                           static_cast<unsigned>(Depth));
  W.BufferW = W.W;
  W.BufferH = W.H;
  W.DirtyRect = {0, 0, W.W, W.H};  // a new buffer holds nothing yet
}

void FreePaintResources(TWin& W) {
  if (W.Buffer) XFreePixmap(Dpy, W.Buffer);
  W.Buffer = 0;
  if (Painting == W.Id) Painting = 0;
}

void PaintWin(Window Id) {
  TWin* W = FindWin(Id);
  if (!W || !W->Dirty || W->Gone || Painting) return;
  if (!Gc) Gc = XCreateGC(Dpy, Root, 0, nullptr);
  EnsureBuffer(*W);
  W->Dirty = false;
  TRect R = W->DirtyRect;
  if (!Draw)
    Draw = XftDrawCreate(Dpy, W->Buffer, Vis, Cmap);
  else
    XftDrawChange(Draw, W->Buffer);
  Painting = Id;
  PaintClip = R;
  if (R.Top < W->MenuHeight) DrawMenuBar(*W);
  TRect Client = Intersect(R, {0, W->MenuHeight, W->W, W->H});
  if (!Empty(Client)) {
    backend::TWindowEvent E;
    E.Kind = backend::TEventKind::Paint;
    E.PaintRect = Offset(Client, 0, -W->MenuHeight);
    vcl::DispatchWindowEvent(Id, E);
  }
  Painting = 0;
  W = FindWin(Id);
  if (!W || W->Gone || !W->Buffer) return;
  XCopyArea(Dpy, W->Buffer, W->Id, Gc, R.Left, R.Top, static_cast<unsigned>(R.Width()),
            static_cast<unsigned>(R.Height()), R.Left, R.Top);
  XFlush(Dpy);
}

// The part of a client rectangle that the paint in progress may touch, in
// window coordinates; empty when Window is not being painted.
static TRect PaintableRect(backend::WindowId Window, const TRect& Client, TWin*& W) {
  W = Painting && Painting == Window ? FindWin(Painting) : nullptr;
  if (!W) {
    static bool Told = false;
    if (!Told) warn("drawing outside the painting of its window is ignored");
    Told = true;
    return {};
  }
  TRect R = Offset(Client, 0, W->MenuHeight);
  R = Intersect(R, PaintClip);
  return Intersect(R, {0, W->MenuHeight, W->W, W->H});
}

}  // namespace x11

using namespace x11;

void backend::InvalidateRect(WindowId Window, const TRect& Rect) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (!W) return;
  AddDamage(*W, Offset(Rect, 0, W->MenuHeight));
}

void backend::UpdateWindowNow(WindowId Window) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (W && W->Mapped) PaintWin(W->Id);
}

void backend::FillRect(WindowId Window, const TRect& Rect, TColor Color) {
  TWin* W;
  TRect R = PaintableRect(Window, Rect, W);
  if (Empty(R)) return;
  XSetForeground(Dpy, Gc, PixelOf(ColorToRGB(Color)));
  XFillRectangle(Dpy, W->Buffer, Gc, R.Left, R.Top, static_cast<unsigned>(R.Width()),
                 static_cast<unsigned>(R.Height()));
}

void backend::PaintText(WindowId Window, int X, int Y, const TRect& Clip, const std::string& Text,
                        const TFontSpec& Font) {
  TWin* W;
  TRect R = PaintableRect(Window, Clip, W);
  if (Empty(R) || Text.empty()) return;
  XftFont* F = OpenFont(Font);
  std::string Utf8 = ToUtf8(Text);
  XftColor Color = XftColorOf(ColorToRGB(Font.Color));
  XRectangle XR{static_cast<short>(R.Left), static_cast<short>(R.Top),
                static_cast<unsigned short>(R.Width()), static_cast<unsigned short>(R.Height())};
  XftDrawSetClipRectangles(Draw, 0, 0, &XR, 1);
  int Left = X, Baseline = Y + W->MenuHeight + F->ascent;
  XftDrawStringUtf8(Draw, &Color, F, Left, Baseline, reinterpret_cast<const FcChar8*>(Utf8.data()),
                    static_cast<int>(Utf8.size()));
  int Line = std::max(1, (F->ascent + F->descent) / 14);
  int Width = Extent(F, Utf8).cx;
  if (Font.Style.Contains(fsUnderline))
    XftDrawRect(Draw, &Color, Left, Baseline + std::max(1, F->descent / 3),
                static_cast<unsigned>(Width), static_cast<unsigned>(Line));
  if (Font.Style.Contains(fsStrikeOut))
    XftDrawRect(Draw, &Color, Left, Baseline - F->ascent * 3 / 10, static_cast<unsigned>(Width),
                static_cast<unsigned>(Line));
  XftDrawSetClip(Draw, nullptr);
}

TSize backend::TextExtent(const TFontSpec& Font, const std::string& Text) {
  return Extent(OpenFont(Font), ToUtf8(Text));
}

backend::TTextMetrics backend::FontMetrics(const TFontSpec& Font) {
  XftFont* F = OpenFont(Font);
  return {F->ascent, F->descent, F->ascent + F->descent};
}
