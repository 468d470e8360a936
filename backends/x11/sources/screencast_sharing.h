// The screen sharing's whole life, decided in one place: what the program
// does when the portal answers, fails or closes, when streams start, end or
// change size, when the X outputs change, when the pointer moves and when
// time passes. Events in, actions out; no D-Bus, PipeWire, X or clock here:
// the portal, stream and X adapters (screencast.cpp) only translate, and the
// headless build tests every rule as a table. It is the one clock: every
// wait a person can notice is decided here from the times events carry
// (Deadline says when to tick), and the adapters keep no timers.
//
// The rules, as a person meets them:
// - The person decides. A session the desktop ends with no display change
//   around it (X's outputs changing shortly before or after, in either
//   order, or a stream's size changing) was stopped by the person (GNOME
//   Shell's indicator, KDE's tray "End"): it is not resumed, and one alert
//   says so. A stream whose producer went away counts the same. A display
//   change resumes at once from the newest permission.
// - No deadline on the person: while Start is unanswered the dialog may be
//   showing, and nothing tears it down. A resumed session's first frame is
//   awaited from Start's answer on.
// - The permission is kept: the newest usable restore token wins, in memory
//   for the next session and on disk for the next start; an answer without
//   one deletes nothing.
// - Changes that keep the session are followed: the primary and the layout
//   are read again on every change of X's outputs, and a monitor added that
//   is not shared is shared again (the dialog: the desktop's kept choice
//   would restore only the old monitors). Measuring goes on on the monitors
//   shared before until the person has answered: their new choice then
//   takes over, and a refusal leaves the old sharing as it was. A shared
//   monitor removed ends the session on GNOME (mutter closes a session when
//   one of its streams closes): it is resumed, and one alert says why the
//   dialog may come. Where the session outlives one of its streams (KWin
//   ends an output's stream when the output goes, and KDE's portal closes
//   a session only with its last stream), that monitor is dropped and the
//   others measure on, with nothing to ask or say.
// - With several monitors the pixels come from a second session without the
//   pointer only where the first one's streams starve (docs/DESIGN.md,
//   "Several monitors, two sessions", says why): frames are awaited while
//   pointer-only buffers keep coming instead, or for long with none, or
//   pointer-only buffers keep coming while the pointer is still. Its streams run while the
//   pointer moves and a while after. If it fails or ends at any time, the
//   first session's frames serve again.
// - A movement is measured once the frames it needs are there, never on
//   none. A change of X's outputs waits a little for the desktop's names of
//   its monitors. A stream without a first frame is nudged, and streams slow
//   to start are said once (screencast_starts.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "backends/x11/sources/screencast_starts.h"

namespace screencast {

// The first session (the pointer, and the pixels while it is alone), the
// second (the pixels only, the pointer hidden), and the one asked for with
// the dialog after a monitor was added, which replaces both once answered.
enum class TSession { Pointer, Pixels, Added };

// What the adapter sees of the frames a movement is measured on: the
// primary monitor's, and the one under the newest pointer position.
struct TFramesThere {
  bool Primary = false;
  bool UnderPointer = false;
};

// News for the policy, each kind made by its own factory with what it
// carries named; a field means the same for every kind that sets it.
struct TEvent {
  enum class TKind {
    Start,            // the program wants to measure
    Stop,             // the program no longer measures
    Answered,         // Start answered, the streams connected
    TokenRejected,    // the portal would not take the token and asks the person
    NotMonitors,      // something other than whole monitors was shared
    Failed,           // the handshake failed or was refused
    Closed,           // the desktop closed the session
    StreamsGone,      // the streams' producer went away (their nodes ended)
    StreamGone,       // one stream of several ended, the others go on
    StreamsFailed,    // the streams failed (PipeWire lost, a format)
    StreamStarted,    // a stream is streaming (PipeWire's state)
    FrameCame,        // a stream that had no frame (since it started or ran again) has one
    Resized,          // a stream's frame size changed after its first frame
    OutputsChanging,  // X's outputs changed; the desktop's names for them may be asked for
    NamesRead,        // the desktop answered for its monitors' names (or never will)
    OutputsChanged,   // X's outputs (monitors, primary, layout) changed, with the names read
    FirstFrame,       // the frames a movement is measured on are there
    Movement,         // the pointer moved
    Delivered,        // the waiting movement went to the hook
    Tick,             // time passed
  };
  TKind Kind = TKind::Tick;
  TSession Session = TSession::Pointer;
  long long Now = 0;  // a monotonic clock, ns
  // A restore token: the kept one (Start), the new one (Answered).
  std::string Token;
  // What went wrong, in a line for the person (Failed, StreamsFailed).
  std::string Why;
  // The monitors X has that it did not have when the person last chose, in words.
  std::string AddedNames;
  // The session's streams (Answered) and X's monitors (Answered, OutputsChanged).
  int Streams = 0;
  int XMonitors = 0;
  // The pixel session's monitors are the first session's (Answered).
  bool Matched = false;
  // The stream told of (StreamGone, StreamStarted, FrameCame).
  int Stream = -1;
  // The desktop's names are asked for and not yet answered (OutputsChanging).
  bool NamesPending = false;
  // The frames there now, and the first session's pointer-only buffers so far (Tick).
  TFramesThere Frames;
  long PointerOnly = 0;

