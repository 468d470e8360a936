// The one rule every back end queues input for the hook with
// (backend::QueueInput): a movement replaces a movement still waiting
// right before it; everything else keeps its place.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "desktop.h"
#include "vcl/backend.h"

namespace {

// Inputs written as words: m1, m2... movements, k.. keys, b.. buttons.
std::string Queued(const std::string& Arrivals) {
  std::deque<std::string> Waiting;
  std::size_t Start = 0;
  while (Start < Arrivals.size()) {
    std::size_t End = Arrivals.find(' ', Start);
    if (End == std::string::npos) End = Arrivals.size();
    backend::QueueInput(Waiting, Arrivals.substr(Start, End - Start),
                        [](const std::string& Input) { return Input[0] == 'm'; });
    Start = End + 1;
  }
  std::string Out;
  for (const std::string& Input : Waiting) Out += (Out.empty() ? "" : " ") + Input;
  return Out;
}

struct TMergeCase {
  const char* Arrivals;
  const char* Waiting;
};

class MergeMovements : public testing::TestWithParam<TMergeCase> {};

TEST_P(MergeMovements, AsTheSystemsInputQueueDoes) {
  EXPECT_EQ(Queued(GetParam().Arrivals), GetParam().Waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, MergeMovements,
    testing::Values(TMergeCase{"m1", "m1"},                    // one movement
                    TMergeCase{"m1 m2", "m2"},                 // the newer replaces the older
                    TMergeCase{"m1 m2 m3 m4", "m4"},           // a backlog is one movement
                    TMergeCase{"k1 k2", "k1 k2"},              // keys are never merged
                    TMergeCase{"b1 b1", "b1 b1"},              // nor buttons, even alike
                    TMergeCase{"m1 k1 m2", "m1 k1 m2"},        // a key keeps both sides' movements
                    TMergeCase{"m1 m2 b1 m3 m4", "m2 b1 m4"},  // merged on each side of a button
                    TMergeCase{"k1 m1 m2", "k1 m2"},           // after a key
                    TMergeCase{"m1 m2 k1", "m2 k1"},           // before a key
                    TMergeCase{"", ""}));

// The same rule on the simulated desktop, end to end: movements queued
// while the program is busy reach the hook as the newest alone; a key
// between them keeps them apart.
std::vector<TPoint> Seen;
LRESULT CALLBACK NoteMovements(int, WPARAM, LPARAM Message) {
  const EVENTMSG* M = reinterpret_cast<const EVENTMSG*>(Message);
  if (M->message == WM_MOUSEMOVE)
    Seen.push_back({static_cast<int>(M->paramL), static_cast<int>(M->paramH)});
  return 0;
}

class QueuedInput : public StartedDesktop {};

TEST_F(QueuedInput, ReachesTheHookMerged) {
  Seen.clear();
  HHOOK Hook = SetWindowsHookExA(WH_JOURNALRECORD, NoteMovements, nullptr, 0);
  ASSERT_NE(Hook, nullptr);
  for (int X : {10, 20, 30}) headless::PostInput(WM_MOUSEMOVE, X, 5);
  headless::PostInput(WM_KEYDOWN, 65);
  for (int X : {40, 50}) headless::PostInput(WM_MOUSEMOVE, X, 6);
  while (backend::ProcessMessage()) {
  }
  EXPECT_EQ(Seen, (std::vector<TPoint>{{30, 5}, {50, 6}}));
  EXPECT_EQ(headless::CursorPos(), (TPoint{50, 6}));
  UnhookWindowsHookEx(Hook);
}

}  // namespace
