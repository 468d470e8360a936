// Screen points to stream frames and back, for the screen cast's source.
#include <gtest/gtest.h>

#include <vector>

#include "backends/x11/sources/screencast_map.h"

using screencast::TFramePoint;
using screencast::TFrameView;
using screencast::TPixelLayout;
using screencast::TScreenMap;
using screencast::TPointerTracker;
using screencast::TStreamGeometry;
using screencast::TXPrimary;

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
// A scale-2 primary (logical 1280x800, frames 2560x1600) left of a 1920x1080 at scale 1.
const std::vector<TStreamGeometry> ScaledPrimary{{0, 0, 1280, 800, 2560, 1600}, {1280, 0, 1920, 1080, 1920, 1080}};
// A primary at scale 1.5 (logical 1280x720, frames 1920x1080) alone.
const std::vector<TStreamGeometry> FractionalPrimary{{0, 0, 1280, 720, 1920, 1080}};

// Streams points to one of the layouts above. Stream, FrameX and FrameY matter only when Inside is
// true.
struct TToFrameCase {
  const char* Name;
  const std::vector<TStreamGeometry>* Streams;
  int ScreenX, ScreenY;
  bool Inside;
  int Stream, FrameX, FrameY;
};

// Screen points count the primary's frame pixels from the primary's corner; other monitors go
// through logical units, and fractions round down. In LaptopLeft, (-1, 939) lies 1279 and 799
// logical pixels into the panel, doubled to (2558, 1598). In Fractional, (1921, 3) is 1 and 3
// pixels in, times 1.5 gives 1.5 and 4.5, so (1, 4). In ScaledPrimary the second monitor starts at
// screen column 2 * 1280 = 2560, so 2563 is 3 screen pixels in, halved to 1.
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
    // The primary's frame pixels are the screen's: every physical column.
    {"scaled_primary_each_column", &ScaledPrimary, 2559, 1599, true, 0, 2559, 1599},
    {"scaled_primary_odd_column", &ScaledPrimary, 1, 1, true, 0, 1, 1},
    {"beside_scaled_primary_first", &ScaledPrimary, 2560, 0, true, 1, 0, 0},
    {"beside_scaled_primary_halves", &ScaledPrimary, 2563, 5, true, 1, 1, 2},
    {"below_scaled_primary", &ScaledPrimary, 5, 1600, false, 0, 0, 0},
    {"fractional_primary_each_column", &FractionalPrimary, 1919, 1079, true, 0, 1919, 1079},
    {"fractional_primary_odd_column", &FractionalPrimary, 1001, 3, true, 0, 1001, 3},
};

class ToFrame : public testing::TestWithParam<TToFrameCase> {};

TEST_P(ToFrame, ScreenPointLandsOnTheRightFramePixel) {
  const TToFrameCase& C = GetParam();
  TScreenMap Map;
  Map.SetStreams(*C.Streams);
  TFramePoint P;
  // Compares the result with Inside, so a point in a gap between monitors must be refused and not
  // moved to the nearest one.
  ASSERT_EQ(Map.ToFrame(C.ScreenX, C.ScreenY, P), C.Inside);
  if (!C.Inside) return;
  EXPECT_EQ(P.Stream, C.Stream);
  EXPECT_EQ(P.X, C.FrameX);
  EXPECT_EQ(P.Y, C.FrameY);
}

