// A TrueColor visual's pixel format: where each channel sits in a pixel
// value and how deep it is, and the conversion of 8-bit colour channels to
// pixel values and back (a 16-bit 5-6-5 screen keeps 5 or 6 bits of each).
// No Xlib here, so that the headless build tests the rule.
#pragma once

#include <cstdint>

namespace x11 {

// One channel of a pixel: where it sits and its largest value.
struct TChannel {
  unsigned long Mask = 0;
  int Shift = 0;
  unsigned long Max = 0;
};

struct TPixelFormat {
  TChannel Red, Green, Blue;
};

TChannel ChannelOf(unsigned long Mask);
TPixelFormat PixelFormatOf(unsigned long RedMask, unsigned long GreenMask, unsigned long BlueMask);
// 0x00BBGGRR (a colour reference's layout) to a pixel value and back, each
// channel rounded to the nearest value the other side can hold.
unsigned long PixelOfRgb(const TPixelFormat& Format, std::uint32_t Rgb);
std::uint32_t RgbOfPixel(const TPixelFormat& Format, unsigned long Pixel);

}  // namespace x11
