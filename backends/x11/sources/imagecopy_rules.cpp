#include "backends/x11/sources/imagecopy_rules.h"

#include <algorithm>

namespace imagecopy {

// A frame shows the screen after the movement when it was asked for after
// it, or shown after it; or, once a frame asked for since has not come for
// SettledAfterNs, the newest (the compositor copies only on damage).
bool TRules::Fresh(const TFrames& F, long long Now) const {
  if (!F.Have) return false;
  if (F.NewestAsked >= FWaitingSince || F.NewestShown >= FWaitingSince) return true;
  return F.InFlight && Now - std::max(F.AskedAt, FWaitingSince) >= SettledAfterNs;
}

bool TRules::Measurable(long long Now, const std::vector<int>& Reads) const {
  if (FWaitingSince < 0 || FFrames.empty()) return false;
  if (Reads.empty()) {
    for (const auto& [Output, F] : FFrames)
      if (!Fresh(F, Now)) return false;
    return true;
  }
  for (int Output : Reads) {
    auto I = FFrames.find(Output);
    if (I == FFrames.end() || !Fresh(I->second, Now)) return false;
  }
  return true;
}

void TRules::Ask(int Output, TFrames& F, long long Now, std::vector<TAction>& Out) {
  if (F.InFlight) return;  // one frame at a time per session; asked again when it comes
  F.InFlight = true;
  F.AskedAt = Now;
  Out.push_back(TAction::Capture(Output));
}

void TRules::AskAll(long long Now, std::vector<TAction>& Out) {
  for (auto& [Output, F] : FFrames)
    if (!F.InFlight || F.AskedAt < FWaitingSince) Ask(Output, F, Now, Out);
}

std::vector<TAction> TRules::Handle(const TEvent& E) {
  std::vector<TAction> Out;
  using K = TEvent::TKind;
  switch (E.Kind) {
    case K::OutputReady:
      // New constraints (a new size or scale) bring new buffers: no frame yet.
      FFrames[E.Output] = {};
      if (FWaitingSince >= 0) Ask(E.Output, FFrames[E.Output], E.Now, Out);
      break;
    case K::OutputGone:
      FFrames.erase(E.Output);
      FEntered.erase(E.Output);
      if (FCurrent == E.Output) FCurrent = -1;
      if (FEntered.empty() && FLostSince < 0) FLostSince = E.Now;
      break;
    case K::CursorsMade:
      // They say enter where the pointer is.
      FEntered.clear();
      FCurrent = -1;
      if (FLostSince < 0) FLostSince = E.Now;
      break;
    case K::Enter:
      FEntered.insert(E.Output);
      FCurrent = E.Output;
      FLostSince = -1;
      FTold = false;
      break;
    case K::Leave:
      FEntered.erase(E.Output);
      if (FCurrent == E.Output) FCurrent = FEntered.empty() ? -1 : *FEntered.begin();
      if (FEntered.empty() && FLostSince < 0) FLostSince = E.Now;
      break;
    case K::Position:
      if (!FEntered.count(E.Output)) break;  // not (or no longer) on that output
      FCurrent = E.Output;
      Out.push_back(TAction::Follow(E.Output, E.X, E.Y));
      FWaitingSince = E.Now;  // a waiting movement is replaced by the newer one
      AskAll(E.Now, Out);
      // The output showing the program's windows then sends its frame at the
      // next refresh, not only after SettledAfterNs.
      Out.push_back(TAction::Nudge());
      break;
    case K::FrameReady:
    case K::FrameFailed: {
      auto I = FFrames.find(E.Output);
      if (I == FFrames.end()) break;
      TFrames& F = I->second;
      F.InFlight = false;
      if (E.Kind == K::FrameReady) {
        F.Have = true;
        F.NewestAsked = F.AskedAt;
        F.NewestShown = E.Presented;
      }
      if (FWaitingSince >= 0 && !Fresh(F, E.Now)) Ask(E.Output, F, E.Now, Out);
      break;
    }
    case K::MovementTaken:
      FWaitingSince = -1;
      break;
    case K::Tick:
      break;
  }
  if (FLostSince >= 0 && !FTold && E.Now - FLostSince >= LostAfterNs) {
    FTold = true;
    Out.push_back(TAction::Warn(PointerLostText));
  }
  return Out;
}

long long TRules::Deadline(long long Now) const {
  long long D = -1;
  auto Sooner = [&D](long long T) {
    if (T >= 0 && (D < 0 || T < D)) D = T;
  };
  if (FWaitingSince >= 0)
    for (const auto& [Output, F] : FFrames)
      if (F.InFlight && F.Have && std::max(F.AskedAt, FWaitingSince) + SettledAfterNs > Now)
        Sooner(std::max(F.AskedAt, FWaitingSince) + SettledAfterNs);
  if (FLostSince >= 0 && !FTold) Sooner(FLostSince + LostAfterNs);
  return D;
}

}  // namespace imagecopy
