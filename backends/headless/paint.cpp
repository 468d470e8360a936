// Simulated painting: text is recorded, with fixed-pitch metrics.
#include <cstdlib>

#include "backends/headless/state.h"

int headless::CharWidth(int Height, TFontStyles Style) {
  return (5 * std::abs(Height) + 4) / 8 + (Style.Contains(fsBold) ? 1 : 0);
}

using headless::Window;
using headless::state::Desktop;
using headless::state::Started;

namespace backend {

void InvalidateRect(WindowId W, const TRect& Rect) {
  Started("InvalidateRect");
  Window(W).Dirty = true;
  Window(W).Invalidated.push_back(Rect);
}

void UpdateWindowNow(WindowId W) {
  Started("UpdateWindowNow");
  auto& S = Window(W);
  if (!S.Dirty || !S.Visible || !S.Alive) return;
  S.Dirty = false;
  S.LastPaintTexts.clear();
  ++S.PaintCount;
  WindowId Outer = Desktop().Painting;
  Desktop().Painting = W;
  TWindowEvent Event;
  Event.Kind = TEventKind::Paint;
  const TRect& B = S.Params.ClientBounds;
  Event.PaintRect = {0, 0, B.Width(), B.Height()};
  vcl::DispatchWindowEvent(W, Event);
  Desktop().Painting = Outer;
}

void FillRect(WindowId, const TRect&, TColor) { Started("FillRect"); }

void PaintText(WindowId W, int X, int Y, const TRect&, const std::string& Text, const TFontSpec& Font) {
  Started("PaintText");
  if (Desktop().Painting != W) return;
  Window(W).LastPaintTexts.push_back({X, Y, Text, Font});
}

TSize TextExtent(const TFontSpec& Font, const std::string& Text) {
  Started("TextExtent");
  return {headless::CharWidth(Font.Height, Font.Style) * static_cast<int>(Text.size()),
          std::abs(Font.Height) + 2};
}

TTextMetrics FontMetrics(const TFontSpec& Font) {
  Started("FontMetrics");
  int H = std::abs(Font.Height);
  return {H, 2, H + 2};
}

}  // namespace backend
