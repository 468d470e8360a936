#include "backends/x11/sources/screencast_map.h"

#include <utility>

namespace screencast {

void TScreenMap::SetStreams(std::vector<TStreamGeometry> Streams) {
  FStreams = std::move(Streams);
  FPrimary = FStreams.empty() ? -1 : 0;
  for (int I = 0; I < static_cast<int>(FStreams.size()); ++I)
    if (FStreams[I].X == 0 && FStreams[I].Y == 0) {
      FPrimary = I;
      break;
    }
}

void TScreenMap::SetFrameSize(int Stream, int Width, int Height) {
  if (Stream < 0 || Stream >= static_cast<int>(FStreams.size())) return;
  FStreams[Stream].FrameWidth = Width;
  FStreams[Stream].FrameHeight = Height;
}

int TScreenMap::OriginX() const { return FPrimary < 0 ? 0 : FStreams[FPrimary].X; }
int TScreenMap::OriginY() const { return FPrimary < 0 ? 0 : FStreams[FPrimary].Y; }
int TScreenMap::PrimaryWidth() const { return FPrimary < 0 ? 0 : FStreams[FPrimary].Width; }
int TScreenMap::PrimaryHeight() const { return FPrimary < 0 ? 0 : FStreams[FPrimary].Height; }

// Logical to frame pixels by floor(offset * frame / logical): at scale 2 a
// logical pixel is the top-left one of its 2x2 block, at 1.5 the pixel its
// corner falls in. 64-bit, as offset times frame size can pass 2^31.
static int Scaled(long long Offset, int To, int From) {
  return To == From ? static_cast<int>(Offset) : static_cast<int>(Offset * To / From);
}

bool TScreenMap::ToFrame(int ScreenX, int ScreenY, TFramePoint& P) const {
  long long X = static_cast<long long>(ScreenX) + OriginX();
  long long Y = static_cast<long long>(ScreenY) + OriginY();
  for (int I = 0; I < static_cast<int>(FStreams.size()); ++I) {
    const TStreamGeometry& S = FStreams[I];
    if (X < S.X || Y < S.Y || X >= static_cast<long long>(S.X) + S.Width ||
        Y >= static_cast<long long>(S.Y) + S.Height)
      continue;
    if (S.FrameWidth <= 0 || S.FrameHeight <= 0) return false;
    P.Stream = I;
    P.X = Scaled(X - S.X, S.FrameWidth, S.Width);
    P.Y = Scaled(Y - S.Y, S.FrameHeight, S.Height);
    return true;
  }
  return false;
}

bool TScreenMap::ToScreen(int Stream, int FrameX, int FrameY, POINT& P) const {
  if (Stream < 0 || Stream >= static_cast<int>(FStreams.size())) return false;
  const TStreamGeometry& S = FStreams[Stream];
  if (S.FrameWidth <= 0 || S.FrameHeight <= 0 || S.Width <= 0 || S.Height <= 0) return false;
  // Off this monitor: the pointer is on another one. At the far edge it may
  // be reported one past the last pixel.
  if (FrameX < 0 || FrameY < 0 || FrameX > S.FrameWidth || FrameY > S.FrameHeight) return false;
  FrameX = FrameX < S.FrameWidth ? FrameX : S.FrameWidth - 1;
  FrameY = FrameY < S.FrameHeight ? FrameY : S.FrameHeight - 1;
  P.x = static_cast<LONG>(S.X + Scaled(FrameX, S.Width, S.FrameWidth) - OriginX());
  P.y = static_cast<LONG>(S.Y + Scaled(FrameY, S.Height, S.FrameHeight) - OriginY());
  return true;
}

COLORREF FramePixel(const TFrameView& F, int X, int Y) {
  if (!F.Data || X < 0 || Y < 0 || X >= F.Width || Y >= F.Height) return CLR_INVALID;
  const std::uint8_t* B = F.Data + static_cast<long>(Y) * F.Stride + static_cast<long>(X) * 4;
  std::uint8_t R, G, Bl;
  switch (F.Layout) {
    case TPixelLayout::BGRx:
      Bl = B[0], G = B[1], R = B[2];
      break;
    case TPixelLayout::RGBx:
      R = B[0], G = B[1], Bl = B[2];
      break;
    case TPixelLayout::xRGB:
      R = B[1], G = B[2], Bl = B[3];
      break;
    case TPixelLayout::xBGR:
    default:
      Bl = B[1], G = B[2], R = B[3];
      break;
  }
  return static_cast<COLORREF>(R) | static_cast<COLORREF>(G) << 8 | static_cast<COLORREF>(Bl) << 16;
}

}  // namespace screencast
