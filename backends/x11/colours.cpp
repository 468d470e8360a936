// The root visual's pixel format: our colours to pixel values for drawing,
// and pixel values read from the screen back to colours.
#include "backends/x11/x11.h"

namespace x11 {

void ReadPixelFormat() {
  X11.TrueColour = X11.Vis->c_class == TrueColor || X11.Vis->c_class == DirectColor;
  X11.Format = PixelFormatOf(X11.Vis->red_mask, X11.Vis->green_mask, X11.Vis->blue_mask);
  if (!X11.TrueColour)
    vcl::Warn("the root visual is not TrueColor; pixel colours are read through the colormap");
}

unsigned long PixelValueOf(std::uint32_t Rgb) {
  unsigned R = Rgb & 0xFF, G = (Rgb >> 8) & 0xFF, B = (Rgb >> 16) & 0xFF;
  if (X11.TrueColour) return PixelOfRgb(X11.Format, Rgb);
  XColor C{};
  C.red = static_cast<unsigned short>(R * 257);
  C.green = static_cast<unsigned short>(G * 257);
  C.blue = static_cast<unsigned short>(B * 257);
  if (!XAllocColor(X11.Dpy, X11.Cmap, &C)) return BlackPixel(X11.Dpy, X11.Scr);
  return C.pixel;
}

XftColor XftColorOf(std::uint32_t Rgb) {
  XftColor C;
  C.pixel = PixelValueOf(Rgb);
  C.color.red = static_cast<unsigned short>((Rgb & 0xFF) * 257);
  C.color.green = static_cast<unsigned short>(((Rgb >> 8) & 0xFF) * 257);
  C.color.blue = static_cast<unsigned short>(((Rgb >> 16) & 0xFF) * 257);
  C.color.alpha = 0xFFFF;
  return C;
}

COLORREF ColorRefOf(unsigned long Pixel) {
  if (!X11.TrueColour) {
    XColor C;
    C.pixel = Pixel;
    XQueryColor(X11.Dpy, X11.Cmap, &C);
    return (C.red >> 8) | (C.green & 0xFF00) | (static_cast<COLORREF>(C.blue >> 8) << 16);
  }
  return RgbOfPixel(X11.Format, Pixel);
}

}  // namespace x11
