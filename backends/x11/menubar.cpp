// The menu bar, drawn by us along the top of the window, above the client area.
#include "backends/x11/x11.h"

using backend::TFontSpec;

namespace x11 {

// The bar follows the screen's density (Xft.dpi) as the system's menus do:
// its text, its padding and its height, all designed at 96 pixels per inch.
static int Scaled(int Pixels) { return MulDiv(Pixels, X11.PixelsPerInch, 96); }

static int ItemPadding() { return Scaled(6); }  // each side of a caption

static TFontSpec MenuFont() {
  TFontSpec F;
  F.Name = "MS Sans Serif";
  F.Height = Scaled(-11);
  F.Color = clMenuText;
  return F;
}

// "&About" shows as "About"; "&&" is a literal ampersand.
static std::string WithoutAccelerator(const std::string& Caption) {
  std::string Out;
  for (std::size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '&' && I + 1 < Caption.size()) ++I;
    Out += Caption[I];
  }
  return Out;
}

int MeasureMenuBar() {
  XftFont* F = OpenFont(MenuFont());
  return F->ascent + F->descent + Scaled(6);
}

void SetMenuCaptions(TWin& W, const std::vector<std::string>& Captions) {
  XftFont* F = OpenFont(MenuFont());
  W.Menu.clear();
  W.MenuRight.clear();
  int Right = 0;
  for (const std::string& C : Captions) {
    W.Menu.push_back(WithoutAccelerator(C));
    Right += Extent(F, W.Menu.back()).cx + 2 * ItemPadding();
    W.MenuRight.push_back(Right);
  }
  W.MenuPressed = -1;
}

void DrawMenuBar(TWin& W, XftDraw* D) {
  XftFont* F = OpenFont(MenuFont());
  XftColor Back = XftColorOf(ColorToRGB(clMenu));
  XftDrawRect(D, &Back, 0, 0, static_cast<unsigned>(W.Width), static_cast<unsigned>(W.MenuHeight));
  int Left = 0;
  for (std::size_t I = 0; I < W.Menu.size(); ++I) {
    int Right = W.MenuRight[I];
    bool Pressed = static_cast<int>(I) == W.MenuPressed;
    if (Pressed) {
      XftColor Hi = XftColorOf(ColorToRGB(clHighlight));
      XftDrawRect(D, &Hi, Left, 0, static_cast<unsigned>(Right - Left),
                  static_cast<unsigned>(W.MenuHeight));
    }
    XftColor Text = XftColorOf(ColorToRGB(Pressed ? clHighlightText : clMenuText));
    int Baseline = (W.MenuHeight - (F->ascent + F->descent)) / 2 + F->ascent;
    const std::string& S = W.Menu[I];
    XftDrawStringUtf8(D, &Text, F, Left + ItemPadding(), Baseline,
                      reinterpret_cast<const FcChar8*>(S.data()), static_cast<int>(S.size()));
    Left = Right;
  }
}

int MenuItemAt(const TWin& W, int X, int Y) {
  if (Y < 0 || Y >= W.MenuHeight || X < 0) return -1;
  for (std::size_t I = 0; I < W.MenuRight.size(); ++I)
    if (X < W.MenuRight[I]) return static_cast<int>(I);
  return -1;
}

}  // namespace x11

using namespace x11;

int backend::MenuBarHeight() { return X11.MenuBarHeight; }
