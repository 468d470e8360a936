// The image-copy source's rules: which output has the pointer, when a
// movement may be measured and which frames are asked for, and what
// happens when the cursor sessions' positions stop and come back.
#include "backends/x11/sources/imagecopy_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

using imagecopy::TAction;
using imagecopy::TEvent;
using imagecopy::TRules;

namespace {

const long long Ms = 1'000'000;

int Count(const std::vector<TAction>& Actions, TAction::TKind Kind) {
  return static_cast<int>(std::count_if(Actions.begin(), Actions.end(), [Kind](const TAction& A) { return A.Kind == Kind; }));
}

// Two outputs taking frames, each with a first frame, the pointer on output 1.
struct ImageCopyRulesReady : ::testing::Test {
  TRules R;
  void SetUp() override {
    R.Handle(TEvent::OutputReady(1, 0));
    R.Handle(TEvent::OutputReady(2, 0));
    R.Handle(TEvent::CursorsMade(0));
    R.Handle(TEvent::Enter(1, 1 * Ms));
    R.Handle(TEvent::Position(1, 10, 10, 2 * Ms));
    R.Handle(TEvent::FrameReady(1, 3 * Ms, 3 * Ms));
    R.Handle(TEvent::FrameReady(2, 3 * Ms, 3 * Ms));
    R.Handle(TEvent::MovementTaken(4 * Ms));
  }
};

}  // namespace

TEST(ImageCopyRules, WhichOutputHasThePointer) {
  struct TStep {
    TEvent E;
    int Output;  // the pointer's after it
  };
  const TStep Steps[] = {
      {TEvent::Enter(1, 1), 1},
      {TEvent::Enter(2, 2), 2},  // the cursor image on both near the edge: the newest
      {TEvent::Leave(2, 3), 1},  // back to the one it is still on
      {TEvent::Position(2, 5, 5, 4), 1},  // not entered: no position of its counts
      {TEvent::Enter(2, 5), 2},
      {TEvent::Leave(1, 6), 2},
      {TEvent::OutputGone(2, 7), -1},
  };
  TRules R;
  for (const TStep& S : Steps) {
    R.Handle(S.E);
    EXPECT_EQ(R.PointerOutput(), S.Output) << "after event " << static_cast<int>(S.E.Kind) << " at " << S.E.Now;
  }
}

TEST(ImageCopyRules, APositionIsFollowedAndAsksEveryOutputForAFrame) {
  TRules R;
  R.Handle(TEvent::OutputReady(1, 0));
  R.Handle(TEvent::OutputReady(2, 0));
  R.Handle(TEvent::Enter(1, 0));
  std::vector<TAction> A = R.Handle(TEvent::Position(1, 30, 40, 1 * Ms));
  ASSERT_FALSE(A.empty());
  EXPECT_EQ(A[0], TAction::Follow(1, 30, 40));
  EXPECT_EQ(Count(A, TAction::TKind::Capture), 2);
  EXPECT_EQ(A.size(), 3u);  // nothing else: the compositor sends asked frames on its own
  EXPECT_FALSE(R.Measurable());  // no frame yet
  R.Handle(TEvent::FrameReady(1, -1, 3 * Ms));
  EXPECT_FALSE(R.Measurable());  // output 2's still missing
  R.Handle(TEvent::FrameReady(2, -1, 4 * Ms));
  EXPECT_TRUE(R.Measurable());
}

TEST(ImageCopyRules, NothingIsAskedForAtRest) {
  TRules R;
  R.Handle(TEvent::OutputReady(1, 0));
  R.Handle(TEvent::Enter(1, 0));
  R.Handle(TEvent::Position(1, 1, 1, 1 * Ms));
  R.Handle(TEvent::FrameReady(1, 2 * Ms, 2 * Ms));
  R.Handle(TEvent::MovementTaken(3 * Ms));
  for (long long T = 4; T < 5000; T += 100) {
    std::vector<TAction> A = R.Handle(TEvent::Tick(T * Ms));
    EXPECT_TRUE(A.empty()) << "at " << T << " ms";
  }
  EXPECT_EQ(R.Deadline(), -1);
}

