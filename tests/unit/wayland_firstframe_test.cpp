// When a first frame awaited calls for the pixel session: once a third of a
// second of pointer-only buffers (mutter 48's starving streams, mutter 43's
// slow first frames) came without it.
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
    {"one_short", 11, false},
    {"a_third_of_a_second_of_them_without_the_frame", 12, true},
    {"mutter_48_starving_streams_a_second", 37, true},
};

class FirstFrame : public testing::TestWithParam<TCase> {};

TEST_P(FirstFrame, CallsForThePixelSessionOnceAThirdOfASecondOfBuffersBroughtNone) {
  EXPECT_EQ(FirstFrameCallsForPixels(GetParam().PointerOnlySinceWait), GetParam().Calls);
}

INSTANTIATE_TEST_SUITE_P(Waits, FirstFrame, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

}  // namespace
