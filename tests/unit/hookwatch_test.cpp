// The Windows hook thread's timing rules (backends/win32/hookwatch), which
// use no system call: when it looks at the pointer, what a look means, when
// a silent hook is installed again, when a noted movement is measured.
#include "backends/win32/hookwatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using win32::NoLook;
using win32::TLanding;
using win32::THookWatch;
using win32::TSessionEvent;
using win32::TSessionView;
using win32::TTick;
using win32::TWatchPoint;

// One step of a script: a hook call ('h'; 'k' for a call of no movement, a
// key or a button, whose point is not used) or a look ('l') at a time, the
// point told or seen, whether a window of higher integrity is under the
// pointer, and what the look must find.
struct TStep {
  TTick At;
  char Kind;
  TWatchPoint Point;
  bool Higher = false;
  bool Measure = false;
  bool Reinstall = false;
};

struct TScript {
  std::string Name;
  std::vector<TStep> Steps;
};

void RunScript(const TScript& Script) {
  THookWatch Watch(0, {0, 0});
  for (const TStep& S : Script.Steps) {
    if (S.Kind == 'h') {
      Watch.HookCalled(S.At, S.Point);
      continue;
    }
    if (S.Kind == 'k') {
      Watch.HookCalled(S.At);
      continue;
    }
    bool Asked = false;
    win32::TLookFindings Found = Watch.Look(S.At, &S.Point, [&] {
      Asked = true;
      return S.Higher;
    });
    EXPECT_EQ(Found.Measure, S.Measure) << Script.Name << ", look at " << S.At;
    EXPECT_EQ(Found.Reinstall, S.Reinstall) << Script.Name << ", look at " << S.At;
    // The integrity level is asked of a movement no hook told of alone.
    EXPECT_EQ(Asked, S.Measure) << Script.Name << ", look at " << S.At;
  }
}

// Silent movement: a look every 40 ms from From to To (inclusive), the
// pointer a pixel further each time; Reinstalls lists the looks that must
// install the hook again.
std::vector<TStep> SilentSweep(TTick From, TTick To, bool Higher, std::vector<TTick> Reinstalls) {
  std::vector<TStep> Steps;
  long X = 100;
  for (TTick T = From; T <= To; T += 40) {
    bool Again = false;
    for (TTick R : Reinstalls) Again = Again || R == T;
    Steps.push_back({T, 'l', {X++, 7}, Higher, true, Again});
  }
  return Steps;
}

TEST(HookWatch, WhatALookFinds) {
  std::vector<TScript> Scripts = {
      {"the pointer arrives after the hook call: nothing new",
       {{0, 'h', {10, 10}}, {1, 'l', {0, 0}}, {41, 'l', {10, 10}}, {81, 'l', {10, 10}}}},
      {"the pointer arrived before the look",
       {{0, 'h', {10, 10}}, {40, 'l', {10, 10}}, {80, 'l', {10, 10}}}},
      {"a series of rests, each told by a hook",
       {{0, 'h', {1, 1}}, {1, 'l', {0, 0}}, {41, 'l', {1, 1}}, {2000, 'h', {2, 2}},
        {2001, 'l', {1, 1}}, {2041, 'l', {2, 2}}, {3000, 'l', {2, 2}}}},
      {"a movement no hook told of is measured, once",
       {{40, 'l', {5, 5}, false, true}, {80, 'l', {5, 5}}, {120, 'l', {5, 5}}}},
      {"the hook falls silent mid-sweep",
       {{0, 'h', {10, 10}}, {40, 'l', {10, 10}}, {80, 'l', {12, 10}, false, true}}},
      {"a key press keeps the point a look saw: that movement is not measured again",
       {{0, 'h', {5, 5}}, {40, 'l', {5, 5}}, {80, 'l', {9, 9}, false, true}, {100, 'k', {}},
        {120, 'l', {9, 9}}, {160, 'l', {9, 9}}}},
  };
  for (const TScript& S : Scripts) RunScript(S);

  // No pointer to be had (another desktop, the secure one, has it): nothing.
  THookWatch Watch(0, {0, 0});
  EXPECT_FALSE(Watch.Look(40, nullptr, [] { return false; }).Measure);
}

TEST(HookWatch, WhenTheHookIsInstalledAgain) {
  auto Join = [](std::vector<TStep> A, const std::vector<TStep>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  };
  std::vector<TScript> Scripts = {
      {"after 1.5 s of silent movement, then at most every 10 s",
       SilentSweep(40, 12000, false, {1560, 11560})},
      {"a gap of more than 1.5 s starts the count again",
       Join(SilentSweep(40, 1000, false, {}), SilentSweep(3000, 4600, false, {4520}))},
      {"a hook call starts the count again",
       Join(Join(SilentSweep(40, 1000, false, {}), {{1010, 'h', {1, 1}}, {1020, 'l', {1, 1}}}),
            SilentSweep(1040, 2600, false, {2560}))},
      {"over a window of higher integrity: measured, never installed again",
       SilentSweep(40, 12000, true, {})},
      {"from there to an ordinary window: counted from there",
       Join(SilentSweep(40, 2000, true, {}), SilentSweep(2040, 3600, false, {3560}))},
  };
  for (const TScript& S : Scripts) RunScript(S);
}

