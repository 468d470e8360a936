// When a first frame awaited calls for the pixel session: only a run of
// pointer-only buffers as long as mutter 48's starving streams send, never
// mutter 43's burst after a movement.
#include <gtest/gtest.h>

#include <string>

#include "backends/x11/sources/screencast_firstframe.h"

using screencast::FirstFrameCallsForPixels;

namespace {

struct TCase {
  const char* Name;
  long PointerOnlySinceWait;
  bool Calls;
};

const TCase Cases[] = {
    {"none_yet", 0, false},
    {"one_movement_of_a_hidden_pointer", 1, false},
    {"mutter_43_burst_after_a_movement_at_its_most", 20, false},
    {"one_short", 23, false},
    {"mutter_48_starving_streams_a_third_of_a_second", 24, true},
    {"mutter_48_starving_streams_a_second", 74, true},
};

class FirstFrame : public testing::TestWithParam<TCase> {};

TEST_P(FirstFrame, CallsForThePixelSessionOnlyWhenStarving) {
  EXPECT_EQ(FirstFrameCallsForPixels(GetParam().PointerOnlySinceWait), GetParam().Calls);
}

INSTANTIATE_TEST_SUITE_P(Waits, FirstFrame, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

}  // namespace
