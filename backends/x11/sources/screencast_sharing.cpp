#include "backends/x11/sources/screencast_sharing.h"

#include <iterator>

#include "backends/x11/sources/screencast_firstframe.h"
#include "backends/x11/sources/screencast_texts.h"
#include "backends/x11/sources/screencast_token.h"

namespace screencast {

using TKind = TEvent::TKind;
using TDo = TAction::TKind;

static TEvent Of(TKind Kind, TSession S, long long Now) {
  TEvent E;
  E.Kind = Kind;
  E.Session = S;
  E.Now = Now;
  return E;
}

TEvent TEvent::Start(long long Now, std::string KeptToken) {
  TEvent E = Of(TKind::Start, TSession::Pointer, Now);
  E.Token = std::move(KeptToken);
  return E;
}
TEvent TEvent::Stop(long long Now) { return Of(TKind::Stop, TSession::Pointer, Now); }
TEvent TEvent::Answered(TSession S, long long Now, std::string NewToken, int Streams, int XMonitors, bool Matched) {
  TEvent E = Of(TKind::Answered, S, Now);
  E.Token = std::move(NewToken);
  E.Streams = Streams;
  E.XMonitors = XMonitors;
  E.Matched = Matched;
  return E;
}
TEvent TEvent::TokenRejected(TSession S, long long Now) { return Of(TKind::TokenRejected, S, Now); }
TEvent TEvent::NotMonitors(TSession S, long long Now) { return Of(TKind::NotMonitors, S, Now); }
TEvent TEvent::Failed(TSession S, long long Now, std::string Why) {
  TEvent E = Of(TKind::Failed, S, Now);
  E.Why = std::move(Why);
  return E;
}
TEvent TEvent::Closed(TSession S, long long Now) { return Of(TKind::Closed, S, Now); }
TEvent TEvent::StreamsGone(TSession S, long long Now) { return Of(TKind::StreamsGone, S, Now); }
TEvent TEvent::StreamGone(TSession S, long long Now, int Stream) {
  TEvent E = Of(TKind::StreamGone, S, Now);
  E.Stream = Stream;
  return E;
}
TEvent TEvent::StreamsFailed(TSession S, long long Now, std::string Why) {
  TEvent E = Of(TKind::StreamsFailed, S, Now);
  E.Why = std::move(Why);
  return E;
}
TEvent TEvent::StreamStarted(TSession S, long long Now, int Stream) {
  TEvent E = Of(TKind::StreamStarted, S, Now);
  E.Stream = Stream;
  return E;
}
TEvent TEvent::FrameCame(TSession S, long long Now, int Stream) {
  TEvent E = Of(TKind::FrameCame, S, Now);
  E.Stream = Stream;
  return E;
}
TEvent TEvent::Resized(TSession S, long long Now) { return Of(TKind::Resized, S, Now); }
TEvent TEvent::OutputsChanging(long long Now, bool NamesPending) {
  TEvent E = Of(TKind::OutputsChanging, TSession::Pointer, Now);
  E.NamesPending = NamesPending;
  return E;
}
TEvent TEvent::NamesRead(long long Now) { return Of(TKind::NamesRead, TSession::Pointer, Now); }
TEvent TEvent::OutputsChanged(long long Now, int XMonitors, std::string AddedNames) {
  TEvent E = Of(TKind::OutputsChanged, TSession::Pointer, Now);
  E.XMonitors = XMonitors;
  E.AddedNames = std::move(AddedNames);
  return E;
}
TEvent TEvent::FirstFrame(long long Now) { return Of(TKind::FirstFrame, TSession::Pointer, Now); }
TEvent TEvent::Movement(long long Now) { return Of(TKind::Movement, TSession::Pointer, Now); }
TEvent TEvent::Delivered(long long Now) { return Of(TKind::Delivered, TSession::Pointer, Now); }
TEvent TEvent::Tick(long long Now, TFramesThere Frames, long PointerOnly) {
  TEvent E = Of(TKind::Tick, TSession::Pointer, Now);
  E.Frames = Frames;
  E.PointerOnly = PointerOnly;
  return E;
}

static const char* const SessionNames[] = {"pointer", "pixels", "added"};

std::ostream& operator<<(std::ostream& Out, const TEvent& E) {
  static const char* const Names[] = {"Start",         "Stop",          "Answered",       "TokenRejected",
                                      "NotMonitors",   "Failed",        "Closed",         "StreamsGone",
                                      "StreamGone",    "StreamsFailed", "StreamStarted",  "FrameCame",
                                      "Resized",       "OutputsChanging", "NamesRead",    "OutputsChanged",
                                      "FirstFrame",    "Movement",      "Delivered",      "Tick"};
  static_assert(std::size(Names) == static_cast<std::size_t>(TKind::Tick) + 1, "a name for every kind");
  Out << Names[static_cast<int>(E.Kind)] << '(' << SessionNames[static_cast<int>(E.Session)];
  switch (E.Kind) {
    case TKind::Answered:
      Out << ", " << E.Streams << " streams, " << E.XMonitors << " X monitors" << (E.Matched ? ", matched" : "");
      break;
    case TKind::OutputsChanged:
      Out << ", " << E.XMonitors << " X monitors";
      break;
    case TKind::StreamGone:
    case TKind::StreamStarted:
    case TKind::FrameCame:
      Out << ", stream " << E.Stream;
      break;
    case TKind::OutputsChanging:
      if (E.NamesPending) Out << ", names asked for";
      break;
    case TKind::Tick:
      Out << ", frames: primary " << E.Frames.Primary << ", under the pointer " << E.Frames.UnderPointer << ", "
          << E.PointerOnly << " pointer-only buffers so far";
      break;
    default:
      break;
  }
  for (const std::string* T : {&E.Why, &E.AddedNames})
    if (!T->empty()) Out << ", \"" << *T << '"';
  return Out << ')';
}

std::ostream& operator<<(std::ostream& Out, const TAction& A) {
  static const char* const Names[] = {"Begin",       "End",  "KeepFrames", "Activate", "Remap",       "SaveToken",
                                      "DeleteToken", "Warn", "Alert",      "Adopt",    "Drop",        "ReadOutputs",
                                      "Nudge"};
  static_assert(std::size(Names) == static_cast<std::size_t>(TDo::Nudge) + 1, "a name for every kind");
  Out << Names[static_cast<int>(A.Kind)] << '(' << SessionNames[static_cast<int>(A.Session)];
  if (A.Kind == TDo::KeepFrames || A.Kind == TDo::Activate) Out << (A.Flag ? ", on" : ", off");
  if (A.Stream >= 0) Out << ", stream " << A.Stream;
  if (!A.Text.empty()) Out << ", \"" << A.Text << '"';
  return Out << ')';
}

static TAction Do(TDo Kind, TSession S = TSession::Pointer, std::string Text = "", bool Flag = false) {
  return {Kind, S, std::move(Text), Flag};
}

bool TSharing::Measuring() const {
  return (FPhase == TPhase::Waiting || FPhase == TPhase::Streaming) && !FPointerEnded;
}

bool TSharing::Deliverable(const TFramesThere& Frames) const {
  return FMovementWaiting && Measuring() && Frames.Primary && Frames.UnderPointer;
}

// Frames awaited: a waiting movement's, or a session's first.
bool TSharing::FramesAwaited(const TFramesThere& Frames) const {
  return (FMovementWaiting && !(Frames.Primary && Frames.UnderPointer)) ||
         (FPhase == TPhase::Waiting && !Frames.Primary);
}

TStreamStarts* TSharing::StartsOf(TSession S) {
  return S == TSession::Pointer ? &FPointerStarts : S == TSession::Pixels ? &FPixelStarts : nullptr;
}

bool TSharing::DisplayChangedSince(long long Now) const {
  return FOutputsChangedAt >= 0 && Now - FOutputsChangedAt <= ChangeWindowNs;
}

long long TSharing::Deadline() const {
  long long D = -1;
  auto Earliest = [&D](long long T) { D = D < 0 || T < D ? T : D; };
  if (FDecideBy >= 0) Earliest(FDecideBy);
  if (FResumeAgainAt >= 0) Earliest(FResumeAgainAt);
  if (FPhase == TPhase::Waiting && FResuming) Earliest(FAnsweredAt + FirstFrameWithinNs);
  if (FPixels == TPixels::Running && FActive) Earliest(FWantedUntil);
  if (FPixels == TPixels::Watching && FStarvingSince >= 0) Earliest(FStarvingCheck);
  if (FNamesBy >= 0) Earliest(FNamesBy);
  for (const TStreamStarts* S : {&FPointerStarts, &FPixelStarts})
    if (long long T = S->Deadline(); T >= 0) Earliest(T);
  return D;
}

void TSharing::EndAll(std::vector<TAction>& Out) {
  if (FAdding) Out.push_back(Do(TDo::End, TSession::Added));
  FAdding = false;
  if (PixelSession()) Out.push_back(Do(TDo::End, TSession::Pixels));
  if (FPhase != TPhase::Idle && FPhase != TPhase::Stopped && FPhase != TPhase::Failed)
    Out.push_back(Do(TDo::End));
  FPixels = TPixels::Off;
  FActive = false;
  FPointerEnded = FPixelsEnded = false;
  FDecideBy = -1;
  FMovementWaiting = false;
  FPointerStarts.Ended();
  FPixelStarts.Ended();
  FResumeAgainAt = -1;
}

// The newest usable token wins; an answer without one leaves the kept one.
void TSharing::KeepToken(const std::string& Token, std::vector<TAction>& Out) {
  if (Token.empty() || Token == FToken) return;
  if (!IsUsableToken(Token)) {
    if (!FTokenWarned) Out.push_back(Do(TDo::Alert, TSession::Pointer, text::TokenNotKept(MostTokenLength)));
    FTokenWarned = true;
    return;
  }
  FToken = Token;
  Out.push_back(Do(TDo::SaveToken, TSession::Pointer, Token));
}

void TSharing::Resume(const std::string& Why, std::vector<TAction>& Out) {
  EndAll(Out);
  if (FResuming && FPhase != TPhase::Streaming && ++FResumes >= MostResumes) {
    FPhase = TPhase::Failed;
    Out.push_back(Do(TDo::Alert, TSession::Pointer, text::NotResumed(FEndReason)));
    return;
  }
  if (!FResuming) {
    FResumes = 0;
    FRemovedSaid = false;
  }
  SayIfMonitorRemoved(Out);
  FResuming = true;
  FEndReason = Why;
  FPhase = TPhase::Asking;
  Out.push_back(Do(TDo::Begin, TSession::Pointer, FToken));
}

// Fewer monitors than were shared, while a resume is under way: the
// desktop's restore will ask (GNOME's and KDE's fail when a stored monitor
// is missing). X may report the removal in steps, after the session ended,
// so a later change of the outputs can still be the one that shows it.
void TSharing::SayIfMonitorRemoved(std::vector<TAction>& Out) {
  if (FRemovedSaid || FXNow <= 0 || FXNow >= FShared) return;
  FRemovedSaid = true;
  Out.push_back(Do(TDo::Alert, TSession::Pointer, text::MonitorRemoved));
}

void TSharing::BeginPixels(std::vector<TAction>& Out) {
  if (FToken.empty()) Out.push_back(Do(TDo::Alert, TSession::Pointer, text::NoPermissionKept));
  FPixels = TPixels::Asking;
  FStarvingSince = -1;
  Out.push_back(Do(TDo::Begin, TSession::Pixels, FToken));
}

// The first session's frames serve again: right where the desktop does not
// starve them, and the pointer is followed everywhere.
void TSharing::PixelsFallBack(const std::string& Why, std::vector<TAction>& Out) {
  bool Started = FPixels == TPixels::Running;
  Out.push_back(Do(TDo::End, TSession::Pixels));
  if (Started) Out.push_back(Do(TDo::KeepFrames, TSession::Pointer, "", true));
  FPixels = TPixels::Off;
  FActive = false;
  FPixelsEnded = false;
  FPixelStarts.Ended();
  Out.push_back(Do(TDo::Warn, TSession::Pointer, text::PixelsFallBack(Started, Why)));
}

// A session or its streams ended: resumed when the display changed around
// it, else decided once no display change can come any more.
void TSharing::Ended(TSession S, long long Now, std::vector<TAction>& Out) {
  if (!Measuring() && FPhase != TPhase::Asking) return;
  if (S == TSession::Pixels && !PixelSession()) return;
  if (DisplayChangedSince(Now)) return Resume(text::DisplayChanged, Out);
  (S == TSession::Pointer ? FPointerEnded : FPixelsEnded) = true;
  if (FDecideBy < 0) FDecideBy = Now + ChangeWindowNs;
}

// The portal's lines end in what to do after a failed start: where the
// sharing goes on, the cause alone.
static std::string WithoutAdvice(const std::string& Why) {
  for (const char* Advice : text::Advice)
    if (auto At = Why.find(Advice); At != std::string::npos) return Why.substr(0, At);
  return Why;
}

// The session asked for after a monitor was added: answered, it replaces
// the sharing so far; refused or failed, the sharing so far goes on.
std::vector<TAction> TSharing::Adding(const TEvent& E) {
  std::vector<TAction> Out;
  if (!FAdding) return Out;
  if (E.Kind == TKind::TokenRejected) return Out;  // it was begun without one
  if (E.Kind == TKind::Answered) {
    KeepToken(E.Token, Out);
    FAdding = false;
    EndAll(Out);
    FPhase = TPhase::Asking;
    FResuming = false;
    Out.push_back(Do(TDo::Adopt, TSession::Added));
    return Out;
  }
  // Refused: asked again only when yet another monitor comes.
  FAdding = false;
  FXMonitors = FAskedFor;
  Out.push_back(Do(TDo::End, TSession::Added));
  std::string Why = E.Kind == TKind::Failed       ? WithoutAdvice(E.Why)
                    : E.Kind == TKind::NotMonitors ? text::AddedNotMonitors
                                                   : text::AddedClosed;
  Out.push_back(Do(TDo::Warn, TSession::Pointer, text::AddedNotMeasured(Why)));
  return Out;
}

// Frames awaited while only pointer-only buffers come: the streams starve
// each other (mutter 48), and the pixels need a session of their own.
void TSharing::Starving(const TEvent& E, std::vector<TAction>& Out) {
  if (!FramesAwaited(E.Frames)) {
    FStarvingSince = -1;
    // Frames there, the pointer still, and pointer-only buffers coming all
    // the same: the next change on the screen would not be sent, and a
    // movement would be measured on the frames before.
    if (FStillSince < 0 || E.Now - FStillSince >= StarvingAfterNs) {
      FStillSince = E.Now;
      FPointerOnlyStill = E.PointerOnly;
    } else if (E.PointerOnly - FPointerOnlyStill >= MostPointerOnlyWhileStill) {
      BeginPixels(Out);
    }
    return;
  }
  FStillSince = -1;
  if (FStarvingSince < 0) {
    FStarvingSince = E.Now;
    FStarvingCheck = E.Now + StarvingAfterNs;
    FPointerOnlyThen = E.PointerOnly;
  } else if (FirstFrameCallsForPixels(E.PointerOnly - FPointerOnlyThen)) {
    BeginPixels(Out);  // a first frame that will not come: the pixel session's streams bring it
  } else if (E.Now - FStarvingSince >= StarvingAfterNs) {
    // Pointer-only buffers instead of frames, or no frame at all for long:
    // either way the readout would wait on these streams for ever.
    if (E.PointerOnly - FPointerOnlyThen >= MostPointerOnlyWhileWaiting || E.Now - FStarvingSince >= NoFramesAfterNs)
      BeginPixels(Out);
    else
      FStarvingCheck = E.Now + StarvingRecheckNs;  // asked again soon, not every round
  }
}

// The streams' starts: a nudge where one waits for its first frame (one for
// all that are due), and one line where they are slow.
void TSharing::StartsDue(long long Now, std::vector<TAction>& Out) {
  bool Nudge = false, Slow = false;
  for (TStreamStarts* S : {&FPointerStarts, &FPixelStarts}) {
    TStreamStarts::TDue Due = S->Due(Now);
    Nudge = Nudge || Due.Nudge;
    Slow = Slow || Due.SlowStart;
  }
  if (Nudge) Out.push_back(Do(TDo::Nudge));
  if (Slow) Out.push_back(Do(TDo::Warn, TSession::Pointer, text::SlowStart(TStreamStarts::SlowStartSeconds)));
}

std::vector<TAction> TSharing::Handle(const TEvent& E) {
  if (E.Session == TSession::Added) return Adding(E);
  std::vector<TAction> Out;
  bool Pixels = E.Session == TSession::Pixels;
  switch (E.Kind) {
    case TKind::Start:
      if (FPhase != TPhase::Idle) break;
      if (IsUsableToken(E.Token)) FToken = E.Token;
      FPhase = TPhase::Asking;
      FResuming = false;
      Out.push_back(Do(TDo::Begin, TSession::Pointer, FToken));
      break;

    case TKind::Stop:
      EndAll(Out);
      FPhase = TPhase::Idle;
      FResuming = false;
      FNamesBy = -1;
      break;

    case TKind::Answered:
      KeepToken(E.Token, Out);
      if (!Pixels) {
        if (FPhase != TPhase::Asking) break;
        FPhase = TPhase::Waiting;
        FAnsweredAt = E.Now;
        FShared = E.Streams;
        FXMonitors = E.XMonitors;
        FDropped = 0;
        FPointerStarts.Connected(E.Now, E.Streams);
        if (E.Streams > 1) {
          FPixels = TPixels::Watching;
          FStarvingSince = FStillSince = -1;
        }
      } else if (FPixels == TPixels::Asking) {
        if (!E.Matched) {
          PixelsFallBack(text::PixelsOtherMonitors, Out);
          break;
        }
        FPixels = TPixels::Running;
        FActive = true;
        FWantedUntil = E.Now + PixelsLingerNs;
        FPixelStarts.Connected(E.Now, E.Streams);
        FPointerStarts.StopNudging();
        Out.push_back(Do(TDo::KeepFrames, TSession::Pointer, "", false));
      }
      break;

    case TKind::TokenRejected:
      FToken.clear();
      Out.push_back(Do(TDo::DeleteToken));
      break;

    case TKind::NotMonitors:
      // The kept token would restore the same choice.
      FToken.clear();
      EndAll(Out);
      Out.push_back(Do(TDo::DeleteToken));
      Out.push_back(Do(TDo::Alert, TSession::Pointer, text::NotMonitors));
      FPhase = TPhase::Asking;
      FResuming = false;
      Out.push_back(Do(TDo::Begin));
      break;

    case TKind::Failed:
      if (Pixels) {
        if (PixelSession()) PixelsFallBack(E.Why, Out);
        break;
      }
      if (FPhase == TPhase::Idle || FPhase == TPhase::Stopped || FPhase == TPhase::Failed) break;
      if (FResuming && FPhase == TPhase::Asking && DisplayChangedSince(E.Now)) {
        FResumeAgainAt = E.Now + ResumeAgainNs;  // mutter may still be reconfiguring the monitors
        break;
      }
      EndAll(Out);
      Out.push_back(Do(TDo::Alert, TSession::Pointer, FResuming ? text::NotResumed(FEndReason) : E.Why));
      FPhase = TPhase::Failed;
      break;

    case TKind::Closed:
    case TKind::StreamsGone:
      if (E.Kind == TKind::StreamsGone) StartsOf(E.Session)->Ended();
      Ended(E.Session, E.Now, Out);
      break;

    case TKind::StreamGone:
      // The session goes on without that monitor (KWin, KDE's portal). Of
      // the pixel session only the same monitor's stream goes with it.
      if (Pixels || !Measuring()) break;
      ++FDropped;
      Out.push_back(Do(TDo::Drop));
      Out.back().Stream = E.Stream;
      break;

    case TKind::StreamsFailed:
      StartsOf(E.Session)->Ended();
      if (Pixels) {
        if (PixelSession()) PixelsFallBack(text::PixelsStreamFailed(E.Why), Out);
        break;
      }
      if (!Measuring()) break;
      if (DisplayChangedSince(E.Now)) {
        Resume(text::DisplayChanged, Out);
        break;
      }
      EndAll(Out);
      Out.push_back(Do(TDo::Alert, TSession::Pointer, text::Ended(E.Why)));
      FPhase = TPhase::Failed;
      break;

    case TKind::StreamStarted:
      StartsOf(E.Session)->Streaming(E.Stream, E.Now);
      break;

    case TKind::FrameCame:
      StartsOf(E.Session)->Frame(E.Stream);
      break;

    case TKind::Resized:
      if (Measuring()) Resume(text::MonitorResized, Out);
      break;

    case TKind::OutputsChanging:
      // The names that go with the change are awaited a while, from the
      // first change on.
      if (!E.NamesPending) {
        FNamesBy = -1;
        Out.push_back(Do(TDo::ReadOutputs));
      } else if (FNamesBy < 0) {
        FNamesBy = E.Now + NamesWaitNs;
      }
      break;

    case TKind::NamesRead:
      if (FNamesBy < 0) break;
      FNamesBy = -1;
      Out.push_back(Do(TDo::ReadOutputs));
      break;

    case TKind::OutputsChanged: {
      FOutputsChangedAt = E.Now;
      if (E.XMonitors > 0) FXNow = E.XMonitors;
      // Against the monitors when the person last chose, less those dropped
      // since: a layout passing through fewer on its way is no addition.
      bool Added = FXMonitors >= 0 && E.XMonitors > FXMonitors - FDropped && E.XMonitors > FShared - FDropped;
      if (FResuming && (FPhase == TPhase::Asking || FPhase == TPhase::Waiting)) SayIfMonitorRemoved(Out);
      if (FDecideBy >= 0) {
        Resume(text::DisplayChanged, Out);
      } else if (Measuring() && Added && !FAdding) {
        Out.push_back(Do(TDo::Remap));
        Out.push_back(Do(TDo::Alert, TSession::Pointer, text::MonitorAdded(E.AddedNames)));
        FAdding = true;
        FAskedFor = E.XMonitors;
        Out.push_back(Do(TDo::Begin, TSession::Added));
      } else if (Measuring()) {
        Out.push_back(Do(TDo::Remap));
      }
      break;
    }

    case TKind::FirstFrame:
      if (FPhase != TPhase::Waiting) break;
      FPhase = TPhase::Streaming;
      FResuming = false;
      FResumes = 0;
      break;

    case TKind::Movement:
      FMovementWaiting = true;  // a movement still waiting is replaced by the newer one
      FWantedUntil = E.Now + PixelsLingerNs;
      FStillSince = -1;
      if (FPixels == TPixels::Running && !FActive && Measuring()) {
        FActive = true;
        FPixelStarts.Restart(E.Now);
        Out.push_back(Do(TDo::Activate, TSession::Pixels, "", true));
      }
      break;

    case TKind::Delivered:
      FMovementWaiting = false;
      break;

    case TKind::Tick: {
      if (FResumeAgainAt >= 0 && E.Now >= FResumeAgainAt) {
        Resume(FEndReason, Out);
        break;
      }
      if (FPixels == TPixels::Watching && Measuring()) Starving(E, Out);
      if (FNamesBy >= 0 && E.Now >= FNamesBy) {
        FNamesBy = -1;
        Out.push_back(Do(TDo::ReadOutputs));
      }
      StartsDue(E.Now, Out);
      if (FDecideBy >= 0 && E.Now >= FDecideBy) {
        if (FPointerEnded) {
          // Nothing but the person ended it: final.
          EndAll(Out);
          FPhase = TPhase::Stopped;
          Out.push_back(Do(TDo::Alert, TSession::Pointer, text::Stopped));
          break;
        }
        FDecideBy = -1;
        if (FPixelsEnded) PixelsFallBack(text::PixelsStopped, Out);
      }
      if (FPhase == TPhase::Waiting && FResuming && E.Now > FAnsweredAt + FirstFrameWithinNs) {
        EndAll(Out);
        FPhase = TPhase::Failed;
        Out.push_back(Do(TDo::Alert, TSession::Pointer, text::NotResumed(FEndReason)));
        break;
      }
      // Paused once the pointer has rested; never while a movement waits
      // for its frames, nor before a session showed its first frame.
      if (FPixels == TPixels::Running && FActive && E.Now > FWantedUntil) {
        if (FPhase == TPhase::Streaming && !FramesAwaited(E.Frames)) {
          FActive = false;
          FPixelStarts.Paused();
          Out.push_back(Do(TDo::Activate, TSession::Pixels, "", false));
        } else {
          FWantedUntil = E.Now + PauseRetryNs;  // asked again soon, not every round
        }
      }
      break;
    }
  }
  return Out;
}

}  // namespace screencast
