/*
 * Keeps the outputs' facts by id and rebuilds the whole screen map from them on each change, so
 * the queries only read. The map knows its streams by index, not by output id; FOrder translates
 * between the two, and Rebuild renews both together.
 */
#include "backends/x11/sources/imagecopy_layout.h"

#include <algorithm>

namespace imagecopy {

void TLayout::Set(int Output, const TOutputPlace& Place) {
  FOutputs[Output] = Place;
  Rebuild();
}

void TLayout::Remove(int Output) {
  FOutputs.erase(Output);
  Rebuild();
}

void TLayout::SetXPrimary(const screencast::TXPrimary& Primary) {
  FXPrimary = Primary;
  Rebuild();
}

// Outputs whose logical size is not known yet take no part.
void TLayout::Rebuild() {
  std::vector<screencast::TStreamGeometry> Streams;
  std::vector<std::string> Names;
  FOrder.clear();
  for (const auto& [Output, P] : FOutputs) {
    if (P.Width <= 0 || P.Height <= 0) continue;
    // The three lists must grow in step, after the skip: with outputs 40, 52 and 61, and 40's size
    // unknown, FOrder is {52, 61} and stream 1 is output 61.
    FOrder.push_back(Output);
    Streams.push_back({P.X, P.Y, P.Width, P.Height, P.BufferWidth, P.BufferHeight, false});
    Names.push_back(P.Name);
  }
  int Primary = screencast::FindPrimary(Streams, Names, FXPrimary);
  FMap.SetStreams(Streams, Primary);
}

int TLayout::Primary() const {
  int P = FMap.Primary();
  return P < 0 || P >= static_cast<int>(FOrder.size()) ? -1 : FOrder[static_cast<std::size_t>(P)];
}

int TLayout::Width() const {
  int P = FMap.Primary();
  return P < 0 ? 0 : FMap.Streams()[static_cast<std::size_t>(P)].FrameWidth;
}

int TLayout::Height() const {
  int P = FMap.Primary();
  return P < 0 ? 0 : FMap.Streams()[static_cast<std::size_t>(P)].FrameHeight;
}

bool TLayout::ToScreen(int Output, int BufferX, int BufferY, POINT& P) const {
  // An output Rebuild skipped is not found here, although FOutputs holds it.
  auto I = std::find(FOrder.begin(), FOrder.end(), Output);
  if (I == FOrder.end()) return false;
  return FMap.ToScreen(static_cast<int>(I - FOrder.begin()), BufferX, BufferY, P);
}

bool TLayout::ToBuffer(int ScreenX, int ScreenY, int& Output, int& BufferX, int& BufferY) const {
  screencast::TFramePoint F;
  // On false the caller's Output, BufferX and BufferY are left untouched.
  if (!FMap.ToFrame(ScreenX, ScreenY, F) || F.Stream < 0 || F.Stream >= static_cast<int>(FOrder.size()))
    return false;
  Output = FOrder[static_cast<std::size_t>(F.Stream)];
  BufferX = F.X;
  BufferY = F.Y;
  return true;
}

}  // namespace imagecopy
