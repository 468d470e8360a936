// Where the monitors of a screen cast sit on the screen, how a screen point
// maps to a pixel of a stream's frame and back, which stream is the
// desktop's primary monitor, and which stream the pointer is on.
//
// The portal gives each stream the logical position and size of its
// monitor; the frames themselves come at the monitor's pixel size, which
// differs from the logical size when the monitor is scaled. Screen
// coordinates, as the program sees them, are the primary monitor's frame
// pixels: its corner is the origin, and each point on it is one pixel of
// its frame, so every physical column can be read at any scale. Points on
// other monitors go through the logical layout. No PipeWire or D-Bus here,
// so that the headless build tests it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winapi/winapi.h"

namespace screencast {

struct TStreamGeometry {
  int X = 0, Y = 0;                     // the monitor's logical position
  int Width = 0, Height = 0;            // and its logical size
  int FrameWidth = 0, FrameHeight = 0;  // the frames' size in pixels; 0 until known
  bool Gone = false;                    // its monitor went, the session kept (TScreenMap::Drop)
};

// A frame pixel of one stream.
struct TFramePoint {
  int Stream = -1;
  int X = 0, Y = 0;
};

// The desktop's primary monitor as XRandR gives it: the output's name and
// its rectangle in X root coordinates, with the root's size.
struct TXPrimary {
  std::string Name;
  int X = 0, Y = 0, Width = 0, Height = 0;
  int RootWidth = 0, RootHeight = 0;
};

// The stream showing the X primary: the one whose mapping_id is the output's
// name (KDE names streams so); else the one whose logical rectangle is the
// output's, scaled by the logical layout's size over the X root's (GNOME
// may give XWayland a layout scaled from the logical one), or unscaled.
// -1 when none is. Streams gone take no part here, nor below.
int FindPrimary(const std::vector<TStreamGeometry>& Streams, const std::vector<std::string>& MappingIds,
                const TXPrimary& Primary);

// One of X's monitors as XRandR gives it: its output's name and its
// rectangle in X root coordinates.
struct TXMonitor {
  std::string Name;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// The streams placed where X shows their monitors now, after a change that
// kept the session (KWin keeps an output's stream when the output moves):
// each stream's monitor is the X monitor named by its mapping_id, else the
// one of its logical size; its position is X's, scaled by that monitor's
// logical size over its X size. False, with nothing changed, unless every
// stream finds a monitor of its own.
bool PlaceOnX(std::vector<TStreamGeometry>& Streams, const std::vector<std::string>& MappingIds,
              const std::vector<TXMonitor>& Monitors);

// A monitor as the desktop's display settings name it (GNOME's display-name,
// from mutter's DisplayConfig) and place it in the desktop's own layout.
struct TDesktopMonitor {
  std::string Name;
  int X = 0, Y = 0;
};

// X's monitor I in words a person knows it by: its name in the display
// settings and its size and place in X's pixels ("Dell 27\", 1920x1080 at
// 0,0"). The desktop's monitors are matched to X's by their order on the
// screen (left to right, then top to bottom: any scaling between the two
// layouts keeps it), and only when both have as many; else X's output name
// serves where it is the desktop's own (KWin gives XWayland its outputs'
// names; XWayland's own XWAYLAND<n> means nothing to a person); else the
// size and place alone.
std::string DescribeMonitor(const std::vector<TXMonitor>& Monitors, std::size_t I,
                            const std::vector<TDesktopMonitor>& Desktop);

// For each stream of one session, the stream of another session showing the
// same monitor: the one with the same mapping_id where both give one, else
// the one with the same logical rectangle; each taken once, -1 where none
// is left.
std::vector<int> MatchMonitors(const std::vector<TStreamGeometry>& From, const std::vector<std::string>& FromIds,
                               const std::vector<TStreamGeometry>& To, const std::vector<std::string>& ToIds);

class TScreenMap {
 public:
  // Primary: the stream of the desktop's primary monitor; -1 for the
  // fallback, the stream at the desktop's logical origin, or else the first.
  void SetStreams(std::vector<TStreamGeometry> Streams, int Primary = -1);
  void SetFrameSize(int Stream, int Width, int Height);
  // A stream whose monitor went while the session goes on: no screen point
  // maps to it any more, and it is never the primary. The others keep
  // their numbers.
  void Drop(int Stream);
  const std::vector<TStreamGeometry>& Streams() const { return FStreams; }
  int Primary() const { return FPrimary; }

  // The screen's size: the primary's frame size (its logical size until
  // the frame size is known); 0 without streams.
  int PrimaryWidth() const;
  int PrimaryHeight() const;

  // The frame pixel showing a screen point; false outside every monitor and
  // for a stream whose frame size is not known yet.
  bool ToFrame(int ScreenX, int ScreenY, TFramePoint& P) const;
  // A pointer position in a stream's frame pixels as a screen point; false
  // unless it lies strictly inside the frame (a pointer on a neighbouring
  // monitor may be reported just past the edge).
  bool ToScreen(int Stream, int FrameX, int FrameY, POINT& P) const;
  // Whether a screen point lies on a stream's monitor.
  bool Contains(int Stream, int ScreenX, int ScreenY) const;
  // A scaled monitor's frame position is rounded from the pointer's logical
  // one, so the last part of its last logical pixel comes as one past the
  // frame's edge: moved onto the edge (true) where the frame is scaled on
  // that axis and the position is exactly one past it.
  bool ClampScaledEdge(int Stream, int& FrameX, int& FrameY) const;

 private:
  // A screen coordinate in logical units times the primary's frame size
  // (exact: no rounding between the two layouts).
  long long LogicalX(int ScreenX) const;
  long long LogicalY(int ScreenY) const;
  int Unit(bool Horizontal) const;  // the primary's frame width or height
  std::vector<TStreamGeometry> FStreams;
  int FPrimary = -1;
};

// The one rule at the edges between shared monitors: each stream reports
// the pointer, and near an edge more than one may. A report counts only
// strictly inside its stream's frame, and while the pointer is on the
// current stream's monitor, reports of other streams do not take it away.
// A scaled frame's rounded last pixel (ClampScaledEdge) counts as its edge,
// but only for the stream that has the pointer already (or when none has).
class TPointerTracker {
 public:
  // A stream's report; true, with the screen point, when it moves the pointer.
  bool Report(const TScreenMap& Map, int Stream, int FrameX, int FrameY, POINT& Screen);
  int Current() const { return FCurrent; }
  void Reset() { FCurrent = -1; }

 private:
  int FCurrent = -1;
};

// The pixel layouts a stream may be negotiated to, as named by the bytes in
// memory (BGRx: blue first), each four bytes; the fourth byte (x or alpha)
// is not read.
enum class TPixelLayout { BGRx, RGBx };

// A view of one frame's pixels, owned elsewhere.
struct TFrameView {
  const std::uint8_t* Data = nullptr;
  int Width = 0, Height = 0, Stride = 0;
  TPixelLayout Layout = TPixelLayout::BGRx;
  long Number = 0;  // which frame its stream has kept, from 1 (the trace names it)
};

// The colour of a frame pixel as the system's COLORREF; CLR_INVALID outside
// the frame or without one.
COLORREF FramePixel(const TFrameView& F, int X, int Y);

}  // namespace screencast
