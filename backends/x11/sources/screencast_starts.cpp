/*
 * Keeps two kinds of deadline, a nudge time for each stream and one slow-start time for the
 * session, with -1 for unset. The events arm or clear them, Deadline gives the earliest one to
 * wait for, and Due uses up what has passed. No clock is read here: times come in as Now, in
 * nanoseconds.
 */
#include "backends/x11/sources/screencast_starts.h"

#include <algorithm>

namespace screencast {

TStreamStarts::TStart& TStreamStarts::At(int Stream) {
  if (Stream >= static_cast<int>(FStreams.size())) FStreams.resize(static_cast<std::size_t>(Stream) + 1);
  return FStreams[static_cast<std::size_t>(Stream)];
}

// Clears an earlier StopNudging too, so that call must be repeated after this one.
void TStreamStarts::Connected(long long Now, int Count) {
  *this = {};
  FStreams.resize(static_cast<std::size_t>(std::max(Count, 0)));
  FSlowStartBy = Now + SlowStartNs;
}

void TStreamStarts::Streaming(int Stream, long long Now) {
  if (Stream < 0) return;
  TStart& S = At(Stream);
  if (S.Streaming) return;
  S.Streaming = true;
  if (!S.HasFrame && FNudging) S.NudgeAt = Now + NudgeEveryNs;
  if (std::all_of(FStreams.begin(), FStreams.end(), [](const TStart& T) { return T.Streaming; })) FSlowStartBy = -1;
}

void TStreamStarts::Frame(int Stream) {
  if (Stream < 0) return;
  TStart& S = At(Stream);
  S.HasFrame = true;
  S.NudgeAt = -1;
}

void TStreamStarts::Restart(long long Now) {
  for (TStart& S : FStreams) {
    S.HasFrame = false;
    S.Nudges = 0;
    S.NudgeAt = FNudging ? Now + NudgeEveryNs : -1;
  }
}

void TStreamStarts::Paused() {
  for (TStart& S : FStreams) {
    S.HasFrame = false;
    S.NudgeAt = -1;
  }
}

void TStreamStarts::StopNudging() {
  FNudging = false;
  for (TStart& S : FStreams) S.NudgeAt = -1;
}

void TStreamStarts::Ended() {
  for (TStart& S : FStreams) S.NudgeAt = -1;
  FSlowStartBy = -1;
}

long long TStreamStarts::Deadline() const {
  long long D = FSlowStartBy;
  for (const TStart& S : FStreams)
    if (S.NudgeAt >= 0 && (D < 0 || S.NudgeAt < D)) D = S.NudgeAt;
  return D;
}

TStreamStarts::TDue TStreamStarts::Due(long long Now) {
  TDue Due;
  for (TStart& S : FStreams) {
    if (S.NudgeAt < 0 || Now < S.NudgeAt) continue;
    Due.Nudge = true;
    // Counted before the comparison: the 40th nudge is still asked for but arms no other, so at
    // 250 ms apart they end about 10 s after the start.
    S.NudgeAt = ++S.Nudges < MostNudges ? Now + NudgeEveryNs : -1;
  }
  if (FSlowStartBy >= 0 && Now >= FSlowStartBy) {
    FSlowStartBy = -1;
    // any_of is false for an empty list, so a session without streams needs its own test.
    Due.SlowStart = FStreams.empty() || std::any_of(FStreams.begin(), FStreams.end(),
                                                    [](const TStart& S) { return !S.Streaming; });
  }
  return Due;
}

}  // namespace screencast
