#include "measure/span.h"

#include "ui/main/utavelo.h"

static TColor Pixel(int X, int Y) { return ScreenCanvas->Pixels(X, Y); }

int SpanWidth(TPoint P) {
  TColor Start = Pixel(P.X, P.Y);
  // Back to the run's first pixel, never below column 0.
  while (P.X > 0 && Pixel(P.X - 1, P.Y) == Start) --P.X;
  // Forward across the run; the edge is tested before each read.
  int Count = 0;
  while (P.X < Screen->Width() && Pixel(P.X, P.Y) == Start) {
    ++P.X;
    ++Count;
  }
  return Count;
}

int SpanHeight(TPoint P) {
  TColor Start = Pixel(P.X, P.Y);
  while (P.Y > 0 && Pixel(P.X, P.Y - 1) == Start) --P.Y;
  int Count = 0;
  while (P.Y < Screen->Height() && Pixel(P.X, P.Y) == Start) {
    ++P.Y;
    ++Count;
  }
  return Count;
}
