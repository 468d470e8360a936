// Painting: damage, the back buffer every paint draws into, and the drawing
// calls of a window's Paint event (rectangles and text).
#include <X11/Xft/Xft.h>

#include <algorithm>

#include "backends/x11/x11.h"

using backend::TFontSpec;

namespace x11 {

// A GC and an Xft draw on the root, made once; every paint turns the draw
// to its window's back buffer.
void StartPainter() {
  X11.Painter.Gc = XCreateGC(X11.Dpy, X11.Root, 0, nullptr);
  X11.Painter.Draw = XftDrawCreate(X11.Dpy, X11.Root, X11.Vis, X11.Cmap);
  if (!X11.Painter.Gc || !X11.Painter.Draw)
    vcl::Fatal("cannot make the drawing context for our windows");
}

void StopPainter() {
  TPainter& P = X11.Painter;
  if (P.Draw) XftDrawDestroy(P.Draw);
  if (P.Gc) XFreeGC(X11.Dpy, P.Gc);
  P = {};
}

static bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Rectangles that do not meet come out inverted, not as zeros: columns 0..10 and 20..30 give Left
// 20, Right 10. Callers test the result with Empty before using its width or height.
static TRect Intersect(const TRect& A, const TRect& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
}

static TRect Offset(const TRect& R, int DX, int DY) {
  return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

// Rect is in window coordinates, menu bar included. Damage is kept as one bounding box:
// {0,0,10,10} followed by {90,90,100,100} leaves {0,0,100,100}, so everything between is repainted
// too.
void AddDamage(TWin& W, const TRect& Rect) {
  TRect R = Intersect(Rect, {0, 0, W.Width, W.Height});
  if (Empty(R)) return;
  if (!W.Dirty) {
    W.DirtyRect = R;
    W.Dirty = true;
    return;
  }
  TRect& D = W.DirtyRect;
  D = {std::min(D.Left, R.Left), std::min(D.Top, R.Top), std::max(D.Right, R.Right),
       std::max(D.Bottom, R.Bottom)};
}

// An unmapped window is passed over but keeps its damage; 0 means there is nothing to paint.
Window DirtyWin() {
  for (auto& [Id, W] : X11.Wins)
    if (W->Dirty && W->Mapped && !W->Gone) return Id;
  return 0;
}

// Must run before PaintWin copies DirtyRect, because replacing the buffer widens the damage to the
// whole window.
static void EnsureBuffer(TWin& W) {
  if (W.Buffer && W.BufferW == W.Width && W.BufferH == W.Height) return;
  if (W.Buffer) XFreePixmap(X11.Dpy, W.Buffer);
  W.Buffer = XCreatePixmap(X11.Dpy, W.Id, static_cast<unsigned>(W.Width),
                           static_cast<unsigned>(W.Height), static_cast<unsigned>(X11.Depth));
  W.BufferW = W.Width;
  W.BufferH = W.Height;
  W.DirtyRect = {0, 0, W.Width, W.Height};  // a new buffer holds nothing yet
}

void FreePaintResources(TWin& W) {
  if (W.Buffer) XFreePixmap(X11.Dpy, W.Buffer);
  W.Buffer = 0;
  // When a window is freed in the middle of its own paint, later drawing calls find no window
  // being painted and do nothing, instead of drawing into the freed pixmap.
  if (X11.Painter.Painting == W.Id) X11.Painter.Painting = 0;
}

void PaintWin(Window Id) {
  TPainter& P = X11.Painter;
  TWin* W = FindWin(Id);
  if (!W || !W->Dirty || W->Gone || P.Painting) return;
  EnsureBuffer(*W);
  // Cleared before the handler runs, so that an InvalidateRect made while painting starts fresh
  // damage for the next paint; R keeps the present area, since DirtyRect may be overwritten.
  W->Dirty = false;
  TRect R = W->DirtyRect;
  XftDrawChange(P.Draw, W->Buffer);
  // While this is set, a nested PaintWin, say from UpdateWindowNow in a handler, returns at once
  // and leaves its window dirty.
  P.Painting = Id;
  P.Clip = R;
  if (R.Top < W->MenuHeight) DrawMenuBar(*W, P.Draw);
  TRect Client = Intersect(R, {0, W->MenuHeight, W->Width, W->Height});
  if (!Empty(Client)) {
    backend::TWindowEvent E;
    E.Kind = backend::TEventKind::Paint;
    // With a 20 pixel menu bar, damage {0,10,100,50} gives Client {0,20,100,50} and PaintRect
    // {0,0,100,30}.
    E.PaintRect = Offset(Client, 0, -W->MenuHeight);
    vcl::DispatchWindowEvent(Id, E);
  }
  P.Painting = 0;
  W = FindWin(Id);  // the handler may have freed it
  if (!W || W->Gone || !W->Buffer) return;
  // Only the finished area is copied to the window, so half-drawn stages stay in the buffer.
  XCopyArea(X11.Dpy, W->Buffer, W->Id, P.Gc, R.Left, R.Top, static_cast<unsigned>(R.Width()),
            static_cast<unsigned>(R.Height()), R.Left, R.Top);
  XFlush(X11.Dpy);
}

// The part of a client rectangle that the paint in progress may touch, in
// window coordinates; empty when Window is not being painted.
static TRect PaintableRect(backend::WindowId Window, const TRect& Client, TWin*& W) {
  TPainter& P = X11.Painter;
  W = P.Painting && P.Painting == Window ? FindWin(P.Painting) : nullptr;
  if (!W) {
    if (!P.ToldOutside) vcl::Warn("drawing outside the painting of its window is ignored");
    P.ToldOutside = true;
    return {};
  }
  TRect R = Offset(Client, 0, W->MenuHeight);
  R = Intersect(R, P.Clip);
  return Intersect(R, {0, W->MenuHeight, W->Width, W->Height});
}

}  // namespace x11

using namespace x11;

void backend::InvalidateRect(WindowId Window, const TRect& Rect) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (!W) return;
  AddDamage(*W, Offset(Rect, 0, W->MenuHeight));
}

