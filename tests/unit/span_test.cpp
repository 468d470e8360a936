// Span measurement on the simulated desktop: results, and the exact reads made.
#include <gtest/gtest.h>

#include "desktop.h"
#include "measure/span.h"

namespace {

constexpr COLORREF White = 0xFFFFFF, Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

using Entry = headless::TTraceEntry;

class SpanTest : public DesktopTest {};

// ---- Results ---------------------------------------------------------------

struct SpanCase {
  const char* Name;
  std::function<void()> Scene;  // drawn on a 40x30 primary display of white
  TPoint Point;
  int Width;
  int Height;
};
void PrintTo(const SpanCase& C, std::ostream* Os) { *Os << C.Name; }

class SpanResults : public SpanTest, public testing::WithParamInterface<SpanCase> {};

TEST_P(SpanResults, MeasuresTheRunThroughThePoint) {
  headless::SetScreenSize(40, 30);
  GetParam().Scene();
  EXPECT_EQ(SpanWidth(GetParam().Point), GetParam().Width);
  EXPECT_EQ(SpanHeight(GetParam().Point), GetParam().Height);
}

const SpanCase SpanCases[] = {
    {"FlatScreenAtOrigin", [] {}, {0, 0}, 40, 30},
    {"FlatScreenInMiddle", [] {}, {17, 11}, 40, 30},
    {"FlatScreenAtFarCorner", [] {}, {39, 29}, 40, 30},
    {"BoxFromAnyInnerPoint", [] { headless::FillScreenRect(5, 6, 25, 14, Red); }, {5, 6}, 20, 8},
    {"BoxFromItsLastPixel", [] { headless::FillScreenRect(5, 6, 25, 14, Red); }, {24, 13}, 20, 8},
    {"OnePixelVerticalLine", [] { headless::FillScreenRect(9, 0, 10, 30, Red); }, {9, 4}, 1, 30},
    {"OnePixelHorizontalRule", [] { headless::FillScreenRect(0, 7, 40, 8, Green); }, {3, 7}, 40, 1},
    {"SinglePixel", [] { headless::SetPixel(12, 12, Blue); }, {12, 12}, 1, 1},
    {"NoToleranceForOneBitOff", [] { headless::SetPixel(20, 3, White ^ 1); }, {10, 3}, 20, 30},
    {"BoxTouchingTheLeftAndTopEdges", [] { headless::FillScreenRect(0, 0, 8, 5, Red); }, {7, 4}, 8, 5},
    {"BoxTouchingTheRightAndBottomEdges", [] { headless::FillScreenRect(30, 20, 40, 30, Red); }, {31, 21}, 10, 10},
    // A failed read gives CLR_INVALID, which ends a run like any other colour.
    {"FailedReadEndsTheRun", [] { headless::SetPixel(25, 9, CLR_INVALID); }, {3, 9}, 25, 30},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SpanResults, testing::ValuesIn(SpanCases),
                         [](const testing::TestParamInfo<SpanCase>& I) { return I.param.Name; });

// Beyond the primary display's far edge, the walk back still runs; only the
// part of the run on the primary display is counted.
TEST_F(SpanTest, PointRightOfThePrimaryDisplayCountsOnlyThePartOnIt) {
  headless::SetScreenSize(40, 30);
  headless::SetDesktopBounds(0, 0, 80, 30);  // a second display to the right
  headless::FillScreenRect(30, 5, 60, 6, Red);
  EXPECT_EQ(SpanWidth({50, 5}), 10);
  headless::FillScreenRect(45, 10, 70, 11, Blue);  // does not reach the primary
  EXPECT_EQ(SpanWidth({50, 10}), 0);
}

TEST_F(SpanTest, PointBelowThePrimaryDisplayCanGiveHeightZero) {
  headless::SetScreenSize(40, 30);
  headless::SetDesktopBounds(0, 0, 40, 60);
  headless::FillScreenRect(10, 40, 11, 55, Red);
  EXPECT_EQ(SpanHeight({10, 45}), 0);
  EXPECT_EQ(SpanWidth({10, 45}), 1);  // the row below is counted as usual
}

// Left of or above the primary display there is no walk: the count runs from
// the point itself and can exceed the display's size.
TEST_F(SpanTest, PointLeftOfThePrimaryDisplayCountsFromThePoint) {
  headless::SetScreenSize(40, 30);
  headless::SetDesktopBounds(-20, -10, 60, 40);
  EXPECT_EQ(SpanWidth({-5, 3}), 40 + 5);
  EXPECT_EQ(SpanHeight({3, -7}), 30 + 7);
  for (const Entry& R : headless::PixelReads()) {
    EXPECT_GE(R.X, -5);
    EXPECT_GE(R.Y, -7);
  }
}

// The start pixel is read once on its own; if the screen changes before the
// count reads it again, the run can come out empty.
TEST_F(SpanTest, ScreenChangingAfterTheFirstReadCanGiveZero) {
  headless::SetScreenSize(40, 30);
  int Reads = 0;
  headless::OnPixelRead([&](int, int) {
    if (++Reads == 2) headless::FillScreenRect(0, 0, 40, 30, Red);
  });
  EXPECT_EQ(SpanWidth({10, 10}), 0);
}

// ---- Reads -----------------------------------------------------------------

struct ReadCase {
  const char* Name;
  int RunLeft, RunRight;  // the red run on row 4 of a 40-wide display
  int X;                  // the point on it
  int ExpectedReads;
};
void PrintTo(const ReadCase& C, std::ostream* Os) { *Os << C.Name; }

class SpanReads : public SpanTest, public testing::WithParamInterface<ReadCase> {};

// One read of the start, the walk back over the run before the point and the
// differing pixel before it (if not at column 0), then the count over the
// whole run and the differing pixel after it (if not at the far edge).
TEST_P(SpanReads, CostsBetweenNPlusOneAndTwoNPlusTwoReads) {
  const ReadCase& C = GetParam();
  headless::SetScreenSize(40, 30);
  headless::FillScreenRect(C.RunLeft, 4, C.RunRight, 5, Red);
  headless::ClearTrace();
  int N = SpanWidth({C.X, 4});
  EXPECT_EQ(N, C.RunRight - C.RunLeft);
  int Reads = static_cast<int>(headless::PixelReads().size());
  EXPECT_EQ(Reads, C.ExpectedReads);
  EXPECT_GE(Reads, N + 1);
  EXPECT_LE(Reads, 2 * N + 2);
}

const ReadCase ReadCases[] = {
    {"WholeRowFromColumnZero", 0, 40, 0, 1 + 40},
    {"WholeRowFromLastColumn", 0, 40, 39, 1 + 39 + 40},
    {"InnerRunFromItsFirstPixel", 10, 20, 10, 1 + 1 + 10 + 1},
    {"InnerRunFromItsLastPixel", 10, 20, 19, 1 + 9 + 1 + 10 + 1},
    {"OnePixelRun", 7, 8, 7, 1 + 1 + 1 + 1},
    {"RunAtFarEdge", 30, 40, 35, 1 + 5 + 1 + 10},
};

INSTANTIATE_TEST_SUITE_P(Runs, SpanReads, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<ReadCase>& I) { return I.param.Name; });

