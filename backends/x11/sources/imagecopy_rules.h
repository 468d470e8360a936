// What the image-copy source does and when, decided in one place: which
// output the pointer is on (from the cursor sessions' enter and leave),
// when a movement may be measured (the frames it is measured on), which
// frames to ask for, and what to do when the positions stop. The adapter
// (imagecopy.cpp) reports what happened with the time it happened, and
// carries out the actions; it keeps no clock of its own. No Wayland here,
// so that the headless build tests it.
//
// Outputs are named by the adapter's own numbers; times are CLOCK_MONOTONIC
// nanoseconds, as the compositor's presentation times are.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace imagecopy {

struct TEvent {
  enum class TKind {
    OutputReady,   // an output's capture session can take frames
    OutputGone,    // an output went: its sessions with it
    CursorsMade,   // the cursor sessions were made
    Enter,         // the pointer came onto an output
    Leave,         // and left it
    Position,      // a position on an output, in its buffer's pixels
    FrameReady,    // a frame asked for was copied; Presented: when it was shown (-1: not said)
    FrameFailed,   // or was not
    MovementTaken, // the waiting movement went to the hook
    Tick,          // nothing but time
  };
  TKind Kind = TKind::Tick;
  long long Now = 0;
  int Output = -1;
  int X = 0, Y = 0;
  long long Presented = -1;

  static TEvent OutputReady(int Output, long long Now) { return {TKind::OutputReady, Now, Output}; }
  static TEvent OutputGone(int Output, long long Now) { return {TKind::OutputGone, Now, Output}; }
  static TEvent CursorsMade(long long Now) { return {TKind::CursorsMade, Now}; }
  static TEvent Enter(int Output, long long Now) { return {TKind::Enter, Now, Output}; }
  static TEvent Leave(int Output, long long Now) { return {TKind::Leave, Now, Output}; }
  static TEvent Position(int Output, int X, int Y, long long Now) { return {TKind::Position, Now, Output, X, Y}; }
  static TEvent FrameReady(int Output, long long Presented, long long Now) {
    return {TKind::FrameReady, Now, Output, 0, 0, Presented};
  }
  static TEvent FrameFailed(int Output, long long Now) { return {TKind::FrameFailed, Now, Output}; }
  static TEvent MovementTaken(long long Now) { return {TKind::MovementTaken, Now}; }
  static TEvent Tick(long long Now) { return {TKind::Tick, Now}; }
};

struct TAction {
  enum class TKind {
    Follow,   // the pointer is at X, Y of Output's buffer: a movement
    Capture,  // ask Output for a frame (of the screen as it is when the compositor next shows it)
    Warn,     // tell the person Text
  };
  TKind Kind = TKind::Follow;
  int Output = -1;
  int X = 0, Y = 0;
  std::string Text;

  static TAction Follow(int Output, int X, int Y) { return {TKind::Follow, Output, X, Y, ""}; }
  static TAction Capture(int Output) { return {TKind::Capture, Output, 0, 0, ""}; }
  static TAction Warn(std::string Text) { return {TKind::Warn, -1, 0, 0, std::move(Text)}; }
  bool operator==(const TAction&) const = default;
};

// The rules' times, stated once.
// No cursor session has the pointer for this long: its positions have
// stopped. wlroots reports only a visible hardware cursor, and a capture
// that paints the cursor (zwlr_screencopy's overlay_cursor) turns hardware
// cursors off; they come back when the compositor sets the cursor's image
// again (the pointer onto another window), not for new sessions (measured
// on sway 1.12), so nothing is remade: the sessions say enter again.
inline constexpr long long LostAfterNs = 300'000'000;

// What the person is told when the positions stop.
inline const char* const PointerLostText =
    "another program is recording the screen with the pointer drawn in; the readout follows again when it stops";

class TRules {
 public:
  std::vector<TAction> Handle(const TEvent& E);
  // When the loop must wake (and the rules hear a Tick) even if nothing
  // else happens; -1: never.
  long long Deadline() const;
  // Whether the waiting movement may be measured now: each output it reads
  // (Reads: the primary and the pointer's; empty: all that take frames) has
  // a frame that shows the screen after the movement. The others are asked
  // for frames too, and not waited for. A frame asked for always comes (the
  // adapter asks each as a capture session's first, which the compositor
  // sends at the output's next refresh, changed or not), so none is guessed
  // at: however long one takes, the movement waits for it.
  bool Measurable(const std::vector<int>& Reads = {}) const;
  bool MovementWaiting() const { return FWaitingSince >= 0; }
  // The output the pointer is on; -1 when none has it.
  int PointerOutput() const { return FCurrent; }
  bool Lost() const { return FLostSince >= 0; }

 private:
  struct TFrames {
    bool InFlight = false;
    long long AskedAt = -1;
    bool Have = false;            // a frame has been copied
    long long NewestAsked = -1;   // when the newest copied frame was asked for
    long long NewestShown = -1;   // and when it was shown (-1: not said)
  };
  bool Fresh(const TFrames& F) const;
  void AskAll(long long Now, std::vector<TAction>& Out);
  void Ask(int Output, TFrames& F, long long Now, std::vector<TAction>& Out);

  std::map<int, TFrames> FFrames;  // the outputs that take frames
  std::set<int> FEntered;
  int FCurrent = -1;
  long long FLostSince = -1;  // no cursor session has had the pointer since
  bool FTold = false;         // the person was told of this loss
  long long FWaitingSince = -1;  // a movement waits since
};

}  // namespace imagecopy
