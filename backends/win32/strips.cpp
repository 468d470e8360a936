/*
 * Answers pixel reads from copies of one row and one column, chosen by the first read of a
 * measurement. Read picks the line, and FromLine plans its pieces once and copies each when a
 * pixel in it is first wanted. A failed copy or an empty monitor list turns the rest of the
 * measurement over to ReadPixel.
 */
#include "backends/win32/strips.h"

#include <algorithm>

namespace win32 {

std::vector<TStrip> PiecesOnMonitors(TStrip::TLine Line, long At, const std::vector<TScreenRect>& Monitors) {
  std::vector<TStrip> Pieces;
  for (const TScreenRect& M : Monitors) {
    bool Crosses = Line == TStrip::Row ? M.Top <= At && At < M.Bottom : M.Left <= At && At < M.Right;
    TStrip Piece{Line, At, Line == TStrip::Row ? M.Left : M.Top, Line == TStrip::Row ? M.Right : M.Bottom};
    if (Crosses && Piece.Length() > 0) Pieces.push_back(Piece);
  }
  // Joining compares each piece with the last one only, so they must be in order.
  std::sort(Pieces.begin(), Pieces.end(), [](const TStrip& A, const TStrip& B) { return A.From < B.From; });
  std::vector<TStrip> Joined;
  for (const TStrip& Piece : Pieces) {
    // Monitors at 0 to 1920 and 1920 to 3840 touch and become one piece. The max keeps the longer
    // end when one monitor lies inside another.
    if (!Joined.empty() && Piece.From <= Joined.back().To)
      Joined.back().To = std::max(Joined.back().To, Piece.To);
    else
      Joined.push_back(Piece);
  }
  return Joined;
}

// The cost is cleared here and not in EndMeasurement, so Cost still holds after the end.
void TStripReader::BeginMeasurement() {
  ++Depth;
  Reset();
  Spent = {};
}

void TStripReader::EndMeasurement() {
  if (Depth > 0) --Depth;
  Reset();
}

void TStripReader::Reset() {
  HavePoint = false;
  MonitorsRead = false;
  MonitorRects.clear();
  RowCopies = {};
  ColumnCopies = {};
  // Each measurement tries copying afresh; FallBackSeen stays set for TakeFirstFallBack.
  FellBack = false;
}

bool TStripReader::TakeFirstFallBack() {
  if (!FallBackSeen || FallBackTold) return false;
  FallBackTold = true;
  return true;
}

TColour TStripReader::Read(TScreenAccess& Screen, long X, long Y) {
  ++Spent.Reads;
  if (Measuring() && !FellBack) {
    if (!HavePoint) {
      HavePoint = true;
      PointX = X;
      PointY = Y;
    }
    if (!MonitorsRead) {
      MonitorRects = Screen.Monitors();
      MonitorsRead = true;
      // No monitor to be seen is the system failing to say (a display
      // change under way): GetPixel knows better than an empty layout.
      if (MonitorRects.empty()) FellBack = FallBackSeen = true;
    }
    TColour Value = InvalidColour;
    // FellBack is tested again because the monitor query just above may have set it.
    if (!FellBack && Y == PointY && FromLine(Screen, RowCopies, TStrip::Row, PointY, X, Value)) return Value;
    if (!FellBack && Y != PointY && X == PointX && FromLine(Screen, ColumnCopies, TStrip::Column, PointX, Y, Value))
      return Value;
    // Off the point's row and column (the program reads none there), or
    // the transfer failed: read as every read was before.
  }
  ++Spent.PixelReads;
  return Screen.ReadPixel(X, Y);
}

bool TStripReader::FromLine(TScreenAccess& Screen, TLineCopies& Copies, TStrip::TLine Line, long At, long Along,
                            TColour& Value) {
  // Planned is separate from the list, since a line that crosses no monitor has no pieces and
  // would be planned on every read.
  if (!Copies.Planned) {
    for (const TStrip& Piece : PiecesOnMonitors(Line, At, MonitorRects)) Copies.Pieces.push_back(TCopy{Piece, false, {}});
    Copies.Planned = true;
  }
  auto Piece = std::find_if(Copies.Pieces.begin(), Copies.Pieces.end(),
                            [&](const TCopy& C) { return C.Strip.From <= Along && Along < C.Strip.To; });
  if (Piece == Copies.Pieces.end()) {
    Value = InvalidColour;  // no monitor shows this pixel
    return true;
  }
  if (!Piece->Done) {
    // Sized before the call, because Transfer writes Length() colours through the bare pointer.
    Piece->Colours.assign(static_cast<std::size_t>(Piece->Strip.Length()), InvalidColour);
    ++Spent.Transfers;
    if (!Screen.Transfer(Piece->Strip, Piece->Colours.data())) {
      ++Spent.FailedTransfers;
      FellBack = FallBackSeen = true;
      return false;
    }
    Piece->Done = true;
  }
  // The index counts from the piece's start: pixel 2000 of a piece from 1920 is entry 80.
  Value = Piece->Colours[static_cast<std::size_t>(Along - Piece->Strip.From)];
  return true;
}

}  // namespace win32