void backend::UpdateWindowNow(WindowId Window) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (W && W->Mapped) PaintWin(W->Id);
}

void backend::FillRect(WindowId Window, const TRect& Rect, TColor Color) {
  TWin* W;
  TRect R = PaintableRect(Window, Rect, W);
  if (Empty(R)) return;
  XSetForeground(X11.Dpy, X11.Painter.Gc, PixelValueOf(ColorToRGB(Color)));
  XFillRectangle(X11.Dpy, W->Buffer, X11.Painter.Gc, R.Left, R.Top,
                 static_cast<unsigned>(R.Width()), static_cast<unsigned>(R.Height()));
}

void backend::PaintText(WindowId Window, int Left, int Top, const TRect& Clip,
                        const std::string& Text, const TFontSpec& Font) {
  TWin* W;
  TRect R = PaintableRect(Window, Clip, W);
  if (Empty(R) || Text.empty()) return;
  XftFont* F = OpenFont(Font);
  XftColor Color = XftColorOf(ColorToRGB(Font.Color));
  XRectangle XR{static_cast<short>(R.Left), static_cast<short>(R.Top),
                static_cast<unsigned short>(R.Width()), static_cast<unsigned short>(R.Height())};
  XftDraw* Draw = X11.Painter.Draw;
  XftDrawSetClipRectangles(Draw, 0, 0, &XR, 1);
  // Top is the text's upper edge in client coordinates, while Xft wants the baseline in window
  // coordinates: Top 5, a 20 pixel bar and ascent 12 give 37.
  int Baseline = Top + W->MenuHeight + F->ascent;
  XftDrawStringUtf8(Draw, &Color, F, Left, Baseline, reinterpret_cast<const FcChar8*>(Text.data()),
                    static_cast<int>(Text.size()));
  int Line = std::max(1, (F->ascent + F->descent) / 14);
  int Width = Extent(F, Text).cx;
  if (Font.Style.Contains(fsUnderline))
    XftDrawRect(Draw, &Color, Left, Baseline + std::max(1, F->descent / 3),
                static_cast<unsigned>(Width), static_cast<unsigned>(Line));
  if (Font.Style.Contains(fsStrikeOut))
    XftDrawRect(Draw, &Color, Left, Baseline - F->ascent * 3 / 10, static_cast<unsigned>(Width),
                static_cast<unsigned>(Line));
  // The draw is shared by every paint and DrawMenuBar sets no clip of its own, so a clip left here
  // could cut off the next menu bar.
  XftDrawSetClip(Draw, nullptr);
}
