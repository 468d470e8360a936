/*
 * Converts positions in whole numbers between a stream's frame pixels, the desktop's logical
 * layout and screen coordinates, which are frame pixels of the primary stream counted from its
 * top-left corner. The free functions find the primary, place streams by X's monitors, and match
 * and name monitors. TScreenMap holds the streams and converts, and TPointerTracker uses it to
 * settle which stream the pointer is on. Streams must be set before frame sizes and conversions;
 * one that ends is only marked Gone, so the indices of the others do not shift.
 */
#include "backends/x11/sources/screencast_map.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace screencast {

// Rounds towards minus infinity, as positions left of the origin need.
static long long FloorDiv(long long A, long long B) {
  // C++ division cuts towards zero: -7 / 2 gives -3 with a remainder, and as the signs differ the
  // result becomes -4.
  long long Q = A / B;
  return (A % B != 0 && (A < 0) != (B < 0)) ? Q - 1 : Q;
}

// One unit of slack takes up the rounding of the scaled rectangles in FindPrimary.
static bool Near(long long A, long long B) { return std::llabs(A - B) <= 1; }

// Tries the id first, then the rectangle, taken as logical units and after that scaled to the
// layout. With a layout 1920 wide and a root of 3840, a primary 3840 wide is compared as 3840 and
// then as 1920. Gives -1 when nothing fits.
int FindPrimary(const std::vector<TStreamGeometry>& Streams, const std::vector<std::string>& MappingIds,
                const TXPrimary& P) {
  if (!P.Name.empty())
    for (std::size_t I = 0; I < MappingIds.size() && I < Streams.size(); ++I)
      if (MappingIds[I] == P.Name && !Streams[I].Gone) return static_cast<int>(I);
  auto First = std::find_if(Streams.begin(), Streams.end(), [](const TStreamGeometry& S) { return !S.Gone; });
  if (P.Width <= 0 || P.Height <= 0 || First == Streams.end()) return -1;
  // The logical layout's extent, to scale the X root's rectangle by.
  long long Left = First->X, Top = First->Y, Right = Left;
  for (const TStreamGeometry& S : Streams) {
    // A stream that ended must not stretch the layout, or the ratio below would be off.
    if (S.Gone) continue;
    Left = std::min<long long>(Left, S.X);
    Top = std::min<long long>(Top, S.Y);
    Right = std::max<long long>(Right, static_cast<long long>(S.X) + S.Width);
  }
  long long LayoutW = Right - Left;
  struct TRatio {
    long long Num, Den;  // logical = root * Num / Den
  };
  // The ratio of the widths serves both axes. Without a root width the second ratio comes to 1 as
  // well.
  const TRatio Ratios[] = {{1, 1}, {LayoutW, P.RootWidth > 0 ? P.RootWidth : LayoutW}};
  for (const TRatio& R : Ratios) {
    if (R.Den <= 0 || R.Num <= 0) continue;
    for (std::size_t I = 0; I < Streams.size(); ++I) {
      const TStreamGeometry& S = Streams[I];
      if (S.Gone) continue;
      // The root's origin is the layout's top-left corner.
      long long X = Left + P.X * R.Num / R.Den, Y = Top + P.Y * R.Num / R.Den;
      long long W = P.Width * R.Num / R.Den, H = P.Height * R.Num / R.Den;
      if (Near(X, S.X) && Near(Y, S.Y) && Near(W, S.Width) && Near(H, S.Height)) return static_cast<int>(I);
    }
  }
  return -1;
}

// An index past the end counts as having no id, so the list of ids may be shorter than the
// streams.
static std::string IdAt(const std::vector<std::string>& Ids, std::size_t I) {
  return I < Ids.size() ? Ids[I] : std::string();
}

