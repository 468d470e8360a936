// Where the compositor's outputs sit on the screen for the image-copy
// source: the primary rule, buffer pixels to screen points and back at
// scales 1, 2 and 1.5, an output removed.
#include "backends/x11/sources/imagecopy_layout.h"

#include <gtest/gtest.h>

using imagecopy::TLayout;
using imagecopy::TOutputPlace;

namespace {

screencast::TXPrimary Flagged(const std::string& Name) {
  screencast::TXPrimary P;
  P.Name = Name;
  return P;
}

}  // namespace

TEST(ImageCopyLayout, ThePrimaryIsXWaylandsFlaggedOutputElseTheOneAtTheOrigin) {
  struct TCase {
    const char* Name;
    std::string Flagged;
    int Primary;
  };
  const TCase Cases[] = {
      {"none flagged: the output at the origin", "", 2},
      {"flagged away from the origin", "HEADLESS-1", 1},
      {"flagged, unknown here: the origin", "XWAYLAND9", 2},
  };
  for (const TCase& C : Cases) {
    TLayout L;
    L.Set(1, {"HEADLESS-1", 1280, 0, 1024, 768, 1024, 768});
    L.Set(2, {"HEADLESS-2", 0, 0, 1280, 800, 1280, 800});
    L.SetXPrimary(Flagged(C.Flagged));
    EXPECT_EQ(L.Primary(), C.Primary) << C.Name;
  }
}

// One unit is one pixel of the primary's buffer; the primary's corner is
// the origin; other outputs go through the logical layout.
TEST(ImageCopyLayout, BufferPixelsToScreenPointsAndBack) {
  struct TCase {
    const char* Name;
    TOutputPlace Primary, Other;
    int Output, BufferX, BufferY;
    int ScreenX, ScreenY;
  };
  const TCase Cases[] = {
      {"scale 1, on the primary", {"A", 0, 0, 1280, 800, 1280, 800}, {"B", 1280, 0, 1024, 768, 1024, 768}, 1, 17, 33, 17, 33},
      {"scale 1, right of it", {"A", 0, 0, 1280, 800, 1280, 800}, {"B", 1280, 0, 1024, 768, 1024, 768}, 2, 5, 6, 1285, 6},
      {"scale 2 primary: its buffer pixels", {"A", 0, 0, 640, 400, 1280, 800}, {"B", 640, 0, 1024, 768, 1024, 768}, 1, 1279, 799, 1279, 799},
      {"scale 2 primary, an unscaled one right of it", {"A", 0, 0, 640, 400, 1280, 800}, {"B", 640, 0, 1024, 768, 1024, 768}, 2, 10, 3, 1300, 6},
      {"scale 1.5 primary", {"A", 0, 0, 1280, 720, 1920, 1080}, {"B", 1280, 0, 800, 600, 800, 600}, 1, 1919, 1079, 1919, 1079},
      {"scale 1.5 primary, the other at 1", {"A", 0, 0, 1280, 720, 1920, 1080}, {"B", 1280, 0, 800, 600, 800, 600}, 2, 2, 4, 1923, 6},
      {"primary away from the origin, a point left of it", {"A", 1024, 0, 1280, 800, 1280, 800}, {"B", 0, 0, 1024, 768, 1024, 768}, 2, 4, 9, -1020, 9},
  };
  for (const TCase& C : Cases) {
    TLayout L;
    L.Set(1, C.Primary);
    L.Set(2, C.Other);
    L.SetXPrimary(Flagged("A"));
    ASSERT_EQ(L.Primary(), 1) << C.Name;
    EXPECT_EQ(L.Width(), C.Primary.BufferWidth) << C.Name;
    EXPECT_EQ(L.Height(), C.Primary.BufferHeight) << C.Name;
    POINT P{};
    ASSERT_TRUE(L.ToScreen(C.Output, C.BufferX, C.BufferY, P)) << C.Name;
    EXPECT_EQ(P.x, C.ScreenX) << C.Name;
    EXPECT_EQ(P.y, C.ScreenY) << C.Name;
    int Output = 0, X = -1, Y = -1;
    ASSERT_TRUE(L.ToBuffer(C.ScreenX, C.ScreenY, Output, X, Y)) << C.Name;
    EXPECT_EQ(Output, C.Output) << C.Name;
    // Back on an unscaled output, or the primary, exactly.
    if (C.Output == 1 || C.Other.Width == C.Other.BufferWidth) {
      EXPECT_EQ(X, C.BufferX) << C.Name;
      EXPECT_EQ(Y, C.BufferY) << C.Name;
    }
  }
}

TEST(ImageCopyLayout, PositionsOutsideTheBufferAreNotOnTheOutput) {
  TLayout L;
  L.Set(1, {"A", 0, 0, 1280, 800, 1280, 800});
  POINT P{};
  // The cursor image may overlap an output its hotspot is not on.
  for (auto [X, Y] : {std::pair{-1, 5}, {1280, 5}, {5, 800}, {5, -3}}) EXPECT_FALSE(L.ToScreen(1, X, Y, P)) << X << "," << Y;
}

TEST(ImageCopyLayout, AnOutputRemovedLeavesTheOthersWhereTheyAre) {
  TLayout L;
  L.Set(1, {"A", 0, 0, 1280, 800, 1280, 800});
  L.Set(2, {"B", 1280, 0, 1024, 768, 1024, 768});
  L.Set(3, {"C", 2304, 0, 800, 600, 800, 600});
  L.Remove(2);
  POINT P{};
  EXPECT_FALSE(L.ToScreen(2, 5, 5, P));
  int Output = 0, X = 0, Y = 0;
  EXPECT_FALSE(L.ToBuffer(1300, 5, Output, X, Y));  // where it was
  ASSERT_TRUE(L.ToScreen(3, 5, 5, P));
  EXPECT_EQ(P.x, 2309);
  // The primary removed: the one at the origin is gone too, so the first.
  L.Remove(1);
  EXPECT_EQ(L.Primary(), 3);
  EXPECT_EQ(L.Width(), 800);
}

TEST(ImageCopyLayout, AnOutputWithoutItsBufferSizeTakesNoPointsYet) {
  TLayout L;
  L.Set(1, {"A", 0, 0, 1280, 800, 0, 0});
  POINT P{};
  EXPECT_FALSE(L.ToScreen(1, 5, 5, P));
  int Output = 0, X = 0, Y = 0;
  EXPECT_FALSE(L.ToBuffer(5, 5, Output, X, Y));
  EXPECT_EQ(L.Width(), 0);
}