INSTANTIATE_TEST_SUITE_P(Table, ToFrame, testing::ValuesIn(ToFrameCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// The reverse direction: a position in a stream's frame pixels and the screen point it must
// become.
struct TToScreenCase {
  const char* Name;
  const std::vector<TStreamGeometry>* Streams;
  int Stream, FrameX, FrameY;
  int ScreenX, ScreenY;
};

// The panel's frame pixel (2559, 1599) halves to (1279, 799), and its corner (-1280, 140) makes
// that (-1, 939). Beside the scaled primary, frame pixel (1, 2) is logical (1281, 2) and so screen
// (2562, 4). The two directions are not exact inverses: screen column 2563 maps to frame column 1,
// which maps back to 2562.
const TToScreenCase ToScreenCases[] = {
    {"scale_one", &Single, 0, 1050, 515, 1050, 515},
    {"last_pixel", &Single, 0, 1919, 1079, 1919, 1079},
    {"scale_two_halves", &LaptopLeft, 1, 2559, 1599, -1, 939},
    {"scale_two_origin", &LaptopLeft, 1, 0, 0, -1280, 140},
    {"fractional", &Fractional, 0, 3, 4, 1922, 2},
    {"offset_primary", &Offset, 0, 10, 10, 10, 10},
    {"scaled_primary_one_to_one", &ScaledPrimary, 0, 2559, 1599, 2559, 1599},
    {"beside_scaled_primary_doubles", &ScaledPrimary, 1, 1, 2, 2562, 4},
    {"fractional_primary_one_to_one", &FractionalPrimary, 0, 1001, 3, 1001, 3},
};

class ToScreen : public testing::TestWithParam<TToScreenCase> {};

TEST_P(ToScreen, PointerPositionBecomesScreenPoint) {
  const TToScreenCase& C = GetParam();
  TScreenMap Map;
  Map.SetStreams(*C.Streams);
  // No case expects -99, so a ToScreen that returned true without filling in the point would fail.
  POINT P{-99, -99};
  ASSERT_TRUE(Map.ToScreen(C.Stream, C.FrameX, C.FrameY, P));
  EXPECT_EQ(P.x, C.ScreenX);
  EXPECT_EQ(P.y, C.ScreenY);
}

INSTANTIATE_TEST_SUITE_P(Table, ToScreen, testing::ValuesIn(ToScreenCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// One map takes several layouts in turn, so this also shows that SetStreams replaces both the
// earlier sizes and the earlier choice of primary.
TEST(ScreenMap, ScreenSizeIsThePrimarysFrameSize) {
  TScreenMap Map;
  Map.SetStreams(LaptopLeft);
  EXPECT_EQ(Map.PrimaryWidth(), 1920);
  EXPECT_EQ(Map.PrimaryHeight(), 1080);
  Map.SetStreams(Fractional);
  // The primary is the stream at logical (0, 0), here listed second.
  EXPECT_EQ(Map.Primary(), 1);
  Map.SetStreams(Offset);
  EXPECT_EQ(Map.Primary(), 0);
  EXPECT_EQ(Map.PrimaryWidth(), 800);
  Map.SetStreams(ScaledPrimary);
  EXPECT_EQ(Map.PrimaryWidth(), 2560);
  EXPECT_EQ(Map.PrimaryHeight(), 1600);
  // A frame size of 0x0 stands for one not known yet.
  Map.SetStreams({{0, 0, 1280, 800, 0, 0}});
  EXPECT_EQ(Map.PrimaryWidth(), 1280) << "logical until the frames' size is known";
}

// Without the second argument stream 0 would be the primary, as it lies at the logical origin.
// Choosing stream 1 moves the screen's origin to the panel's corner at logical (-1280, 140) and
// makes the panel's scale of 2 the screen's.
TEST(ScreenMap, PrimaryGivenOverridesTheOrigin) {
  TScreenMap Map;
  Map.SetStreams(LaptopLeft, 1);
  EXPECT_EQ(Map.PrimaryWidth(), 2560);
  TFramePoint P;
  // The screen's origin now lies in the chosen stream; by the origin rule it would be in stream 0.
  ASSERT_TRUE(Map.ToFrame(0, 0, P));
  EXPECT_EQ(P.Stream, 1);
  // Right of the scale-2 panel: its 2 screen pixels a logical one, and the
  // other monitor's top 140 logical rows above the panel's.
  ASSERT_TRUE(Map.ToFrame(2560, 0, P));
  // Screen column 2560 halves to 1280 logical columns from the panel's left edge at -1280, which
  // is logical column 0, the first of stream 0.
  EXPECT_EQ(P.Stream, 0);
  EXPECT_EQ(P.X, 0);
  EXPECT_EQ(P.Y, 140);
  // Points above the primary have negative rows: -280 halves to -140, and from the panel's top at
  // 140 that reaches logical row 0. Column 2562 halves to 1281, which is logical column 1.
  ASSERT_TRUE(Map.ToFrame(2562, -280, P));
  EXPECT_EQ(P.X, 1);
  EXPECT_EQ(P.Y, 0);
}

// Primary holds the monitor's name, its place and size, and last the size of the root that
// contains it. The streams leave out their frame sizes, as the matching is expected to work on
// logical geometry.
struct TPrimaryCase {
  const char* Name;
  std::vector<TStreamGeometry> Streams;
  // Entry by entry these belong to Streams; an empty list leaves the geometry to decide.
  std::vector<std::string> MappingIds;
  TXPrimary Primary;
  // Index into Streams, or -1 when no stream shows the primary.
  int Expected;
};

const TPrimaryCase PrimaryCases[] = {
    {"mapping_id_wins", {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}}, {"DP-2", "HDMI-1"},
     {"HDMI-1", 0, 0, 1280, 1024, 3200, 1080}, 1},
    {"geometry_unscaled", {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}}, {}, {"Meta-0", 1280, 0, 1920, 1080, 3200, 1080}, 1},
    {"geometry_within_a_pixel", {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}}, {}, {"X", 1281, 0, 1919, 1080, 3200, 1080}, 1},
    // XWayland's root twice the logical layout (scale 2 everywhere).
    {"geometry_scaled_by_root", {{0, 0, 1280, 800}, {1280, 0, 960, 540}}, {}, {"X", 2560, 0, 1920, 1080, 4480, 1600}, 1},
    // The layout's corner left of and above the logical origin is the root's origin.
    {"layout_not_at_origin", {{-1280, 140, 1280, 800}, {0, 0, 1920, 1080}}, {}, {"X", 1280, 0, 1920, 1080, 3200, 1080}, 1},
    {"primary_not_shared", {{0, 0, 1280, 1024}}, {}, {"Meta-0", 1280, 0, 1920, 1080, 3200, 1080}, -1},
    {"no_primary_flagged", {{0, 0, 1280, 1024}}, {}, {}, -1},
    {"no_streams", {}, {}, {"Meta-0", 0, 0, 1920, 1080, 1920, 1080}, -1},
    // A monitor gone from the session (KWin) is never the primary, by name or by place.
    {"gone_by_mapping_id", {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080, 0, 0, true}}, {"DP-2", "HDMI-1"},
     {"HDMI-1", 1280, 0, 1920, 1080, 3200, 1080}, -1},
    {"gone_by_geometry", {{0, 0, 1280, 1024, 0, 0, true}, {1280, 0, 1920, 1080}}, {},
     {"X", 0, 0, 1280, 1024, 3200, 1080}, -1},
};

