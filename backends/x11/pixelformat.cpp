/*
 * Derives each channel's shift and maximum from its mask, then scales 8-bit values into pixels and
 * back with integer arithmetic; a channel with mask 0 contributes 0 both ways.
 */
#include "backends/x11/pixelformat.h"

namespace x11 {

TChannel ChannelOf(unsigned long Mask) {
  TChannel C{Mask, 0, 0};
  // The loop below would never find a set bit in a zero mask.
  if (Mask == 0) return C;
  while (!((Mask >> C.Shift) & 1)) ++C.Shift;
  C.Max = Mask >> C.Shift;
  return C;
}

TPixelFormat PixelFormatOf(unsigned long RedMask, unsigned long GreenMask, unsigned long BlueMask) {
  return {ChannelOf(RedMask), ChannelOf(GreenMask), ChannelOf(BlueMask)};
}

// 0..255 to the channel's range and place, and back, both rounded.
static unsigned long ToChannel(unsigned V, const TChannel& C) {
  // With 5 bits (Max 31), 128 becomes (3968 + 127) / 255 = 16, and FromChannel turns 16 back into
  // 132.
  return C.Max ? ((V * C.Max + 127) / 255) << C.Shift : 0;
}

static unsigned FromChannel(unsigned long Pixel, const TChannel& C) {
  return C.Max ? static_cast<unsigned>((((Pixel & C.Mask) >> C.Shift) * 255 + C.Max / 2) / C.Max)
               : 0;
}

unsigned long PixelOfRgb(const TPixelFormat& F, std::uint32_t Rgb) {
  return ToChannel(Rgb & 0xFF, F.Red) | ToChannel((Rgb >> 8) & 0xFF, F.Green) |
         ToChannel((Rgb >> 16) & 0xFF, F.Blue);
}

std::uint32_t RgbOfPixel(const TPixelFormat& F, unsigned long Pixel) {
  return FromChannel(Pixel, F.Red) | FromChannel(Pixel, F.Green) << 8 |
         FromChannel(Pixel, F.Blue) << 16;
}

}  // namespace x11