// Pairs each live stream with a monitor of its own, by id or, lacking one, by size, and then
// derives its logical position. A stream without a monitor, or a size that fits two, gives false
// before any position is changed.
bool PlaceOnX(std::vector<TStreamGeometry>& Streams, const std::vector<std::string>& MappingIds,
              const std::vector<TXMonitor>& Monitors) {
  std::vector<int> Of(Streams.size(), -1);
  std::vector<bool> Taken(Monitors.size(), false);
  for (std::size_t S = 0; S < Streams.size(); ++S) {
    if (Streams[S].Gone) continue;
    std::string Id = IdAt(MappingIds, S);
    for (std::size_t M = 0; M < Monitors.size() && Of[S] < 0; ++M) {
      bool Same = !Id.empty() ? Monitors[M].Name == Id
                              : Monitors[M].Width == Streams[S].Width && Monitors[M].Height == Streams[S].Height;
      // Taken keeps two streams from sharing a monitor, so two streams with the same id cannot
      // both be placed on it.
      if (Same && !Taken[M]) Of[S] = static_cast<int>(M), Taken[M] = true;
    }
    if (Of[S] < 0) return false;
  }
  // A size shared by two monitors leaves which is which open.
  for (std::size_t S = 0; S < Streams.size(); ++S)
    if (IdAt(MappingIds, S).empty() && !Streams[S].Gone)
      for (std::size_t M = 0; M < Monitors.size(); ++M)
        if (static_cast<int>(M) != Of[S] && Monitors[M].Width == Streams[S].Width &&
            Monitors[M].Height == Streams[S].Height)
          return false;
  for (std::size_t S = 0; S < Streams.size(); ++S) {
    if (Streams[S].Gone) continue;
    const TXMonitor& M = Monitors[Of[S]];
    if (M.Width <= 0 || M.Height <= 0) return false;
    // Scaled by this monitor's own ratio: a monitor 3840 wide at x 3840 whose stream is 1920 wide
    // lands at logical 1920.
    Streams[S].X = static_cast<int>(FloorDiv(static_cast<long long>(M.X) * Streams[S].Width, M.Width));
    Streams[S].Y = static_cast<int>(FloorDiv(static_cast<long long>(M.Y) * Streams[S].Height, M.Height));
  }
  return true;
}

// Indices in the order of place: left to right, then top to bottom.
template <typename T>
static std::vector<std::size_t> ByPlace(const std::vector<T>& Items) {
  std::vector<std::size_t> Order(Items.size());
  for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  // Stable, so items at the same place keep the order of their list.
  std::stable_sort(Order.begin(), Order.end(), [&Items](std::size_t A, std::size_t B) {
    return std::pair(Items[A].X, Items[A].Y) < std::pair(Items[B].X, Items[B].Y);
  });
  return Order;
}

std::string DescribeMonitor(const std::vector<TXMonitor>& Monitors, std::size_t I,
                            const std::vector<TDesktopMonitor>& Desktop) {
  if (I >= Monitors.size()) return "";
  const TXMonitor& M = Monitors[I];
  std::string Name;
  // X and the desktop may count in different units, so monitors are paired by rank and not by
  // coordinates: X's at 0 and 3840 go with the desktop's at 0 and 1920. Ranks mean nothing when
  // the counts differ.
  if (Desktop.size() == Monitors.size()) {
    std::vector<std::size_t> X = ByPlace(Monitors), D = ByPlace(Desktop);
    for (std::size_t K = 0; K < X.size(); ++K)
      if (X[K] == I) Name = Desktop[D[K]].Name;
  }
  // A name that begins with XWAYLAND is left out, and the text is then just the place, such as
  // 1920x1080 at 0,0.
  if (Name.empty() && M.Name.rfind("XWAYLAND", 0) != 0) Name = M.Name;
  std::string Place = std::to_string(M.Width) + "x" + std::to_string(M.Height) + " at " + std::to_string(M.X) + "," +
                      std::to_string(M.Y);
  return Name.empty() ? Place : Name + ", " + Place;
}

// Gives for each stream of From its index in To, or -1. Ids decide where both sides have one,
// otherwise the whole rectangle must be equal. The first fit wins and is then taken, so no two
// streams share a match.
std::vector<int> MatchMonitors(const std::vector<TStreamGeometry>& From, const std::vector<std::string>& FromIds,
                               const std::vector<TStreamGeometry>& To, const std::vector<std::string>& ToIds) {
  std::vector<int> Match(From.size(), -1);
  std::vector<bool> Taken(To.size(), false);
  auto SameRect = [](const TStreamGeometry& A, const TStreamGeometry& B) {
    return A.X == B.X && A.Y == B.Y && A.Width == B.Width && A.Height == B.Height;
  };
  for (std::size_t F = 0; F < From.size(); ++F) {
    if (From[F].Gone) continue;
    std::string Id = IdAt(FromIds, F);
    for (std::size_t T = 0; T < To.size() && Match[F] < 0; ++T) {
      if (Taken[T]) continue;
      std::string Other = IdAt(ToIds, T);
      bool Same = !Id.empty() && !Other.empty() ? Id == Other : SameRect(From[F], To[T]);
      if (Same) {
        Match[F] = static_cast<int>(T);
        Taken[T] = true;
      }
    }
  }
  return Match;
}