// A movement is measured only on frames that show the screen after it:
// asked for after it, or shown after it. A frame from before it never
// counts, however long the one asked for takes (a loaded compositor may take
// long; nothing is taken as it is after a guessed wait).
TEST_F(ImageCopyRulesReady, WhichFramesShowTheScreenAfterAMovement) {
  struct TCase {
    const char* Name;
    long long AskedAt;    // the frame asked for then (before or after the movement at 10 ms)
    long long Presented;  // shown then (-1: not said)
    bool Measurable;
  };
  const TCase Cases[] = {
      {"asked before, shown before", 9 * Ms, 9 * Ms, false},
      {"asked before, not said when shown", 9 * Ms, -1, false},
      {"asked before, shown after", 9 * Ms, 11 * Ms, true},
      {"asked after, shown after", 10 * Ms, 12 * Ms, true},
      {"asked after, not said when shown", 10 * Ms, -1, true},
  };
  for (const TCase& C : Cases) {
    TRules R;
    R.Handle(TEvent::OutputReady(1, 0));
    R.Handle(TEvent::Enter(1, 0));
    R.Handle(TEvent::Position(1, 1, 1, 1 * Ms));  // a first frame asked for, shown
    R.Handle(TEvent::FrameReady(1, 2 * Ms, 2 * Ms));
    R.Handle(TEvent::MovementTaken(3 * Ms));
    if (C.AskedAt < 10 * Ms) {
      R.Handle(TEvent::Position(1, 2, 2, C.AskedAt));  // asks at 9 ms, its frame still in flight
      R.Handle(TEvent::MovementTaken(C.AskedAt));
      R.Handle(TEvent::Position(1, 3, 3, 10 * Ms));  // the movement: one frame at a time, none asked
    } else {
      R.Handle(TEvent::Position(1, 3, 3, 10 * Ms));  // asks at 10 ms
    }
    EXPECT_FALSE(R.Measurable()) << C.Name << ": the frame from before it";
    R.Handle(TEvent::FrameReady(1, C.Presented, 20 * Ms));
    EXPECT_EQ(R.Measurable(), C.Measurable) << C.Name;
  }
}

TEST_F(ImageCopyRulesReady, AMovementWaitsForItsFramesHoweverLongTheyTake) {
  R.Handle(TEvent::Position(1, 20, 20, 10 * Ms));  // asks both for frames
  for (long long T : {10 * Ms, 60 * Ms, 1000 * Ms, 60000 * Ms}) {
    EXPECT_TRUE(R.Handle(TEvent::Tick(T)).empty()) << "at " << T / Ms << " ms";
    EXPECT_FALSE(R.Measurable()) << "at " << T / Ms << " ms";
  }
  EXPECT_EQ(R.Deadline(), -1);  // nothing to wake for: the frames wake the loop
  R.Handle(TEvent::FrameReady(1, -1, 60001 * Ms));
  R.Handle(TEvent::FrameReady(2, -1, 60002 * Ms));
  EXPECT_TRUE(R.Measurable());
}

TEST_F(ImageCopyRulesReady, AFrameAskedBeforeTheMovementIsAskedForAgainUnlessShownAfterIt) {
  R.Handle(TEvent::Position(1, 20, 20, 10 * Ms));  // frames asked at 10 ms
  std::vector<TAction> A = R.Handle(TEvent::Position(1, 21, 20, 12 * Ms));
  EXPECT_EQ(Count(A, TAction::TKind::Capture), 0);  // one frame at a time per output
  // Output 1's comes shown before the newer movement: asked for again.
  A = R.Handle(TEvent::FrameReady(1, 11 * Ms, 13 * Ms));
  EXPECT_EQ(A, std::vector<TAction>{TAction::Capture(1)});
  // Output 2's was shown after it: it counts.
  A = R.Handle(TEvent::FrameReady(2, 12 * Ms, 13 * Ms));
  EXPECT_TRUE(A.empty());
  R.Handle(TEvent::FrameReady(1, -1, 14 * Ms));
  EXPECT_TRUE(R.Measurable());
}

TEST_F(ImageCopyRulesReady, AnOutputResizedWaitsForAFrameOfItsNewSize) {
  // A scale or mode change: the capture session's new constraints.
  R.Handle(TEvent::OutputReady(2, 10 * Ms));
  R.Handle(TEvent::Position(1, 20, 20, 11 * Ms));
  R.Handle(TEvent::FrameReady(1, -1, 12 * Ms));
  EXPECT_FALSE(R.Measurable());  // the old frame of 2 is gone
  R.Handle(TEvent::FrameReady(2, -1, 13 * Ms));
  EXPECT_TRUE(R.Measurable());
}

TEST_F(ImageCopyRulesReady, OnlyTheOutputsAMeasurementReadsAreWaitedFor) {
  R.Handle(TEvent::Position(1, 20, 20, 10 * Ms));
  R.Handle(TEvent::FrameReady(1, -1, 11 * Ms));
  EXPECT_TRUE(R.Measurable({1}));      // the primary under the pointer
  EXPECT_FALSE(R.Measurable({1, 2}));  // the pointer on the other output
  EXPECT_FALSE(R.Measurable({1, 3}));  // one that takes no frames
  EXPECT_FALSE(R.Measurable());        // all
}

