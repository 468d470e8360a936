// The X11 back end's colour channels, a pure rule tested here on the headless
// build; the end-to-end cases on a 16-bit Xvfb show it on the real thing.
#include <gtest/gtest.h>

#include <cstdint>

#include "backends/x11/pixelformat.h"

namespace {

using x11::PixelFormatOf;

const x11::TPixelFormat Depth24 = PixelFormatOf(0xFF0000, 0x00FF00, 0x0000FF);
const x11::TPixelFormat Depth16 = PixelFormatOf(0xF800, 0x07E0, 0x001F);  // 5-6-5
const x11::TPixelFormat Depth15 = PixelFormatOf(0x7C00, 0x03E0, 0x001F);  // 5-5-5

struct TChannelCase {
  const char* Name;
  const x11::TPixelFormat* Format;
  std::uint32_t Rgb;       // 0x00BBGGRR
  unsigned long Pixel;     // what it is drawn as
  std::uint32_t ReadBack;  // the colour that pixel reads as
};

class Channels : public testing::TestWithParam<TChannelCase> {};

TEST_P(Channels, ColoursBecomePixelsAndPixelsColours) {
  const TChannelCase& C = GetParam();
  EXPECT_EQ(x11::PixelOfRgb(*C.Format, C.Rgb), C.Pixel) << std::hex << C.Rgb;
  EXPECT_EQ(x11::RgbOfPixel(*C.Format, C.Pixel), C.ReadBack) << std::hex << C.Pixel;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Channels,
    testing::Values(
        // 24 bits: every colour exactly.
        TChannelCase{"Blue24", &Depth24, 0xCC6633, 0x3366CC, 0xCC6633},
        TChannelCase{"White24", &Depth24, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        // 16 bits, 5-6-5: rounded to the nearest step, and read back as the
        // full-range colour of that step.
        TChannelCase{"White16", &Depth16, 0xFFFFFF, 0xFFFF, 0xFFFFFF},
        TChannelCase{"Black16", &Depth16, 0x000000, 0x0000, 0x000000},
        TChannelCase{"Grey16", &Depth16, 0x808080, 0x8410, 0x848284},
        TChannelCase{"RedRoundsUp16", &Depth16, 0x000005, 0x0800, 0x000008},
        TChannelCase{"RedRoundsDown16", &Depth16, 0x000003, 0x0000, 0x000000},
        TChannelCase{"GreenHasSixBits16", &Depth16, 0x000400, 0x0020, 0x000400},
        TChannelCase{"Blue16", &Depth16, 0xCC6633, 0x3339, 0xCE6531},
        // 15 bits, 5-5-5.
        TChannelCase{"White15", &Depth15, 0xFFFFFF, 0x7FFF, 0xFFFFFF},
        TChannelCase{"Green15", &Depth15, 0x00FF00, 0x03E0, 0x00FF00}),
    [](const testing::TestParamInfo<TChannelCase>& Info) { return std::string(Info.param.Name); });

// Pixels one step apart on a 16-bit screen read as different colours: a run
// stops at such a step, which the end-to-end 16-bit case shows on Xvfb.
TEST(Channels16, NeighbouringStepsReadAsDifferentColours) {
  for (unsigned long Pixel : {0x8410ul, 0x8411ul, 0x8430ul, 0x8C10ul})
    for (unsigned long Other : {0x8410ul, 0x8411ul, 0x8430ul, 0x8C10ul})
      if (Pixel != Other) {
        EXPECT_NE(x11::RgbOfPixel(Depth16, Pixel), x11::RgbOfPixel(Depth16, Other))
            << std::hex << Pixel << " " << Other;
      }
}

TEST(Channels, ChannelsAreFoundFromTheirMasks) {
  EXPECT_EQ(Depth16.Red.Shift, 11);
  EXPECT_EQ(Depth16.Red.Max, 31u);
  EXPECT_EQ(Depth16.Green.Shift, 5);
  EXPECT_EQ(Depth16.Green.Max, 63u);
  EXPECT_EQ(Depth16.Blue.Shift, 0);
  EXPECT_EQ(x11::ChannelOf(0).Max, 0u);
}

}  // namespace
