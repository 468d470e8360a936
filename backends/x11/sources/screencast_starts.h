// How one session's streams start, on the policy's clock (TSharing owns one
// per session with streams): the nudges that get a stream its first frame,
// and the one line when the streams are slow to start. No PipeWire here:
// the adapter tells when a stream is streaming and when a frame came, and
// carries out the nudges asked for; the headless build tests the rule.
//
// mutter paints a first frame when a stream starts, but drops it when our
// buffers are not in place yet, and then sends none until that monitor's
// picture changes: a still screen would never be seen. So while a stream
// has no frame, the program repaints its own windows now and then (which
// makes the compositor paint, and send, a frame of its monitor).
#pragma once

#include <vector>

namespace screencast {

class TStreamStarts {
 public:
  // A stream without a frame is nudged this often, at most this many times
  // from its start (or from its running again).
  static constexpr long long NudgeEveryNs = 250000000LL;
  static constexpr int MostNudges = 40;
  // Streams not all streaming this long after they connected are said once:
  // the program waits on, but the person should know why nothing is measured.
  static constexpr int SlowStartSeconds = 5;
  static constexpr long long SlowStartNs = SlowStartSeconds * 1000000000LL;

  // The session's streams connected (Count of them), at Now.
  void Connected(long long Now, int Count);
  // A stream is streaming: nudged from now on while it has no frame.
  void Streaming(int Stream, long long Now);
  // A stream has a frame: no more nudges for it.
  void Frame(int Stream);
  // The streams run again after a pause, their frames dropped: each is
  // nudged anew from Now until its first frame.
  void Restart(long long Now);
  // The streams are paused, their frames dropped: no nudges until they run again.
  void Paused();
  // No more nudges (the session's frames are not kept); the slow start still counts.
  void StopNudging();
  // The streams failed or went: nothing more to wait for.
  void Ended();

  // The earliest time something is due; -1 for none.
  long long Deadline() const;
  // What is due at Now: whether to nudge (once for every stream due), and
  // whether to say the streams are slow to start.
  struct TDue {
    bool Nudge = false;
    bool SlowStart = false;
  };
  TDue Due(long long Now);

 private:
  struct TStart {
    bool Streaming = false, HasFrame = false;
    int Nudges = 0;
    long long NudgeAt = -1;
  };
  TStart& At(int Stream);
  std::vector<TStart> FStreams;
  long long FSlowStartBy = -1;
  bool FNudging = true;
};

}  // namespace screencast