void TScreenMap::SetStreams(std::vector<TStreamGeometry> Streams, int Primary) {
  FStreams = std::move(Streams);
  if (Primary >= 0 && Primary < static_cast<int>(FStreams.size())) {
    FPrimary = Primary;
    return;
  }
  // Without a given primary, the live stream at 0,0 is chosen, else the first live one; -1 remains
  // when none is live, and the conversions then refuse.
  FPrimary = -1;
  for (int I = 0; I < static_cast<int>(FStreams.size()); ++I) {
    if (FStreams[I].Gone) continue;
    if (FPrimary < 0) FPrimary = I;
    if (FStreams[I].X == 0 && FStreams[I].Y == 0) {
      FPrimary = I;
      break;
    }
  }
}

void TScreenMap::Drop(int Stream) {
  if (Stream < 0 || Stream >= static_cast<int>(FStreams.size())) return;
  FStreams[Stream].Gone = true;
  // Screen coordinates count from the primary, so losing it calls for a new choice and shifts what
  // they mean. The list passes through the by-value parameter and back.
  if (Stream == FPrimary) SetStreams(std::move(FStreams));
}

void TScreenMap::SetFrameSize(int Stream, int Width, int Height) {
  if (Stream < 0 || Stream >= static_cast<int>(FStreams.size())) return;
  FStreams[Stream].FrameWidth = Width;
  FStreams[Stream].FrameHeight = Height;
}

// The primary's extent in screen units: its frame size once known, before that its logical size,
// which makes both units equal. FPrimary must not be -1 here, which callers check first.
int TScreenMap::Unit(bool Horizontal) const {
  const TStreamGeometry& P = FStreams[FPrimary];
  int Frame = Horizontal ? P.FrameWidth : P.FrameHeight;
  return Frame > 0 ? Frame : (Horizontal ? P.Width : P.Height);
}

int TScreenMap::PrimaryWidth() const { return FPrimary < 0 ? 0 : Unit(true); }
int TScreenMap::PrimaryHeight() const { return FPrimary < 0 ? 0 : Unit(false); }

// Screen x is frame pixels of the primary: logical x = PX + x * PW / PFW,
// kept multiplied by PFW.
long long TScreenMap::LogicalX(int ScreenX) const {
  // With a primary at logical 1920, 1920 wide and with frames of 3840, screen x 100 gives 100 *
  // 1920 + 1920 * 3840 = 7564800, which is logical 1970 times 3840. Leaving out the division keeps
  // the value exact.
  const TStreamGeometry& P = FStreams[FPrimary];
  return static_cast<long long>(ScreenX) * P.Width + static_cast<long long>(P.X) * Unit(true);
}

long long TScreenMap::LogicalY(int ScreenY) const {
  const TStreamGeometry& P = FStreams[FPrimary];
  return static_cast<long long>(ScreenY) * P.Height + static_cast<long long>(P.Y) * Unit(false);
}

// Far beyond any monitor: kept out so that the products below stay in range.
static bool Reasonable(long long V) { return V > -(1LL << 24) && V < (1LL << 24); }

// Compares values multiplied by the unit, so that no rounding blurs the edges. The right and
// bottom edges are excluded: a point on the border of two adjoining monitors belongs to one of
// them.
bool TScreenMap::Contains(int Stream, int ScreenX, int ScreenY) const {
  if (FPrimary < 0 || Stream < 0 || Stream >= static_cast<int>(FStreams.size())) return false;
  if (!Reasonable(ScreenX) || !Reasonable(ScreenY)) return false;
  const TStreamGeometry& S = FStreams[Stream];
  if (S.Gone) return false;
  long long UX = Unit(true), UY = Unit(false), LX = LogicalX(ScreenX), LY = LogicalY(ScreenY);
  return LX >= S.X * UX && LX < (static_cast<long long>(S.X) + S.Width) * UX && LY >= S.Y * UY &&
         LY < (static_cast<long long>(S.Y) + S.Height) * UY;
}

// The first stream in the list that holds the point wins, which matters where monitors overlap.
bool TScreenMap::ToFrame(int ScreenX, int ScreenY, TFramePoint& P) const {
  for (int I = 0; I < static_cast<int>(FStreams.size()); ++I) {
    if (!Contains(I, ScreenX, ScreenY)) continue;
    const TStreamGeometry& S = FStreams[I];
    // The point is on this monitor but its frame size is not known yet, so the search ends here.
    if (S.FrameWidth <= 0 || S.FrameHeight <= 0) return false;
    long long UX = Unit(true), UY = Unit(false);
    P.Stream = I;
    // Primary at 0, 1920 wide with frames of 3840; this stream at 1920, 2560 wide with frames of
    // 2560. Screen x 4000 is logical 2000, 80 past the stream's left edge, and so frame x 80. A
    // width of 0 cannot get here, as Contains finds no point in it.
    P.X = static_cast<int>(FloorDiv((LogicalX(ScreenX) - S.X * UX) * S.FrameWidth, UX * S.Width));
    P.Y = static_cast<int>(FloorDiv((LogicalY(ScreenY) - S.Y * UY) * S.FrameHeight, UY * S.Height));
    return true;
  }
  return false;
}

