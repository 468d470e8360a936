// The PipeWire consumer of the portal's monitor streams. It keeps no timers:
// it tells when a stream streams and when a frame came, and the policy
// decides what time makes of that (screencast_starts).
//
// One pw_loop of our own, never run by a thread of ours: its fd joins the
// program's poll set and Dispatch() serves it without blocking. Of each
// stream only the newest frame's pixels are kept (a copy, replaced by the
// next frame, made at most once a dispatch); every buffer goes back to the
// compositor by the end of the dispatch that took it
// (screencast_buffers.h says what is taken from them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/x11/sources/screencast_map.h"

namespace screencast {

// PipeWire's one-time set-up, at the program's start-up.
void StartPipeWire();

class TStreams {
 public:
  // The session's name in the trace ("pointer", "pixels").
  std::string TraceName;
  // A new pointer position, in a stream's frame pixels.
  std::function<void(int Stream, int X, int Y)> OnPointer;
  // The frame size became known or changed.
  std::function<void(int Stream, int Width, int Height)> OnFrameSize;
  // A stream's frame size changed after its first (the monitor's mode or
  // scale changed, and the portal's geometry is stale).
  std::function<void(int Stream, int Width, int Height)> OnSizeChanged;
  // A stream is streaming (told once a stream).
  std::function<void(int Stream)> OnStreaming;
  // A stream that had no frame (since it connected, ran again or changed
  // its format) has one.
  std::function<void(int Stream)> OnFrame;
  // Called at most once, either: the streams failed (OnEnded: PipeWire
  // lost, a format we cannot read), or their producer went away (OnGone:
  // the last stream's node was removed, or it was disconnected).
  std::function<void(const std::string& Why)> OnEnded;
  std::function<void()> OnGone;
  // One stream's producer went away while others go on (its monitor went,
  // and the compositor keeps the session): it gives nothing more.
  std::function<void(int Stream)> OnStreamGone;

  TStreams();
  ~TStreams();
  // Takes Fd (from OpenPipeWireRemote) and connects one stream per node.
  bool Connect(int Fd, const std::vector<std::uint32_t>& Nodes);
  int Fd() const;
  void Dispatch();
  // Whether frames are kept (else only the pointer is taken from the
  // buffers, for a session whose pixels come from elsewhere); kept by default.
  void KeepFrames(bool Keep);
  // Pauses the streams (the compositor stops recording them, and their
  // frames are dropped: they would go stale) or starts them again (the
  // compositor then paints every monitor anew; what was recorded before is
  // never used as a frame). Active at first.
  void SetActive(bool Active);
  // The newest frame of a stream; an empty view before the first one.
  TFrameView Frame(int Stream) const;
  // For the benchmark: full frames, pointer-only and corrupted buffers
  // received so far, and frames copied.
  void Counts(long& Frames, long& PointerOnly, long& Corrupted, long& Copies) const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace screencast
