// Screen points to stream frames and back, for the screen cast's source.
#include <gtest/gtest.h>

#include <vector>

#include "backends/x11/sources/screencast_map.h"

using screencast::TFramePoint;
using screencast::TFrameView;
using screencast::TPixelLayout;
using screencast::TScreenMap;
using screencast::TStreamGeometry;

namespace {

// One 1920x1080 monitor at scale 1.
const std::vector<TStreamGeometry> Single{{0, 0, 1920, 1080, 1920, 1080}};
// A scale-2 laptop panel (logical 1280x800) left of a primary 1920x1080 at scale 1.
const std::vector<TStreamGeometry> LaptopLeft{{0, 0, 1920, 1080, 1920, 1080},
                                              {-1280, 140, 1280, 800, 2560, 1600}};
// Primary not first, right of a monitor starting at the logical origin's left,
// with a fractional scale of 1.5 on the second.
const std::vector<TStreamGeometry> Fractional{{1920, 0, 1280, 720, 1920, 1080},
                                              {0, 0, 1920, 1080, 1920, 1080}};
// No monitor at the logical origin: the first stream is the primary.
const std::vector<TStreamGeometry> Offset{{100, 50, 800, 600, 800, 600}};

struct TToFrameCase {
  const char* Name;
  const std::vector<TStreamGeometry>* Streams;
  int ScreenX, ScreenY;
  bool Inside;
  int Stream, FrameX, FrameY;
};

const TToFrameCase ToFrameCases[] = {
    {"origin", &Single, 0, 0, true, 0, 0, 0},
    {"far_corner", &Single, 1919, 1079, true, 0, 1919, 1079},
    {"right_of_monitor", &Single, 1920, 5, false, 0, 0, 0},
    {"below_monitor", &Single, 5, 1080, false, 0, 0, 0},
    {"left_of_origin", &Single, -1, 0, false, 0, 0, 0},
    {"scaled_monitor_left_of_primary", &LaptopLeft, -1280, 140, true, 1, 0, 0},
    {"scaled_monitor_doubles", &LaptopLeft, -1, 939, true, 1, 2558, 1598},
    {"gap_above_scaled_monitor", &LaptopLeft, -10, 139, false, 0, 0, 0},
    {"primary_beside_scaled", &LaptopLeft, 0, 1079, true, 0, 0, 1079},
    {"primary_found_by_origin", &Fractional, 10, 20, true, 1, 10, 20},
    {"fractional_scale_start", &Fractional, 1920, 0, true, 0, 0, 0},
    {"fractional_scale_inside", &Fractional, 1921, 3, true, 0, 1, 4},
    {"fractional_scale_last", &Fractional, 3199, 719, true, 0, 1918, 1078},
    {"no_monitor_at_origin", &Offset, 0, 0, true, 0, 0, 0},
    {"no_monitor_at_origin_far", &Offset, 799, 599, true, 0, 799, 599},
    {"no_monitor_at_origin_outside", &Offset, -1, 0, false, 0, 0, 0},
};

class ToFrame : public testing::TestWithParam<TToFrameCase> {};

TEST_P(ToFrame, ScreenPointLandsOnTheRightFramePixel) {
  const TToFrameCase& C = GetParam();
  TScreenMap Map;
  Map.SetStreams(*C.Streams);
  TFramePoint P;
  ASSERT_EQ(Map.ToFrame(C.ScreenX, C.ScreenY, P), C.Inside);
  if (!C.Inside) return;
  EXPECT_EQ(P.Stream, C.Stream);
  EXPECT_EQ(P.X, C.FrameX);
  EXPECT_EQ(P.Y, C.FrameY);
}

INSTANTIATE_TEST_SUITE_P(Table, ToFrame, testing::ValuesIn(ToFrameCases),
                         [](const auto& I) { return std::string(I.param.Name); });

struct TToScreenCase {
  const char* Name;
  const std::vector<TStreamGeometry>* Streams;
  int Stream, FrameX, FrameY;
  int ScreenX, ScreenY;
};

const TToScreenCase ToScreenCases[] = {
    {"scale_one", &Single, 0, 1050, 515, 1050, 515},
    {"one_past_the_edge_is_clamped", &Single, 0, 1920, 1080, 1919, 1079},
    {"scale_two_halves", &LaptopLeft, 1, 2559, 1599, -1, 939},
    {"scale_two_origin", &LaptopLeft, 1, 0, 0, -1280, 140},
    {"fractional", &Fractional, 0, 3, 4, 1922, 2},
    {"offset_primary", &Offset, 0, 10, 10, 10, 10},
};

class ToScreen : public testing::TestWithParam<TToScreenCase> {};

TEST_P(ToScreen, PointerPositionBecomesScreenPoint) {
  const TToScreenCase& C = GetParam();
  TScreenMap Map;
  Map.SetStreams(*C.Streams);
  POINT P{-99, -99};
  ASSERT_TRUE(Map.ToScreen(C.Stream, C.FrameX, C.FrameY, P));
  EXPECT_EQ(P.x, C.ScreenX);
  EXPECT_EQ(P.y, C.ScreenY);
}

INSTANTIATE_TEST_SUITE_P(Table, ToScreen, testing::ValuesIn(ToScreenCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(ScreenMap, PrimarySizeIsTheMonitorAtTheOriginInLogicalPixels) {
  TScreenMap Map;
  Map.SetStreams(LaptopLeft);
  EXPECT_EQ(Map.PrimaryWidth(), 1920);
  EXPECT_EQ(Map.PrimaryHeight(), 1080);
  Map.SetStreams(Fractional);
  EXPECT_EQ(Map.Primary(), 1);
  EXPECT_EQ(Map.OriginX(), 0);
  Map.SetStreams(Offset);
  EXPECT_EQ(Map.OriginX(), 100);
  EXPECT_EQ(Map.OriginY(), 50);
  EXPECT_EQ(Map.PrimaryWidth(), 800);
}

TEST(ScreenMap, UnknownFrameSizeReadsNothing) {
  TScreenMap Map;
  Map.SetStreams({{0, 0, 1920, 1080, 0, 0}});
  TFramePoint P;
  EXPECT_FALSE(Map.ToFrame(5, 5, P));
  POINT S;
  EXPECT_FALSE(Map.ToScreen(0, 5, 5, S));
  Map.SetFrameSize(0, 3840, 2160);
  ASSERT_TRUE(Map.ToFrame(5, 5, P));
  EXPECT_EQ(P.X, 10);
  EXPECT_FALSE(Map.ToScreen(1, 0, 0, S));
}

TEST(ScreenMap, PointerOffAStreamsMonitorIsNoPosition) {
  TScreenMap Map;
  Map.SetStreams(LaptopLeft);
  POINT S;
  EXPECT_FALSE(Map.ToScreen(0, 1921, 5, S));
  EXPECT_FALSE(Map.ToScreen(0, -1, 5, S));
  EXPECT_FALSE(Map.ToScreen(1, 10, 1601, S));
  EXPECT_TRUE(Map.ToScreen(1, 2560, 1600, S));
}

TEST(ScreenMap, NoStreamsReadsNothing) {
  TScreenMap Map;
  TFramePoint P;
  EXPECT_FALSE(Map.ToFrame(0, 0, P));
  EXPECT_EQ(Map.PrimaryWidth(), 0);
}

struct TLayoutCase {
  const char* Name;
  TPixelLayout Layout;
  std::uint8_t Bytes[4];
};

// Every layout holds the colour R=0x11 G=0x22 B=0x33.
const TLayoutCase LayoutCases[] = {
    {"BGRx", TPixelLayout::BGRx, {0x33, 0x22, 0x11, 0xFF}},
    {"RGBx", TPixelLayout::RGBx, {0x11, 0x22, 0x33, 0xFF}},
    {"xRGB", TPixelLayout::xRGB, {0xFF, 0x11, 0x22, 0x33}},
    {"xBGR", TPixelLayout::xBGR, {0xFF, 0x33, 0x22, 0x11}},
};

class Layout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(Layout, PixelReadsAsColorRefWithStride) {
  const TLayoutCase& C = GetParam();
  // 2x2 pixels, rows padded to 12 bytes; the colour at (1, 1), zeros elsewhere.
  std::uint8_t Data[24] = {};
  for (int I = 0; I < 4; ++I) Data[12 + 4 + I] = C.Bytes[I];
  TFrameView F{Data, 2, 2, 12, C.Layout};
  EXPECT_EQ(screencast::FramePixel(F, 1, 1), 0x332211u);
  EXPECT_EQ(screencast::FramePixel(F, 0, 0), 0u);
  EXPECT_EQ(screencast::FramePixel(F, 2, 1), CLR_INVALID);
  EXPECT_EQ(screencast::FramePixel(F, 1, -1), CLR_INVALID);
  EXPECT_EQ(screencast::FramePixel(TFrameView{}, 0, 0), CLR_INVALID);
}

INSTANTIATE_TEST_SUITE_P(Table, Layout, testing::ValuesIn(LayoutCases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