// The exact sequence: the start pixel, the walk (no size asked), then the
// count, with the width asked before every read and once more at the end.
TEST_F(SpanTest, WidthIsAskedAtEveryTestOfTheCountAndNeverInTheWalk) {
  headless::SetScreenSize(6, 4);
  headless::ClearTrace();
  EXPECT_EQ(SpanWidth({3, 1}), 6);
  std::vector<std::string> Seen;
  for (const Entry& E : headless::Trace())
    Seen.push_back(E.Kind == Entry::Pixel ? "P" + std::to_string(E.X) : (E.Index == SM_CXSCREEN ? "W" : "?"));
  std::vector<std::string> Expected = {"P3", "P2", "P1", "P0",                    // start and walk
                                       "W", "P0", "W", "P1", "W", "P2", "W", "P3",  // count
                                       "W", "P4", "W", "P5", "W"};
  EXPECT_EQ(Seen, Expected);
}

TEST_F(SpanTest, HeightAsksTheScreenHeightAndReadsOnlyTheColumn) {
  headless::SetScreenSize(6, 4);
  headless::FillScreenRect(0, 0, 6, 1, Red);
  headless::ClearTrace();
  EXPECT_EQ(SpanHeight({2, 2}), 3);
  for (const Entry& E : headless::Trace()) {
    if (E.Kind == Entry::Metrics) {
      EXPECT_EQ(E.Index, SM_CYSCREEN);
    } else {
      EXPECT_EQ(E.X, 2);
    }
  }
}

// The count never reads at or past the far edge, even when the point lies
// beyond it and the walk has to come back first.
TEST_F(SpanTest, CountNeverReadsAtOrPastTheFarEdge) {
  headless::SetScreenSize(10, 10);
  headless::SetDesktopBounds(0, 0, 30, 30);
  auto CountedReadsStayInside = [](auto Coordinate) {
    bool Counting = false;
    for (const Entry& E : headless::Trace()) {
      if (E.Kind == Entry::Metrics) Counting = true;
      if (E.Kind == Entry::Pixel && Counting) {
        EXPECT_LT(Coordinate(E), 10);
      }
    }
    return Counting;
  };
  headless::ClearTrace();
  EXPECT_EQ(SpanWidth({25, 5}), 10);
  EXPECT_TRUE(CountedReadsStayInside([](const Entry& E) { return E.X; }));
  headless::ClearTrace();
  EXPECT_EQ(SpanHeight({5, 25}), 10);
  EXPECT_TRUE(CountedReadsStayInside([](const Entry& E) { return E.Y; }));
}

}  // namespace
