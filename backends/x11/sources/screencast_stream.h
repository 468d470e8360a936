// The PipeWire consumer of the portal's monitor streams.
//
// One pw_loop of our own, never run by a thread of ours: its fd joins the
// program's poll set and Dispatch() serves it without blocking. Of each
// stream only the newest frame's pixels are kept (a copy, replaced by the
// next frame); every buffer goes back to the compositor at once, after its
// pointer position is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/x11/sources/screencast_map.h"

namespace screencast {

class TStreams {
 public:
  // A new pointer position, in a stream's frame pixels.
  std::function<void(int Stream, int X, int Y)> OnPointer;
  // The frame size became known or changed.
  std::function<void(int Stream, int Width, int Height)> OnFrameSize;
  // A stream has sent no frame yet, some time after it started.
  std::function<void(int Stream)> OnNoFrameYet;
  // Called at most once: the streams ended or failed.
  std::function<void(const std::string& Why)> OnFailed;

  TStreams();
  ~TStreams();
  // Takes Fd (from OpenPipeWireRemote) and connects one stream per node.
  bool Connect(int Fd, const std::vector<std::uint32_t>& Nodes);
  int Fd() const;
  void Dispatch();
  // The newest frame of a stream; an empty view before the first one.
  TFrameView Frame(int Stream) const;
  // Full frames and pointer-only buffers received so far (for the benchmark).
  long Frames() const;
  long PointerOnly() const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace screencast