  static TEvent Start(long long Now, std::string KeptToken);
  static TEvent Stop(long long Now);
  static TEvent Answered(TSession S, long long Now, std::string NewToken, int Streams, int XMonitors,
                         bool Matched = true);
  static TEvent TokenRejected(TSession S, long long Now);
  static TEvent NotMonitors(TSession S, long long Now);
  static TEvent Failed(TSession S, long long Now, std::string Why);
  static TEvent Closed(TSession S, long long Now);
  static TEvent StreamsGone(TSession S, long long Now);
  static TEvent StreamGone(TSession S, long long Now, int Stream);
  static TEvent StreamsFailed(TSession S, long long Now, std::string Why);
  static TEvent StreamStarted(TSession S, long long Now, int Stream);
  static TEvent FrameCame(TSession S, long long Now, int Stream);
  static TEvent Resized(TSession S, long long Now);
  static TEvent OutputsChanging(long long Now, bool NamesPending);
  static TEvent NamesRead(long long Now);
  static TEvent OutputsChanged(long long Now, int XMonitors, std::string AddedNames = "");
  static TEvent FirstFrame(long long Now);
  static TEvent Movement(long long Now);
  static TEvent Delivered(long long Now);
  static TEvent Tick(long long Now, TFramesThere Frames, long PointerOnly = 0);
};

struct TAction {
  enum class TKind {
    Begin,        // begin Session from the token Text (empty: the dialog)
    End,          // end Session: its portal connection and streams
    KeepFrames,   // the first session's streams copy frames (Flag) or give the pointer only
    Activate,     // the pixel session's streams run (Flag) or pause
    Remap,        // read the primary and the layout again
    SaveToken,    // keep Text as the permission for the next start
    DeleteToken,  // the kept permission is no good
    Warn,         // one line for the person (Text)
    Alert,        // what the person must act on (Text)
    Adopt,        // the answered Added session becomes the first session (its
                  // streams connect, and Answered comes for the first session)
    Drop,         // the first session's stream Stream shows a monitor no more
    ReadOutputs,  // read X's outputs and tell OutputsChanged
    Nudge,        // repaint the program's own windows (a stream waits for a first frame)
  };
  TKind Kind;
  TSession Session = TSession::Pointer;
  std::string Text;
  bool Flag = false;
  int Stream = -1;
  bool operator==(const TAction&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const TEvent& E);
std::ostream& operator<<(std::ostream& Out, const TAction& A);

class TSharing {
 public:
  // A display change's events come within this of each other.
  static constexpr long long ChangeWindowNs = 1500000000LL;
  // A resumed session's first frame comes within this of Start's answer.
  static constexpr long long FirstFrameWithinNs = 10000000000LL;
  // The pixel session's streams run this long after the last movement;
  // while frames are awaited then, the pause is asked again after PauseRetryNs.
  static constexpr long long PixelsLingerNs = 2000000000LL;
  static constexpr long long PauseRetryNs = 50000000LL;
  // Resumes in a row without a frame between them before giving up.
  static constexpr int MostResumes = 3;
  // A resume the portal answers with a failure while the display is still
  // changing (X's outputs changed within ChangeWindowNs; seen on GNOME 48:
  // answer 2, 12 ms after the change) is asked again after this, counted
  // as resumes are.
  static constexpr long long ResumeAgainNs = 500000000LL;
  // Several monitors' streams starve when frames are awaited this long
  // while at least this many pointer-only buffers come instead (starving
  // streams send about 30 a second each with nothing moving; a slow first
  // frame on a loaded machine comes with a few, from the pointer's moves).
  static constexpr long long StarvingAfterNs = 1500000000LL;
  static constexpr long MostPointerOnlyWhileWaiting = 10;
  // Frames awaited this long with few buffers or none: mutter 43 can leave
  // a still monitor's stream of a shared session without a first frame,
  // and a second session's streams each start with one.
  static constexpr long long NoFramesAfterNs = 3000000000LL;
  // With frames there and the pointer still, this many pointer-only buffers
  // within StarvingAfterNs are the streams keeping each other busy (mutter
  // 48: about 30 a second each, for as long as the pointer rests): the
  // frames there go stale, since a new one comes seldom or never. A burst
  // after a movement is fewer (mutter 43: 10 to 20 in all, measured).
  static constexpr long MostPointerOnlyWhileStill = 30;
  // A starving check that cannot decide yet is asked again after this.
  static constexpr long long StarvingRecheckNs = 100000000LL;
  // A change of X's outputs waits at most this long for the desktop's names
  // of the monitors it brought (mutter changes its configuration before
  // XWayland shows it).
  static constexpr long long NamesWaitNs = 300000000LL;
  // A measurement never reads a frame older than one that arrived before it
  // started: reads serve the streams again once they were served this long ago.
  static constexpr long long ReadFreshnessNs = 200000LL;
  static constexpr bool ServeAgain(long long Now, long long LastServed) {
    return Now - LastServed > ReadFreshnessNs;
  }

