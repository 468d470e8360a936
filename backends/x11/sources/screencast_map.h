// Where the monitors of a screen cast sit on the screen, and how a screen
// point maps to a pixel of a stream's frame and back.
//
// The portal gives each stream the logical position and size of its monitor;
// the frames themselves come at the monitor's pixel size, which differs from
// the logical size when the monitor is scaled. Screen coordinates, as the
// program sees them, have their origin at the primary monitor's top-left
// corner. No PipeWire or D-Bus here, so that the headless build tests it.
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/winapi.h"

namespace screencast {

struct TStreamGeometry {
  int X = 0, Y = 0;                       // the monitor's logical position
  int Width = 0, Height = 0;              // and its logical size
  int FrameWidth = 0, FrameHeight = 0;    // the frames' size in pixels; 0 until known
};

// A frame pixel of one stream.
struct TFramePoint {
  int Stream = -1;
  int X = 0, Y = 0;
};

class TScreenMap {
 public:
  void SetStreams(std::vector<TStreamGeometry> Streams);
  void SetFrameSize(int Stream, int Width, int Height);
  const std::vector<TStreamGeometry>& Streams() const { return FStreams; }

  // The primary monitor: the portal names none, so it is the monitor at the
  // desktop's logical origin, as compositors place the primary one; failing
  // that, the first stream.
  int Primary() const { return FPrimary; }
  int OriginX() const;
  int OriginY() const;
  int PrimaryWidth() const;
  int PrimaryHeight() const;

  // The frame pixel showing a screen point; false outside every monitor and
  // for a stream whose frame size is not known yet.
  bool ToFrame(int ScreenX, int ScreenY, TFramePoint& P) const;
  // A pointer position in a stream's frame pixels as a screen point.
  bool ToScreen(int Stream, int FrameX, int FrameY, POINT& P) const;

 private:
  std::vector<TStreamGeometry> FStreams;
  int FPrimary = -1;
};

// The pixel layouts a stream may be negotiated to, as named by the bytes in
// memory (BGRx: blue first), each four bytes.
enum class TPixelLayout { BGRx, RGBx, xRGB, xBGR };

// A view of one frame's pixels, owned elsewhere.
struct TFrameView {
  const std::uint8_t* Data = nullptr;
  int Width = 0, Height = 0, Stride = 0;
  TPixelLayout Layout = TPixelLayout::BGRx;
};

// The colour of a frame pixel as the system's COLORREF; CLR_INVALID outside
// the frame or without one.
COLORREF FramePixel(const TFrameView& F, int X, int Y);

}  // namespace screencast
