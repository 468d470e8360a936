#include "backends/x11/sources/imagecopy_rules.h"

namespace imagecopy {

// A frame shows the screen after the movement when it was asked for after
// it (the compositor copies it at a later refresh), or shown after it.
bool TRules::Fresh(const TFrames& F) const {
  return F.Have && (F.NewestAsked >= FWaitingSince || F.NewestShown >= FWaitingSince);
}

bool TRules::Measurable(const std::vector<int>& Reads) const {
  if (FWaitingSince < 0 || FFrames.empty()) return false;
  if (Reads.empty()) {
    for (const auto& [Output, F] : FFrames)
      if (!Fresh(F)) return false;
    return true;
  }
  for (int Output : Reads) {
    auto I = FFrames.find(Output);
    if (I == FFrames.end() || !Fresh(I->second)) return false;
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
      if (FWaitingSince >= 0 && !Fresh(F)) Ask(E.Output, F, E.Now, Out);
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

long long TRules::Deadline() const { return FLostSince >= 0 && !FTold ? FLostSince + LostAfterNs : -1; }

}  // namespace imagecopy
