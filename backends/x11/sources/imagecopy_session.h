// The program's own Wayland connection for the image-copy source, beside
// its X window under XWayland: the compositor's outputs (wl_output with
// xdg-output's logical layout), and for each a capture source, a cursor
// session on the seat's pointer (ext-image-copy-capture-v1: enter, leave,
// positions in the output's buffer pixels), a standing capture session (the
// buffers' size, the output's end), and for each frame a capture session of
// its own whose first frame is copied into one of two shared-memory buffers
// of our own (the newest shown, the other copied into). One object, made and ended whole;
// it only translates: what comes is told through TSessionNews, what is
// asked for is sent as it is.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "backends/x11/sources/imagecopy_layout.h"
#include "backends/x11/sources/screencast_map.h"

namespace imagecopy {

// What the compositor said, as it comes (from inside Dispatch).
struct TSessionNews {
  std::function<void(int Output)> PlaceChanged;   // Place(Output) is new or changed
  std::function<void(int Output)> FramesReady;    // the output's capture session takes frames
  std::function<void(int Output)> OutputGone;
  std::function<void(int Output)> Enter, Leave;
  std::function<void(int Output, int X, int Y)> Position;
  std::function<void(int Output, long long Presented)> FrameReady;
  std::function<void(int Output)> FrameFailed;
};

// Whether the compositor at WAYLAND_DISPLAY offers the cursor sessions;
// when not, Why says what it lacks (empty when there is no compositor, or
// it is not a wlroots-like one that should have them).
bool Offered(std::string& Why);

class TSession {
 public:
  // Connects and asks for every output's sessions; nullptr with Why.
  static std::unique_ptr<TSession> Open(TSessionNews News, std::string& Why);
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  int Fd() const;
  // Sends what was asked for; false once the connection is lost (Why says so).
  bool Flush(std::string& Why);
  // Reads what has come without blocking and tells it; false once the
  // connection is lost.
  bool Dispatch(std::string& Why);
  // A frame of Output as the compositor next shows it (changed or not).
  void Capture(int Output);
  // The output's place as last said; nullptr for an unknown one.
  const TOutputPlace* Place(int Output) const;
  // The newest frame copied from Output (no Data before the first).
  screencast::TFrameView Frame(int Output) const;
  // Lets go at once on the fatal path: the socket closes with the process.
  void Abandon();

  struct TImpl;

 private:
  explicit TSession(std::unique_ptr<TImpl> Impl);
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace imagecopy