class FindPrimary : public testing::TestWithParam<TPrimaryCase> {};

TEST_P(FindPrimary, MatchesTheDesktopsPrimaryToAStream) {
  const TPrimaryCase& C = GetParam();
  // The qualifier is needed: inside this test the bare name FindPrimary means the fixture class,
  // not the function.
  EXPECT_EQ(screencast::FindPrimary(C.Streams, C.MappingIds, C.Primary), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FindPrimary, testing::ValuesIn(PrimaryCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// The pixel session's streams matched to the pointer session's monitors.
struct TMatchCase {
  const char* Name;
  // The streams to look up; the test passes them first, and Expected follows their order.
  std::vector<TStreamGeometry> From;
  std::vector<std::string> FromIds;
  std::vector<TStreamGeometry> To;
  std::vector<std::string> ToIds;
  // One entry for each stream in From: the index of its monitor in To, or -1 for none.
  std::vector<int> Expected;
};

const TMatchCase MatchCases[] = {
    {"same_order", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {}, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {},
     {0, 1}},
    {"listed_the_other_way", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {},
     {{1920, 0, 1280, 1024}, {0, 0, 1920, 1080}}, {}, {1, 0}},
    // Two monitors of one size side by side: the place tells them apart.
    {"same_size_apart", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, {}, {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}},
     {}, {1, 0}},
    {"mapping_id_over_geometry", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, {"DP-1", "HDMI-1"},
     {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, {"HDMI-1", "DP-1"}, {1, 0}},
    {"monitor_missing", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {}, {{0, 0, 1920, 1080}}, {}, {0, -1}},
    // The layout changed between the two sessions' starts.
    {"moved_since", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {}, {{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}},
     {}, {-1, -1}},
    {"each_taken_once", {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {}, {{0, 0, 1920, 1080}}, {}, {0, -1}},
    {"gone_takes_none", {{0, 0, 1920, 1080, 0, 0, true}, {1920, 0, 1280, 1024}}, {},
     {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {}, {-1, 1}},
};

class MatchMonitors : public testing::TestWithParam<TMatchCase> {};

TEST_P(MatchMonitors, FindsEachMonitorInTheOtherSession) {
  const TMatchCase& C = GetParam();
  EXPECT_EQ(screencast::MatchMonitors(C.From, C.FromIds, C.To, C.ToIds), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MatchMonitors, testing::ValuesIn(MatchCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// Reports from two streams, in order, and where the pointer is after each
// (unchanged when the report does not count).
struct TEdgeStep {
  // The reporting stream and the position in its own frame pixels, which may lie outside the
  // frame.
  int Stream, FrameX, FrameY;
  bool Counts;
  int ScreenX, ScreenY;
};

// The steps of a case share one tracker, so their order matters: the same report can count or not
// depending on which stream had the pointer before.
struct TEdgeCase {
  const char* Name;
  const std::vector<TStreamGeometry>* Streams;
  std::vector<TEdgeStep> Steps;
};

// Side by side at scale 1, and overlapping by 8 logical columns (mirrored
// edges): both report the pointer there.
const std::vector<TStreamGeometry> SideBySide{{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1280, 1024, 1280, 1024}};
// Screen columns 1912 to 1919 lie on both monitors. Column 1915 is frame column 1915 of stream 0
// and frame column 3 of stream 1.
const std::vector<TStreamGeometry> Overlapping{{0, 0, 1920, 1080, 1920, 1080}, {1912, 0, 1280, 1024, 1280, 1024}};

const TEdgeCase EdgeCases[] = {
    {"one_past_the_edge_does_not_count", &SideBySide, {{0, 1919, 5, true, 1919, 5}, {0, 1920, 5, false, 1919, 5}}},
    {"neighbour_just_past_its_edge", &SideBySide, {{0, 1919, 5, true, 1919, 5}, {1, -1, 5, false, 1919, 5}}},
    {"crossing_the_edge", &SideBySide,
     {{0, 1919, 5, true, 1919, 5}, {1, 0, 5, true, 1920, 5}, {0, 1920, 5, false, 1920, 5}, {0, 1918, 5, true, 1918, 5}}},
    {"overlap_keeps_the_current_stream", &Overlapping,
     {{0, 1915, 5, true, 1915, 5}, {1, 3, 5, false, 1915, 5}, {0, 1916, 5, true, 1916, 5}}},
    {"overlap_left_for_the_other", &Overlapping,
     {{0, 1915, 5, true, 1915, 5}, {1, 10, 5, true, 1922, 5}, {0, 1917, 5, false, 1922, 5}, {1, 9, 5, true, 1921, 5}}},
    {"above_and_below_the_frame", &SideBySide, {{1, 5, -1, false, -1, -1}, {1, 5, 1024, false, -1, -1}, {1, 5, 1023, true, 1925, 1023}}},
    // At scale 1.5 the pointer's last third of a logical pixel rounds to one
    // past the frame: still on the monitor, its last column and row.
    {"fractional_scale_last_half_pixel", &FractionalPrimary,
     {{0, 1920, 5, true, 1919, 5}, {0, 5, 1080, true, 5, 1079}, {0, 1920, 1080, true, 1919, 1079},
      {0, 1921, 5, false, 1919, 1079}}},
    {"scaled_rounded_edge_never_takes_the_pointer_from_a_neighbour", &ScaledPrimary,
     {{0, 2559, 5, true, 2559, 5}, {0, 2560, 5, true, 2559, 5}, {1, 0, 5, true, 2560, 10}, {0, 2560, 5, false, 2560, 10}}},
    {"unscaled_frame_has_no_rounded_edge", &SideBySide, {{0, 1920, 5, false, -1, -1}}},
};

class SharedEdge : public testing::TestWithParam<TEdgeCase> {};

TEST_P(SharedEdge, OneRuleDecidesWhichStreamHasThePointer) {
  const TEdgeCase& C = GetParam();
  TScreenMap Map;
  Map.SetStreams(*C.Streams);
  // Created once for each case, outside the loop, because it must remember between reports which
  // stream has the pointer.
  TPointerTracker Tracker;
  POINT Pointer{-1, -1};
  for (std::size_t I = 0; I < C.Steps.size(); ++I) {
    const TEdgeStep& S = C.Steps[I];
    // The tracker gets a copy, so whatever a rejected report leaves in P cannot reach Pointer.
    POINT P = Pointer;
    EXPECT_EQ(Tracker.Report(Map, S.Stream, S.FrameX, S.FrameY, P), S.Counts) << "step " << I;
    if (S.Counts) Pointer = P;
    EXPECT_EQ(Pointer.x, S.ScreenX) << "step " << I;
    EXPECT_EQ(Pointer.y, S.ScreenY) << "step " << I;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SharedEdge, testing::ValuesIn(EdgeCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(ScreenMap, UnknownFrameSizeReadsNothing) {
  TScreenMap Map;
  Map.SetStreams({{0, 0, 1920, 1080, 0, 0}});
  TFramePoint P;
  // With no frame size there is no scale and no pixel to read, so both directions refuse even a
  // point that is on the monitor.
  EXPECT_FALSE(Map.ToFrame(5, 5, P));
  POINT S;
  EXPECT_FALSE(Map.ToScreen(0, 5, 5, S));
  // The frame is twice the logical size. Screen point 5 must still give frame pixel 5 and not 10,
  // because the screen is counted in the primary's own frame pixels.
  Map.SetFrameSize(0, 3840, 2160);
  ASSERT_TRUE(Map.ToFrame(5, 5, P));
  EXPECT_EQ(P.X, 5) << "the primary's frame pixels are the screen's";
  EXPECT_EQ(Map.PrimaryWidth(), 3840);
  // There is just one stream, so index 1 must be refused, not read past the end of the list.
  EXPECT_FALSE(Map.ToScreen(1, 0, 0, S));
}

// The limits are in frame pixels: the panel accepts columns 0 to 2559 and rows 0 to 1599, although
// its logical size is 1280x800.
TEST(ScreenMap, PointerOffAStreamsMonitorIsNoPosition) {
  TScreenMap Map;
  Map.SetStreams(LaptopLeft);
  POINT S;
  EXPECT_FALSE(Map.ToScreen(0, 1921, 5, S));
  EXPECT_FALSE(Map.ToScreen(0, -1, 5, S));
  EXPECT_FALSE(Map.ToScreen(1, 10, 1601, S));
  EXPECT_FALSE(Map.ToScreen(1, 2560, 1599, S)) << "one past the last column";
  EXPECT_TRUE(Map.ToScreen(1, 2559, 1599, S));
}

// A monitor dropped from a session that goes on: nothing maps to it, its
// pointer reports no longer count, and the primary, if it was, passes to
// the stream at the origin; the others keep their numbers.
TEST(ScreenMap, DroppedMonitorReadsNothing) {
  TScreenMap Map;
  Map.SetStreams({{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1280, 1024, 1280, 1024}, {-800, 0, 800, 600, 800, 600}},
                 0);
  TFramePoint P;
  ASSERT_TRUE(Map.ToFrame(1930, 10, P));
  Map.Drop(1);
  EXPECT_FALSE(Map.ToFrame(1930, 10, P));
  POINT S;
  EXPECT_FALSE(Map.ToScreen(1, 10, 10, S));
  TPointerTracker T;
  EXPECT_FALSE(T.Report(Map, 1, 10, 10, S));
  EXPECT_EQ(Map.Primary(), 0);
  Map.Drop(0);
  EXPECT_EQ(Map.Primary(), 2) << "the only stream left";
  ASSERT_TRUE(Map.ToFrame(5, 5, P));
  EXPECT_EQ(P.Stream, 2);
  EXPECT_EQ(Map.PrimaryWidth(), 800);
  Map.Drop(2);
  EXPECT_EQ(Map.Primary(), -1);
  EXPECT_FALSE(Map.ToFrame(5, 5, P));
}

// SetStreams is not called at all, so this is the state before a cast has delivered its layout:
// there is no primary to take a size or scale from.
TEST(ScreenMap, NoStreamsReadsNothing) {
  TScreenMap Map;
  TFramePoint P;
  EXPECT_FALSE(Map.ToFrame(0, 0, P));
  EXPECT_EQ(Map.PrimaryWidth(), 0);
}

struct TLayoutCase {
  const char* Name;
  TPixelLayout Layout;
  // In memory order, as they lie in the frame.
  std::uint8_t Bytes[4];
};

// Every layout holds the colour R=0x11 G=0x22 B=0x33; the fourth byte is
// not read, whatever alpha it holds.
const TLayoutCase LayoutCases[] = {
    {"BGRx", TPixelLayout::BGRx, {0x33, 0x22, 0x11, 0xFF}},
    {"BGRA_translucent", TPixelLayout::BGRx, {0x33, 0x22, 0x11, 0x00}},
    {"RGBx", TPixelLayout::RGBx, {0x11, 0x22, 0x33, 0xFF}},
    {"RGBA_translucent", TPixelLayout::RGBx, {0x11, 0x22, 0x33, 0x40}},
};

class Layout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(Layout, PixelReadsAsColorRefWithStride) {
  const TLayoutCase& C = GetParam();
  // 2x2 pixels, rows padded to 12 bytes; the colour at (1, 1), zeros elsewhere.
  std::uint8_t Data[24] = {};
  // Row 1 starts at byte 12 and column 1 lies 4 bytes further, so the colour fills bytes 16 to 19.
  // A reader that took rows as packed 8-byte ones would look at bytes 12 to 15 and find zeros.
  for (int I = 0; I < 4; ++I) Data[12 + 4 + I] = C.Bytes[I];
  TFrameView F{Data, 2, 2, 12, C.Layout};
  // A COLORREF keeps red in the lowest byte, so both byte orders must come out as 0x332211, with
  // the top byte zero whatever the fourth byte holds.
  EXPECT_EQ(screencast::FramePixel(F, 1, 1), 0x332211u);
  EXPECT_EQ(screencast::FramePixel(F, 0, 0), 0u);
  // Column 2 falls in the row's padding, at byte 20. That memory exists but is no pixel, so the
  // limit must be the width and not the stride.
  EXPECT_EQ(screencast::FramePixel(F, 2, 1), CLR_INVALID);
  EXPECT_EQ(screencast::FramePixel(F, 1, -1), CLR_INVALID);
  // A view without data must give CLR_INVALID too, which keeps it apart from the black pixel read
  // at (0, 0).
  EXPECT_EQ(screencast::FramePixel(TFrameView{}, 0, 0), CLR_INVALID);
}

INSTANTIATE_TEST_SUITE_P(Table, Layout, testing::ValuesIn(LayoutCases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace

namespace {

using screencast::TXMonitor;

struct TPlaceCase {
  const char* Name;
  std::vector<TStreamGeometry> Streams;
  std::vector<std::string> Ids;
  std::vector<TXMonitor> Monitors;
  bool Placed;
  std::vector<std::pair<int, int>> Positions;  // each stream's, after
};

const TPlaceCase PlaceCases[] = {
    {"swapped_sides_by_size",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1280, 1024, 1280, 1024}},
     {"", ""},
     {{"XWAYLAND0", 1280, 0, 1920, 1080}, {"XWAYLAND1", 0, 0, 1280, 1024}},
     true,
     {{1280, 0}, {0, 0}}},
    {"moved_by_mapping_id",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1920, 1080, 1920, 1080}},
     {"DP-1", "HDMI-1"},
     {{"HDMI-1", 0, 0, 1920, 1080}, {"DP-1", 1920, 200, 1920, 1080}},
     true,
     {{1920, 200}, {0, 0}}},
    {"same_sizes_without_names_stay",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1920, 1080, 1920, 1080}},
     {"", ""},
     {{"XWAYLAND0", 1920, 0, 1920, 1080}, {"XWAYLAND1", 0, 0, 1920, 1080}},
     false,
     {{0, 0}, {1920, 0}}},
    {"monitor_gone_stays",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1280, 1024, 1280, 1024}},
     {"", ""},
     {{"XWAYLAND0", 0, 0, 1920, 1080}},
     false,
     {{0, 0}, {1920, 0}}},
    // The monitor left of the primary unplugged on KDE: the session kept
    // its stream, and the primary moved to the origin.
    {"gone_needs_no_monitor",
     {{0, 0, 1280, 1024, 1280, 1024, true}, {1280, 0, 1920, 1080, 1920, 1080}},
     {"DP-2", "HDMI-1"},
     {{"HDMI-1", 0, 0, 1920, 1080}},
     true,
     {{0, 0}, {0, 0}}},
    {"x_root_at_twice_the_logical_size",
     {{0, 0, 1280, 800, 2560, 1600}, {1280, 0, 1280, 800, 1280, 800}},
     {"A", "B"},
     {{"B", 0, 0, 2560, 1600}, {"A", 2560, 0, 2560, 1600}},
     true,
     {{1280, 0}, {0, 0}}},
};

// A monitor in a person's words: the display settings' name, matched by
// place, else X's name where it is the desktop's own, with size and place.
struct TDescribeCase {
  const char* Name;
  std::vector<TXMonitor> Monitors;
  std::vector<screencast::TDesktopMonitor> Desktop;
  std::size_t Index;
  const char* Expected;
};

const std::vector<TXMonitor> TwoXWayland{{"XWAYLAND0", 1280, 0, 1920, 1080}, {"XWAYLAND1", 0, 0, 1280, 1024}};

const TDescribeCase DescribeCases[] = {
    {"desktop_name_by_place", TwoXWayland, {{"Dell 27\"", 0, 0}, {"Built-in display", -1280, 0}}, 0,
     "Dell 27\", 1920x1080 at 1280,0"},
    {"the_other_by_place", TwoXWayland, {{"Dell 27\"", 0, 0}, {"Built-in display", -1280, 0}}, 1,
     "Built-in display, 1280x1024 at 0,0"},
    // XWayland's root scaled from the logical layout: the order stays.
    {"scaled_layouts_keep_the_order", TwoXWayland, {{"Right", 640, 0}, {"Left", 0, 0}}, 0, "Right, 1920x1080 at 1280,0"},
    {"counts_differ_no_desktop_name", TwoXWayland, {{"Dell 27\"", 0, 0}}, 0, "1920x1080 at 1280,0"},
    {"kwin_gives_x_its_output_names", {{"DP-1", 0, 0, 2560, 1440}}, {}, 0, "DP-1, 2560x1440 at 0,0"},
    {"an_empty_desktop_name_leaves_x_s", {{"HDMI-1", 0, 0, 800, 600}}, {{"", 0, 0}}, 0, "HDMI-1, 800x600 at 0,0"},
    {"out_of_range", TwoXWayland, {}, 5, ""},
};

class Describe : public testing::TestWithParam<TDescribeCase> {};

TEST_P(Describe, NamesAMonitorAsTheDisplaySettingsDo) {
  const TDescribeCase& C = GetParam();
  EXPECT_EQ(screencast::DescribeMonitor(C.Monitors, C.Index, C.Desktop), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Describe, testing::ValuesIn(DescribeCases),
                         [](const auto& I) { return std::string(I.param.Name); });

class PlaceOnX : public testing::TestWithParam<TPlaceCase> {};

TEST_P(PlaceOnX, StreamsFollowTheirMonitors) {
  const TPlaceCase& C = GetParam();
  std::vector<TStreamGeometry> Streams = C.Streams;
  EXPECT_EQ(screencast::PlaceOnX(Streams, C.Ids, C.Monitors), C.Placed);
  for (std::size_t I = 0; I < Streams.size(); ++I) {
    EXPECT_EQ(Streams[I].X, C.Positions[I].first) << I;
    EXPECT_EQ(Streams[I].Y, C.Positions[I].second) << I;
    EXPECT_EQ(Streams[I].Width, C.Streams[I].Width) << "sizes stay";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PlaceOnX, testing::ValuesIn(PlaceCases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