TEST_F(ImageCopyRulesReady, AFailedFrameIsAskedForAgainWhileAMovementWaits) {
  R.Handle(TEvent::Position(1, 20, 20, 10 * Ms));
  EXPECT_EQ(R.Handle(TEvent::FrameFailed(2, 11 * Ms)), std::vector<TAction>{TAction::Capture(2)});
  R.Handle(TEvent::FrameReady(1, -1, 12 * Ms));
  EXPECT_FALSE(R.Measurable());
}

TEST_F(ImageCopyRulesReady, AnOutputRemovedIsNoLongerWaitedFor) {
  R.Handle(TEvent::Position(1, 20, 20, 10 * Ms));
  R.Handle(TEvent::FrameReady(1, -1, 11 * Ms));
  EXPECT_FALSE(R.Measurable());
  R.Handle(TEvent::OutputGone(2, 12 * Ms));
  EXPECT_TRUE(R.Measurable());
  // An output added while a movement waits is asked for a frame at once, and waited for.
  EXPECT_EQ(R.Handle(TEvent::OutputReady(3, 13 * Ms)), std::vector<TAction>{TAction::Capture(3)});
  EXPECT_FALSE(R.Measurable());
}

// Another program's capture that paints the cursor turns the hardware cursor
// off: every cursor session says leave, and the positions stop. The person
// is told once, after LostAfterNs; once a session says enter again, the
// readout follows again, and a later loss is told again.
TEST_F(ImageCopyRulesReady, PositionsThatStopAreToldOnceAndFollowedAgainWhenTheyComeBack) {
  const long long Lost = imagecopy::LostAfterNs;
  const long long Left = 100 * Ms;
  R.Handle(TEvent::Leave(1, Left));
  EXPECT_EQ(R.Deadline(), Left + Lost);
  struct TCase {
    long long At;
    int Warnings;
  };
  const TCase Cases[] = {{Left + Lost - 1, 0}, {Left + Lost, 1}, {Left + Lost + 1, 0}, {Left + 60 * Lost, 0}};
  for (const TCase& C : Cases) {
    std::vector<TAction> A = R.Handle(TEvent::Tick(C.At));
    EXPECT_EQ(Count(A, TAction::TKind::Warn), C.Warnings) << "at " << C.At;
    for (const TAction& W : A) {
      if (W.Kind == TAction::TKind::Warn) {
        EXPECT_EQ(W.Text, imagecopy::PointerLostText);
      }
    }
  }
  EXPECT_TRUE(R.Lost());
  EXPECT_EQ(R.Deadline(), -1);  // told: nothing more to wake for
  // Positions while none has the pointer are not followed.
  EXPECT_EQ(Count(R.Handle(TEvent::Position(1, 7, 8, Left + 61 * Lost)), TAction::TKind::Follow), 0);
  // A session says enter: followed again, nothing more said.
  long long Back = Left + 62 * Lost;
  R.Handle(TEvent::Enter(1, Back));
  EXPECT_FALSE(R.Lost());
  EXPECT_EQ(R.Handle(TEvent::Position(1, 7, 8, Back + 1))[0], TAction::Follow(1, 7, 8));
  EXPECT_EQ(Count(R.Handle(TEvent::Tick(Back + 10 * Lost)), TAction::TKind::Warn), 0);
  // A second loss is told again.
  R.Handle(TEvent::Leave(1, Back + 11 * Lost));
  EXPECT_EQ(Count(R.Handle(TEvent::Tick(Back + 12 * Lost)), TAction::TKind::Warn), 1);
}

TEST(ImageCopyRules, NoSessionWithThePointerAfterStartIsALossToo) {
  TRules R;
  R.Handle(TEvent::OutputReady(1, 0));
  R.Handle(TEvent::CursorsMade(0));
  EXPECT_EQ(Count(R.Handle(TEvent::Tick(imagecopy::LostAfterNs)), TAction::TKind::Warn), 1);
}

TEST_F(ImageCopyRulesReady, MovingBetweenOutputsIsNoLoss) {
  R.Handle(TEvent::Leave(1, 100 * Ms));
  R.Handle(TEvent::Enter(2, 101 * Ms));
  std::vector<TAction> A = R.Handle(TEvent::Tick(100 * Ms + imagecopy::LostAfterNs + Ms));
  EXPECT_TRUE(A.empty());
  EXPECT_FALSE(R.Lost());
}