  std::vector<TAction> Handle(const TEvent& E);

  // When a Tick is wanted (the clock of the events); -1 for never.
  long long Deadline() const;
  // Whether movements are taken (a session connected and not ended).
  bool Measuring() const;
  // Whether the waiting movement goes to the hook now: measured on the
  // frames it needs (the primary's, whose width and height the runs cover,
  // and the one under the pointer), never as one flat screen without them.
  bool Deliverable(const TFramesThere& Frames) const;
  // Whether a movement waits for the hook.
  bool MovementWaiting() const { return FMovementWaiting; }
  // Whether the first frame is awaited (a Waiting session).
  bool AwaitingFirstFrame() const { return FPhase == TPhase::Waiting; }
  // Whether the frames come from the pixel session.
  bool SeparatePixels() const { return FPixels == TPixels::Running; }
  // Whether the first session's streams are watched for starving: then
  // every round of the loop is a Tick.
  bool WatchesStreams() const { return FPixels == TPixels::Watching; }
  // The newest usable restore token.
  const std::string& Token() const { return FToken; }

 private:
  enum class TPhase { Idle, Asking, Waiting, Streaming, Stopped, Failed };
  // Off: one session (one monitor, or decided); Watching: several monitors
  // in one session, watched for starving; Asking, Running: the pixel session.
  enum class TPixels { Off, Watching, Asking, Running };
  bool PixelSession() const { return FPixels == TPixels::Asking || FPixels == TPixels::Running; }
  void BeginPixels(std::vector<TAction>& Out);
  void Ended(TSession S, long long Now, std::vector<TAction>& Out);
  void Resume(const std::string& Why, std::vector<TAction>& Out);
  void EndAll(std::vector<TAction>& Out);
  void PixelsFallBack(const std::string& Why, std::vector<TAction>& Out);
  void KeepToken(const std::string& Token, std::vector<TAction>& Out);
  void SayIfMonitorRemoved(std::vector<TAction>& Out);
  bool DisplayChangedSince(long long Now) const;
  bool FramesAwaited(const TFramesThere& Frames) const;
  void Starving(const TEvent& E, std::vector<TAction>& Out);
  void StartsDue(long long Now, std::vector<TAction>& Out);
  std::vector<TAction> Adding(const TEvent& E);
  TStreamStarts* StartsOf(TSession S);

  TPhase FPhase = TPhase::Idle;
  TPixels FPixels = TPixels::Off;
  std::string FToken;
  // The session being made is a resume; why the one before it ended; how
  // many resumes came in a row without a frame.
  bool FResuming = false;
  std::string FEndReason;
  int FResumes = 0;
  long long FAnsweredAt = 0;
  // When a resume that failed during a display change is asked again (-1: none is).
  long long FResumeAgainAt = -1;
  // X's outputs last changed (-1: not yet).
  long long FOutputsChangedAt = -1;
  // Sessions that ended with no display change seen yet, and until when a
  // display change may still come.
  bool FPointerEnded = false, FPixelsEnded = false;
  long long FDecideBy = -1;
  // The pixel session's streams run, and until when they are wanted.
  bool FActive = false;
  long long FWantedUntil = 0;
  bool FTokenWarned = false;
  // Since when frames are awaited with pointer-only buffers coming (-1: they
  // are not), and how many had come then.
  long long FStarvingSince = -1, FStarvingCheck = -1;
  long FPointerOnlyThen = 0;
  // Since when the pointer has been still with frames there (-1: it moved,
  // or frames are awaited), and how many pointer-only buffers had come then.
  long long FStillSince = -1;
  long FPointerOnlyStill = 0;
  // Monitors shared, and X's monitors, when the person last chose (-1: not
  // yet), and how many of those shared were dropped since.
  int FShared = 0, FXMonitors = -1, FDropped = 0;
  // X's monitors at their last change (0: not known), and whether this
  // resume has said that a shared monitor was removed.
  int FXNow = 0;
  bool FRemovedSaid = false;
  // The Added session is asked for, while the first one measures on, with
  // this many X monitors.
  bool FAdding = false;
  int FAskedFor = 0;
  // A change of X's outputs waits for the desktop's names until then (-1: none waits).
  long long FNamesBy = -1;
  // A movement waits for its frames and the hook.
  bool FMovementWaiting = false;
  // How the first and the pixel session's streams start.
  TStreamStarts FPointerStarts, FPixelStarts;
};

}  // namespace screencast
