// The root visual's pixel format: our colours to pixel values for drawing,
// and pixel values read from the screen back to colours.
#include "backends/x11/x11.h"

namespace x11 {

static TChannel ChannelOf(unsigned long Mask) {
  TChannel C{Mask, 0, 0};
  if (Mask == 0) return C;
  while (!((Mask >> C.Shift) & 1)) ++C.Shift;
  C.Max = Mask >> C.Shift;
  return C;
}

// 0..255 to the channel's range and place, and back, both rounded.
static unsigned long ToChannel(unsigned V, const TChannel& C) {
  return C.Max ? ((V * C.Max + 127) / 255) << C.Shift : 0;
}

static unsigned FromChannel(unsigned long Pixel, const TChannel& C) {
  return C.Max ? static_cast<unsigned>((((Pixel & C.Mask) >> C.Shift) * 255 + C.Max / 2) / C.Max)
               : 0;
}

void ReadPixelFormat() {
  X.TrueColour = X.Vis->c_class == TrueColor || X.Vis->c_class == DirectColor;
  X.Red = ChannelOf(X.Vis->red_mask);
  X.Green = ChannelOf(X.Vis->green_mask);
  X.Blue = ChannelOf(X.Vis->blue_mask);
  if (!X.TrueColour)
    vcl::Warn("the root visual is not TrueColor; pixel colours are read through the colormap");
}

unsigned long PixelOf(std::uint32_t Rgb) {
  unsigned R = Rgb & 0xFF, G = (Rgb >> 8) & 0xFF, B = (Rgb >> 16) & 0xFF;
  if (X.TrueColour) return ToChannel(R, X.Red) | ToChannel(G, X.Green) | ToChannel(B, X.Blue);
  XColor C{};
  C.red = static_cast<unsigned short>(R * 257);
  C.green = static_cast<unsigned short>(G * 257);
  C.blue = static_cast<unsigned short>(B * 257);
  if (!XAllocColor(X.Dpy, X.Cmap, &C)) return BlackPixel(X.Dpy, X.Scr);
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

COLORREF ColorRefOf(unsigned long Pixel) {
  if (!X.TrueColour) {
    XColor C;
    C.pixel = Pixel;
    XQueryColor(X.Dpy, X.Cmap, &C);
    return (C.red >> 8) | (C.green & 0xFF00) | (static_cast<COLORREF>(C.blue >> 8) << 16);
  }
  return FromChannel(Pixel, X.Red) | FromChannel(Pixel, X.Green) << 8 |
         FromChannel(Pixel, X.Blue) << 16;
}

}  // namespace x11