// The way back from ToFrame, for a stream known by its index. P is written only on success.
bool TScreenMap::ToScreen(int Stream, int FrameX, int FrameY, POINT& P) const {
  if (FPrimary < 0 || Stream < 0 || Stream >= static_cast<int>(FStreams.size())) return false;
  const TStreamGeometry& S = FStreams[Stream];
  const TStreamGeometry& Pr = FStreams[FPrimary];
  if (S.Gone) return false;
  if (S.FrameWidth <= 0 || S.FrameHeight <= 0 || S.Width <= 0 || S.Height <= 0) return false;
  if (Pr.Width <= 0 || Pr.Height <= 0) return false;
  if (FrameX < 0 || FrameY < 0 || FrameX >= S.FrameWidth || FrameY >= S.FrameHeight) return false;
  // The same example backwards: frame x 80 gives (1920 * 2560 + 80 * 2560) * 3840 / (2560 * 1920)
  // = 4000. Dividing once at the end rounds only once.
  long long UX = Unit(true), UY = Unit(false);
  // screen = (logical - PX) * PFW / PW, logical = S.X + frame * S.W / S.FW.
  P.x = static_cast<LONG>(FloorDiv(((static_cast<long long>(S.X) - Pr.X) * S.FrameWidth +
                                    static_cast<long long>(FrameX) * S.Width) * UX,
                                   static_cast<long long>(S.FrameWidth) * Pr.Width));
  P.y = static_cast<LONG>(FloorDiv(((static_cast<long long>(S.Y) - Pr.Y) * S.FrameHeight +
                                    static_cast<long long>(FrameY) * S.Height) * UY,
                                   static_cast<long long>(S.FrameHeight) * Pr.Height));
  return true;
}

// Mends a position exactly one past the last pixel, and only where the frame has more pixels than
// the logical size: 3840 in a frame of 3840 for 1920 logical becomes 3839, while 3841 stays and is
// refused by ToScreen. It changes the caller's coordinates.
bool TScreenMap::ClampScaledEdge(int Stream, int& FrameX, int& FrameY) const {
  if (Stream < 0 || Stream >= static_cast<int>(FStreams.size())) return false;
  const TStreamGeometry& S = FStreams[Stream];
  bool Moved = false;
  if (FrameX == S.FrameWidth && S.FrameWidth > S.Width) FrameX = S.FrameWidth - 1, Moved = true;
  if (FrameY == S.FrameHeight && S.FrameHeight > S.Height) FrameY = S.FrameHeight - 1, Moved = true;
  return Moved;
}

// Decides whether a stream's report moves the pointer. A refused report leaves FCurrent and Screen
// as they were.
bool TPointerTracker::Report(const TScreenMap& Map, int Stream, int FrameX, int FrameY, POINT& Screen) {
  POINT P;
  if (!Map.ToScreen(Stream, FrameX, FrameY, P)) {
    if (!Map.ClampScaledEdge(Stream, FrameX, FrameY) || !Map.ToScreen(Stream, FrameX, FrameY, P)) return false;
    // A mended edge position may not pull the pointer over from another stream; it counts only
    // from the current one, or when there is none yet.
    if (FCurrent >= 0 && FCurrent != Stream) return false;
  }
  // Another stream takes over only with a point outside the current stream's monitor. Once that
  // stream is Gone, Contains gives false and any other can take over.
  if (FCurrent >= 0 && FCurrent != Stream && Map.Contains(FCurrent, P.x, P.y)) return false;
  FCurrent = Stream;
  Screen = P;
  return true;
}

COLORREF FramePixel(const TFrameView& F, int X, int Y) {
  if (!F.Data || X < 0 || Y < 0 || X >= F.Width || Y >= F.Height) return CLR_INVALID;
  // Stride counts bytes and may exceed Width * 4, so rows are stepped by it and not by the width.
  const std::uint8_t* B = F.Data + static_cast<long>(Y) * F.Stride + static_cast<long>(X) * 4;
  std::uint8_t R, G, Bl;
  if (F.Layout == TPixelLayout::RGBx)
    R = B[0], G = B[1], Bl = B[2];
  else
    Bl = B[0], G = B[1], R = B[2];
  // COLORREF holds red in its lowest byte: RGBx bytes 0x10, 0x20, 0x30 give 0x302010. The fourth
  // byte of the pixel is ignored.
  return static_cast<COLORREF>(R) | static_cast<COLORREF>(G) << 8 | static_cast<COLORREF>(Bl) << 16;
}

}  // namespace screencast