TEST(HookWatch, HowOftenItLooks) {
  struct TCase {
    std::string Name;
    TTick LastLook, LastHook, Now;  // LastHook NoLook: none since the start
    TSessionView View;
    TTick Expected;
  };
  TSessionView Seen, Locked{true, false, false}, Away{false, true, false}, Dark{false, false, true};
  std::vector<TCase> Cases = {
      {"just started: looks as while moving", 0, NoLook, 10, Seen, 30},
      {"moving: every 40 ms", 1000, 990, 1010, Seen, 30},
      {"a look overdue: now", 1000, 990, 1100, Seen, 0},
      {"at rest: a second after the last look", 2000, 1000, 2100, Seen, 900},
      {"at rest, overdue: now", 2000, 1000, 3500, Seen, 0},
      {"locked: never", 1000, 990, 1010, Locked, NoLook},
      {"disconnected: never", 1000, 990, 1010, Away, NoLook},
      {"display off: never", 1000, 990, 1010, Dark, NoLook},
      {"ticks wrapping past 2^32", 0xFFFFFFF0u, 0xFFFFFFF0u, 10, Seen, 14},
  };
  for (const TCase& C : Cases) {
    TTick Start = C.LastHook == NoLook ? C.LastLook : C.LastHook;
    THookWatch Watch(Start, {0, 0});
    if (C.LastHook != NoLook) Watch.HookCalled(C.LastHook, {1, 1});
    TWatchPoint Same{1, 1};
    if (C.LastHook != NoLook) Watch.Look(C.LastLook, &Same, [] { return false; });
    Watch.SessionChanged(C.LastLook, C.View);
    EXPECT_EQ(Watch.NextLookIn(C.Now), C.Expected) << C.Name;
  }
}

TEST(HookWatch, BackInViewLooksAtOnceThenRests) {
  THookWatch Watch(0, {0, 0});
  Watch.SessionChanged(100, {true, false, false});
  EXPECT_EQ(Watch.NextLookIn(60000), NoLook);
  Watch.SessionChanged(60000, {});
  EXPECT_EQ(Watch.NextLookIn(60000), 0u);
  TWatchPoint Moved{300, 200};
  EXPECT_TRUE(Watch.Look(60000, &Moved, [] { return false; }).Measure);
  EXPECT_FALSE(Watch.Moving(60000 + THookWatch::RestAfterMs));
  EXPECT_EQ(Watch.NextLookIn(60000 + THookWatch::RestAfterMs), THookWatch::RestLookMs - THookWatch::RestAfterMs);
}

TEST(HookWatch, SessionEvents) {
  struct TCase {
    TSessionView From;
    TSessionEvent Event;
    bool Visible;
  };
  TSessionView Seen, Locked{true, false, false}, LockedAndDark{true, false, true};
  const TCase Cases[] = {
      {Seen, TSessionEvent::Lock, false},
      {Locked, TSessionEvent::Unlock, true},
      {Seen, TSessionEvent::Disconnect, false},
      {TSessionView{false, true, false}, TSessionEvent::Connect, true},
      {Seen, TSessionEvent::DisplayOff, false},
      {TSessionView{false, false, true}, TSessionEvent::DisplayOn, true},
      {TSessionView{false, false, true}, TSessionEvent::DisplayDimmed, true},
      {LockedAndDark, TSessionEvent::DisplayOn, false},  // still locked
      {LockedAndDark, TSessionEvent::Unlock, false},     // still dark
  };
  for (const TCase& C : Cases) {
    TSessionView After = win32::Apply(C.From, C.Event);
    EXPECT_EQ(After.Visible(), C.Visible) << static_cast<int>(C.Event);
    // What reaches the hook thread is the same view.
    TSessionView Sent = TSessionView::FromBits(After.Bits());
    EXPECT_EQ(Sent.Locked, After.Locked);
    EXPECT_EQ(Sent.Disconnected, After.Disconnected);
    EXPECT_EQ(Sent.DisplayOff, After.DisplayOff);
  }
}

TEST(Landing, WhenTheProgramIsWoken) {
  struct TCase {
    std::string Name;
    std::vector<std::pair<TTick, TWatchPoint>> Noted;
    TTick At;
    const TWatchPoint* Pointer;
    bool Landed;
  };
  static const TWatchPoint Old{0, 0}, A{10, 10}, B{11, 10};
  const TCase Cases[] = {
      {"not there yet", {{0, A}}, 0, &Old, false},
      {"there", {{0, A}}, 1, &A, true},
      {"never there: given up at 50 ms", {{0, A}}, 49, &Old, false},
      {"never there: given up", {{0, A}}, 50, &Old, true},
      {"the system cannot say where it is", {{0, A}}, 1, nullptr, true},
      {"nothing noted", {}, 1, &A, false},
      {"a sweep: the newest point counts", {{0, A}, {5, B}}, 6, &A, false},
      {"a sweep: the first note's wait counts", {{0, A}, {30, B}}, 50, &A, true},
  };
  for (const TCase& C : Cases) {
    // The point waited for is the newest a hook told of (the watch's).
    TLanding Landing;
    TWatchPoint Newest = Old;
    for (auto [T, P] : C.Noted) {
      Landing.Noted(T);
      Newest = P;
    }
    EXPECT_EQ(Landing.NextCheckIn(), C.Noted.empty() ? NoLook : TLanding::PollMs) << C.Name;
    EXPECT_EQ(Landing.Landed(C.At, C.Pointer, Newest), C.Landed) << C.Name;
    if (C.Landed) {
      EXPECT_EQ(Landing.NextCheckIn(), NoLook) << C.Name;
    }
  }
}

}  // namespace
