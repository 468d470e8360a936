// When a first frame awaited calls for the pixel session: only a run of
// pointer-only buffers as long as mutter 48's starving streams send, never
// mutter 43's burst after a movement; half as long while a sharing that has
// just started awaits its first frame of the primary.
#include <gtest/gtest.h>

#include <string>

#include "backends/x11/sources/screencast_firstframe.h"

using screencast::FirstFrameCallsForPixels;

namespace {

struct TCase {
  const char* Name;
  long PointerOnlySinceWait;
  bool AtStart;  // no frame of the primary since the sharing started
  bool Calls;
};

const TCase Cases[] = {
    {"none_yet", 0, false, false},
    {"one_movement_of_a_hidden_pointer", 1, false, false},
    {"mutter_43_burst_after_a_movement_at_its_most", 20, false, false},
    {"one_short", 23, false, false},
    {"mutter_48_starving_streams_two_thirds_of_a_second", 24, false, true},
    {"mutter_48_starving_streams_a_second", 74, false, true},
    {"at_start_none_yet", 0, true, false},
    {"at_start_one_short", 11, true, false},
    {"at_start_a_third_of_a_second_without_the_first_frame", 12, true, true},
    {"at_start_a_second_without_it", 37, true, true},
};

class FirstFrame : public testing::TestWithParam<TCase> {};

TEST_P(FirstFrame, CallsForThePixelSessionOnlyWhenStarving) {
  EXPECT_EQ(FirstFrameCallsForPixels(GetParam().PointerOnlySinceWait, GetParam().AtStart), GetParam().Calls);
}

INSTANTIATE_TEST_SUITE_P(Waits, FirstFrame, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

}  // namespace
