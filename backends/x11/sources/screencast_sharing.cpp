#include "backends/x11/sources/screencast_sharing.h"

#include "backends/x11/sources/screencast_firstframe.h"
#include "backends/x11/sources/screencast_token.h"

namespace screencast {

using TKind = TEvent::TKind;
using TDo = TAction::TKind;

std::ostream& operator<<(std::ostream& Out, const TAction& A) {
  static const char* const Names[] = {"Begin", "End", "KeepFrames", "Activate", "Remap",
                                      "SaveToken", "DeleteToken", "Warn", "Alert", "Adopt", "Drop"};
  static const char* const Sessions[] = {"(pointer", "(pixels", "(added"};
  Out << Names[static_cast<int>(A.Kind)] << Sessions[static_cast<int>(A.Session)];
  if (A.Kind == TDo::KeepFrames || A.Kind == TDo::Activate) Out << (A.Flag ? ", on" : ", off");
  if (A.Stream >= 0) Out << ", stream " << A.Stream;
  if (!A.Text.empty()) Out << ", \"" << A.Text << '"';
  return Out << ')';
}

static TAction Do(TDo Kind, TSession S = TSession::Pointer, std::string Text = "", bool Flag = false) {
  return {Kind, S, std::move(Text), Flag};
}

static const char* const StartAgain = "start Tavelo again to measure";

bool TSharing::Measuring() const {
  return (FPhase == TPhase::Waiting || FPhase == TPhase::Streaming) && !FPointerEnded;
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
  FResumeAgainAt = -1;
}

// The newest usable token wins; an answer without one leaves the kept one.
void TSharing::KeepToken(const std::string& Token, std::vector<TAction>& Out) {
  if (Token.empty() || Token == FToken) return;
  if (!IsUsableToken(Token)) {
    if (!FTokenWarned)
      Out.push_back(Do(TDo::Alert, TSession::Pointer,
                       "the desktop's screen-sharing permission cannot be kept (it is not one line of at most " +
                           std::to_string(MostTokenLength) +
                           " printable characters): the dialog will ask again next time"));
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
    Out.push_back(Do(TDo::Alert, TSession::Pointer,
                     "screen sharing ended (" + FEndReason + ") and could not be resumed: " + StartAgain));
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
  Out.push_back(Do(TDo::Alert, TSession::Pointer,
                   "a shared monitor was removed, and the desktop ended the screen sharing with it: Tavelo shares "
                   "the remaining monitors again (the desktop may ask in its dialog)"));
}

void TSharing::BeginPixels(std::vector<TAction>& Out) {
  if (FToken.empty())
    Out.push_back(Do(TDo::Alert, TSession::Pointer,
                     "the desktop kept no permission from the screen-sharing dialog: share the same monitors once "
                     "more (Tavelo reads their pixels through a second sharing without the pointer)"));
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
  Out.push_back(Do(TDo::Warn, TSession::Pointer,
                   std::string("the second screen sharing, for the pixels, ") +
                       (Started ? "ended" : "did not start") +
                       ": the first one's pixels are read instead, which some desktops (GNOME 48 with several "
                       "monitors) send late or never (" +
                       Why + ")"));
}

// A session or its streams ended: resumed when the display changed around
// it, else decided once no display change can come any more.
void TSharing::Ended(TSession S, long long Now, std::vector<TAction>& Out) {
  if (!Measuring() && FPhase != TPhase::Asking) return;
  if (S == TSession::Pixels && !PixelSession()) return;
  if (DisplayChangedSince(Now)) return Resume("the display changed", Out);
  (S == TSession::Pointer ? FPointerEnded : FPixelsEnded) = true;
  if (FDecideBy < 0) FDecideBy = Now + ChangeWindowNs;
}

// The portal's lines end in what to do after a failed start: where the
// sharing goes on, the cause alone.
static std::string WithoutAdvice(const std::string& Why) {
  for (const char* Advice : {": start Tavelo again", "; start Tavelo again"})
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
    KeepToken(E.Text, Out);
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
  std::string Why = E.Kind == TKind::Failed       ? WithoutAdvice(E.Text)
                    : E.Kind == TKind::NotMonitors ? "what was shared is not whole monitors"
                                                   : "the desktop closed the dialog's session";
  Out.push_back(Do(TDo::Warn, TSession::Pointer,
                   "the monitor added is not measured: " + Why + "; the monitors shared before still are"));
  return Out;
}

std::vector<TAction> TSharing::Handle(const TEvent& E) {
  if (E.Session == TSession::Added) return Adding(E);
  std::vector<TAction> Out;
  bool Pixels = E.Session == TSession::Pixels;
  switch (E.Kind) {
    case TKind::Start:
      if (FPhase != TPhase::Idle) break;
      if (IsUsableToken(E.Text)) FToken = E.Text;
      FPhase = TPhase::Asking;
      FResuming = false;
      Out.push_back(Do(TDo::Begin, TSession::Pointer, FToken));
      break;

    case TKind::Stop:
      EndAll(Out);
      FPhase = TPhase::Idle;
      FResuming = false;
      break;

    case TKind::Answered:
      KeepToken(E.Text, Out);
      if (!Pixels) {
        if (FPhase != TPhase::Asking) break;
        FPhase = TPhase::Waiting;
        FAnsweredAt = E.Now;
        FShared = E.Streams;
        FXMonitors = E.Monitors;
        FDropped = 0;
        if (E.Streams > 1) {
          FPixels = TPixels::Watching;
          FStarvingSince = FStillSince = -1;
        }
      } else if (FPixels == TPixels::Asking) {
        if (!E.Matched) {
          PixelsFallBack("it showed other monitors than the first", Out);
          break;
        }
        FPixels = TPixels::Running;
        FActive = true;
        FWantedUntil = E.Now + PixelsLingerNs;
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
      Out.push_back(Do(TDo::Alert, TSession::Pointer,
                       "the shared screen is not a whole monitor (a workspace, region or virtual screen has no "
                       "place on the desktop to measure): share whole monitors in the dialog that follows"));
      FPhase = TPhase::Asking;
      FResuming = false;
      Out.push_back(Do(TDo::Begin));
      break;

    case TKind::Failed:
      if (Pixels) {
        if (PixelSession()) PixelsFallBack(E.Text, Out);
        break;
      }
      if (FPhase == TPhase::Idle || FPhase == TPhase::Stopped || FPhase == TPhase::Failed) break;
      if (FResuming && FPhase == TPhase::Asking && DisplayChangedSince(E.Now)) {
        FResumeAgainAt = E.Now + ResumeAgainNs;  // mutter may still be reconfiguring the monitors
        break;
      }
      EndAll(Out);
      Out.push_back(Do(TDo::Alert, TSession::Pointer,
                       FResuming ? "screen sharing ended (" + FEndReason + ") and could not be resumed: " + StartAgain
                                 : E.Text));
      FPhase = TPhase::Failed;
      break;

    case TKind::Closed:
    case TKind::StreamsGone:
      Ended(E.Session, E.Now, Out);
      break;

    case TKind::StreamGone:
      // The session goes on without that monitor (KWin, KDE's portal). Of
      // the pixel session only the same monitor's stream goes with it.
      if (Pixels || !Measuring()) break;
      ++FDropped;
      Out.push_back(Do(TDo::Drop));
      Out.back().Stream = E.Streams;
      break;

    case TKind::StreamsFailed:
      if (Pixels) {
        if (PixelSession()) PixelsFallBack("its stream failed: " + E.Text, Out);
        break;
      }
      if (!Measuring()) break;
      if (DisplayChangedSince(E.Now)) {
        Resume("the display changed", Out);
        break;
      }
      EndAll(Out);
      Out.push_back(Do(TDo::Alert, TSession::Pointer, "screen sharing ended (" + E.Text + "): " + StartAgain));
      FPhase = TPhase::Failed;
      break;

    case TKind::Resized:
      if (Measuring()) Resume("a monitor's size changed", Out);
      break;

    case TKind::OutputsChanged: {
      FOutputsChangedAt = E.Now;
      if (E.Monitors > 0) FXNow = E.Monitors;
      // Against the monitors when the person last chose, less those dropped
      // since: a layout passing through fewer on its way is no addition.
      bool Added = FXMonitors >= 0 && E.Monitors > FXMonitors - FDropped && E.Monitors > FShared - FDropped;
      if (FResuming && (FPhase == TPhase::Asking || FPhase == TPhase::Waiting)) SayIfMonitorRemoved(Out);
      if (FDecideBy >= 0) {
        Resume("the display changed", Out);
      } else if (Measuring() && Added && !FAdding) {
        Out.push_back(Do(TDo::Remap));
        Out.push_back(Do(TDo::Alert, TSession::Pointer,
                         "a monitor was added" + (E.Text.empty() ? "" : " (" + E.Text + ")") +
                             ": share it too in the screen-sharing dialog to measure on it (until then Tavelo "
                             "measures on the monitors shared before)"));
        FAdding = true;
        FAskedFor = E.Monitors;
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
      FWantedUntil = E.Now + PixelsLingerNs;
      FStillSince = -1;
      if (FPixels == TPixels::Running && !FActive && Measuring()) {
        FActive = true;
        Out.push_back(Do(TDo::Activate, TSession::Pixels, "", true));
      }
      break;

    case TKind::Tick:
      if (FResumeAgainAt >= 0 && E.Now >= FResumeAgainAt) {
        Resume(FEndReason, Out);
        break;
      }
      // Frames awaited while only pointer-only buffers come: the streams
      // starve each other (mutter 48), and the pixels need a session of
      // their own.
      if (FPixels == TPixels::Watching && Measuring()) {
        if (!E.Waiting) {
          FStarvingSince = -1;
          // Frames there, the pointer still, and pointer-only buffers
          // coming all the same: the next change on the screen would not
          // be sent, and a movement would be measured on the frames before.
          if (FStillSince < 0 || E.Now - FStillSince >= StarvingAfterNs) {
            FStillSince = E.Now;
            FPointerOnlyStill = E.PointerOnly;
          } else if (E.PointerOnly - FPointerOnlyStill >= MostPointerOnlyWhileStill) {
            BeginPixels(Out);
          }
        } else {
          FStillSince = -1;
          if (FStarvingSince < 0) {
            FStarvingSince = E.Now;
            FStarvingCheck = E.Now + StarvingAfterNs;
            FPointerOnlyThen = E.PointerOnly;
          } else if (FirstFrameCallsForPixels(E.PointerOnly - FPointerOnlyThen)) {
            BeginPixels(Out);  // a first frame that will not come: the pixel session's streams bring it
          } else if (E.Now - FStarvingSince >= StarvingAfterNs) {
            // Pointer-only buffers instead of frames, or no frame at all for
            // long: either way the readout would wait on these streams for ever.
            if (E.PointerOnly - FPointerOnlyThen >= MostPointerOnlyWhileWaiting ||
                E.Now - FStarvingSince >= NoFramesAfterNs)
              BeginPixels(Out);
            else
              FStarvingCheck = E.Now + StarvingRecheckNs;  // asked again soon, not every round
          }
        }
      }
      if (FDecideBy >= 0 && E.Now >= FDecideBy) {
        if (FPointerEnded) {
          // Nothing but the person ended it: final.
          EndAll(Out);
          FPhase = TPhase::Stopped;
          Out.push_back(Do(TDo::Alert, TSession::Pointer,
                           "screen sharing was stopped on the desktop: the readout keeps its last value; start "
                           "Tavelo again to measure again"));
          break;
        }
        FDecideBy = -1;
        if (FPixelsEnded) PixelsFallBack("it was stopped", Out);
      }
      if (FPhase == TPhase::Waiting && FResuming && E.Now > FAnsweredAt + FirstFrameWithinNs) {
        EndAll(Out);
        FPhase = TPhase::Failed;
        Out.push_back(Do(TDo::Alert, TSession::Pointer,
                         "screen sharing ended (" + FEndReason + ") and could not be resumed: " + StartAgain));
        break;
      }
      // Paused once the pointer has rested; never while a movement waits
      // for its frames, nor before a session showed its first frame.
      if (FPixels == TPixels::Running && FActive && E.Now > FWantedUntil) {
        if (FPhase == TPhase::Streaming && !E.Waiting) {
          FActive = false;
          Out.push_back(Do(TDo::Activate, TSession::Pixels, "", false));
        } else {
          FWantedUntil = E.Now + PauseRetryNs;  // asked again soon, not every round
        }
      }
      break;
  }
  return Out;
}

}  // namespace screencast
