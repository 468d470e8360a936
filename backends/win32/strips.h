// How the Windows screen canvas answers the pixel reads of one measurement,
// as a pure unit (no system calls, so the headless unit tests cover it).
//
// Under the desktop compositor (always on from Windows 8) each GetPixel on
// the screen DC costs a render pass of the screen, and a measurement makes
// thousands of reads along the row and the column through the pointer. So
// within one measurement the row through its first read is copied from the
// screen in one transfer when a read first needs it, and so is the column;
// reads on them are answered from those copies. Every measurement starts
// with nothing: no read is ever answered from an earlier one. TScreenDC
// (screendc.h) carries out the transfers (BitBlt into a DIB section) and the
// per-pixel reads (GetPixel) the reader asks for; screen.cpp routes the
// program's reads here.
//
// What a read gives is what GetPixel on the screen DC gives: the pixel's
// colour on a monitor, CLR_INVALID where no monitor is (outside the virtual
// screen, in the gaps between monitors of different sizes). A transfer
// covers only what monitors show: Wine fills the whole destination black
// when the source reaches past the screen's edge, the part on screen too.
#pragma once

#include <cstdint>
#include <vector>

namespace win32 {

using TColour = std::uint32_t;  // a COLORREF
constexpr TColour InvalidColour = 0xFFFFFFFF;  // CLR_INVALID

// A rectangle in screen coordinates, Right and Bottom excluded (as RECT).
struct TScreenRect {
  long Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Contains(long X, long Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
  friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

// One transfer: a one-pixel-high piece of a row or a one-pixel-wide piece
// of a column, wholly on monitors.
struct TStrip {
  enum TLine : std::uint8_t { Row, Column };
  TLine Line = Row;
  long At = 0;           // the row's Y, or the column's X
  long From = 0, To = 0;  // along the line, To excluded
  long Length() const { return To - From; }
  TScreenRect Bounds() const {
    return Line == Row ? TScreenRect{From, At, To, At + 1} : TScreenRect{At, From, At + 1, To};
  }
  friend bool operator==(const TStrip&, const TStrip&) = default;
};

// The pieces of a line that monitors show, in order along it: adjacent
// monitors join into one piece, a gap splits them.
std::vector<TStrip> PiecesOnMonitors(TStrip::TLine Line, long At, const std::vector<TScreenRect>& Monitors);

// A pixel of a 32-bit DIB (blue, green, red, unused byte, from low to high)
// as a COLORREF (red, green, blue from low to high, the top byte 0).
constexpr TColour ColourOfDibPixel(std::uint32_t Pixel) {
  return ((Pixel & 0xFFu) << 16) | (Pixel & 0xFF00u) | ((Pixel >> 16) & 0xFFu);
}

// What the reader asks of the system.
class TScreenAccess {
 public:
  virtual ~TScreenAccess() = default;
  // The monitors' rectangles, in screen coordinates (physical pixels).
  virtual std::vector<TScreenRect> Monitors() = 0;
  // Copies the strip from the screen, one COLORREF per pixel along it, into
  // Colours (Length() of them); false if the system refused it.
  virtual bool Transfer(const TStrip& Strip, TColour* Colours) = 0;
  // GetPixel on the screen DC.
  virtual TColour ReadPixel(long X, long Y) = 0;
};

// What one measurement cost.
struct TMeasurementCost {
  int Transfers = 0;       // strips copied from the screen
  int FailedTransfers = 0;  // of those, refused by the system
  int PixelReads = 0;      // reads answered by GetPixel one at a time
  int Reads = 0;           // reads asked of the canvas
};

class TStripReader {
 public:
  // A measurement begins (the program's hook procedure is called) or ends:
  // either way, what was copied before is gone.
  void BeginMeasurement();
  void EndMeasurement();
  bool Measuring() const { return Depth > 0; }

  // The colour at (X, Y). Outside a measurement, and for the rest of a
  // measurement once a transfer failed, it is GetPixel's, read at once.
  TColour Read(TScreenAccess& Screen, long X, long Y);

  const TMeasurementCost& Cost() const { return Spent; }
  // True once per process: a transfer failed for the first time (a secure
  // desktop, a display change under way, no memory), and the measuring fell
  // back to GetPixel; the adapter says so then.
  bool TakeFirstFallBack();

 private:
  struct TCopy {
    TStrip Strip;
    bool Done = false;
    std::vector<TColour> Colours;
  };
  struct TLineCopies {
    bool Planned = false;
    std::vector<TCopy> Pieces;
  };
  void Reset();
  // The value along Line at Along, copying its piece first; false if the
  // transfer failed.
  bool FromLine(TScreenAccess& Screen, TLineCopies& Copies, TStrip::TLine Line, long At, long Along,
                TColour& Value);

  int Depth = 0;
  bool HavePoint = false;   // the measurement's first read...
  long PointX = 0, PointY = 0;  // ...whose row and column are copied
  bool MonitorsRead = false;
  std::vector<TScreenRect> MonitorRects;
  TLineCopies RowCopies, ColumnCopies;
  bool FellBack = false;    // a transfer failed in this measurement
  bool FallBackSeen = false;  // one has failed in this process...
  bool FallBackTold = false;  // ...and the adapter was told
  TMeasurementCost Spent;
};

}  // namespace win32
