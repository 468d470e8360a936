// Live reads of single root-window pixels.
//
// Every read is answered by a GetImage request for that very pixel, whose
// reply is used for that one read only. To avoid paying a round trip per
// read, the requests that the caller will most likely make next (the next
// pixels along the line it is walking) are sent ahead; a reply the caller
// turns out not to want is read and thrown away.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>

#include "backends/x11/x11.h"
#include "winapi/winapi.h"

namespace x11 {

static xcb_connection_t* Conn = nullptr;
static int BitsPerPixel = 32;
static bool MsbFirst = false;
static int MaxAhead = 256;

struct TShift {
  unsigned long Mask;
  int Shift;
  unsigned long Max;
};
static TShift Red, Green, Blue;

static TShift ShiftOf(unsigned long Mask) {
  TShift S{Mask, 0, 0};
  if (Mask == 0) return S;
  while (!((Mask >> S.Shift) & 1)) ++S.Shift;
  S.Max = Mask >> S.Shift;
  return S;
}

static unsigned Channel(const TShift& S, unsigned long Pixel) {
  if (S.Max == 0) return 0;
  unsigned long V = (Pixel & S.Mask) >> S.Shift;
  return static_cast<unsigned>((V * 255 + S.Max / 2) / S.Max);
}

static void Setup() {
  Conn = XGetXCBConnection(Connect());
  const xcb_setup_t* S = xcb_get_setup(Conn);
  MsbFirst = S->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  xcb_format_iterator_t F = xcb_setup_pixmap_formats_iterator(S);
  for (; F.rem; xcb_format_next(&F))
    if (F.data->depth == Depth) BitsPerPixel = F.data->bits_per_pixel;
  Red = ShiftOf(Vis->red_mask);
  Green = ShiftOf(Vis->green_mask);
  Blue = ShiftOf(Vis->blue_mask);
  if (Vis->c_class != TrueColor && Vis->c_class != DirectColor)
    warn("the root visual is not TrueColor; pixel colours are read through the colormap");
}

static COLORREF ToColorRef(unsigned long Pixel) {
  if (Vis->c_class != TrueColor && Vis->c_class != DirectColor) {
    XColor C;
    C.pixel = Pixel;
    XQueryColor(Dpy, Cmap, &C);
    return (C.red >> 8) | (C.green & 0xFF00) | (static_cast<COLORREF>(C.blue >> 8) << 16);
  }
  return Channel(Red, Pixel) | Channel(Green, Pixel) << 8 | Channel(Blue, Pixel) << 16;
}

static unsigned long PixelFromReply(xcb_get_image_reply_t* R) {
  const std::uint8_t* D = xcb_get_image_data(R);
  int Bytes = (BitsPerPixel + 7) / 8;
  if (xcb_get_image_data_length(R) < Bytes) return 0;
  unsigned long P = 0;
  for (int I = 0; I < Bytes; ++I) {
    int From = MsbFirst ? I : Bytes - 1 - I;
    P = P << 8 | D[From];
  }
  if (BitsPerPixel < 8) P >>= 8 - BitsPerPixel;  // never on any server we run on
  return P;
}

// A request in flight: its pixel and its cookie.
struct TAhead {
  int X, Y;
  xcb_get_image_cookie_t Cookie;
};
static std::deque<TAhead> InFlight;

// The guess: the pixels the caller will ask for next lie on a line, Left of
// them from (X, Y) in steps of (DX, DY).
struct TStream {
  int X = 0, Y = 0, DX = 0, DY = 0, Left = 0;
};
static TStream Expect;

// What the guess is made from. A run is measured from an anchor pixel: a walk
// back towards the display's near edge while the colour holds, then a count
// forwards to the far edge while it holds; the width is followed by the
// height through the same anchor.
enum class TPhase { Walk, Count, Anchor };
static TPhase Phase = TPhase::Anchor;
static int AnchorX = -1, AnchorY = -1;
static unsigned long AnchorPixel = 0;
static bool Vertical = false;
static int RunSoFar = 0;  // pixels of the anchor's colour read since the anchor
static int Window = 0;    // requests kept in flight
static const int FirstWindow = 16;

static xcb_get_image_cookie_t Ask(int X, int Y) {
  return xcb_get_image_unchecked(Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, static_cast<int16_t>(X),
                                 static_cast<int16_t>(Y), 1, 1, ~0u);
}

// Requests whose replies nobody wants any more. Their replies come before
// any later one, so they are read and thrown away on the way to the next
// wanted reply: cheaper than xcb_discard_reply, which searches a list.
static std::deque<xcb_get_image_cookie_t> Unwanted;

static void DropAll() {
  for (TAhead& A : InFlight) Unwanted.push_back(A.Cookie);
  InFlight.clear();
}

void SetReadAhead(int Depth) {
  DropAll();
  Expect = {};
  MaxAhead = Depth < 0 ? 0 : Depth;
}

int ReadAhead() { return MaxAhead; }

static unsigned long Wait(xcb_get_image_cookie_t Cookie, int X, int Y) {
  for (; !Unwanted.empty(); Unwanted.pop_front())
    std::free(xcb_get_image_reply(Conn, Unwanted.front(), nullptr));
  xcb_generic_error_t* Error = nullptr;
  xcb_get_image_reply_t* R = xcb_get_image_reply(Conn, Cookie, &Error);
  if (!R) {
    if (xcb_connection_has_error(Conn)) die("lost the connection to the X server reading pixels");
    die("reading the screen pixel at %d,%d failed (X error %d)", X, Y,
        Error ? Error->error_code : 0);
  }
  unsigned long P = PixelFromReply(R);
  std::free(R);
  return P;
}

// The position along the run's axis, in screen coordinates, and the
// primary display's size along it.
static int Along(int X, int Y) { return Vertical ? Y - OriginY() : X - OriginX(); }
static int Far() { return GetSystemMetrics(Vertical ? SM_CYSCREEN : SM_CXSCREEN); }

static void ExpectLine(int X, int Y, int Step, int Count) {
  Expect = {X, Y, Vertical ? 0 : Step, Vertical ? Step : 0, Count > 0 ? Count : 0};
}

static void StartRun(int X, int Y, unsigned long Pixel, bool AlongColumn) {
  RunSoFar = 0;
  AnchorX = X;
  AnchorY = Y;
  AnchorPixel = Pixel;
  Vertical = AlongColumn;
  int At = Along(X, Y);
  if (At > 0) {
    Phase = TPhase::Walk;
    ExpectLine(X - (Vertical ? 0 : 1), Y - (Vertical ? 1 : 0), -1, At);
  } else {
    Phase = TPhase::Count;  // nothing to walk back over: the count starts here
    ExpectLine(X, Y, 1, Far() - At);
  }
}

// Moves the guess on past a read at (X, Y) that gave Pixel.
static void Follow(bool Guessed, int X, int Y, unsigned long Pixel) {
  if (!Guessed) {
    // A fresh anchor: the height of the point whose width was just taken, or a new point.
    StartRun(X, Y, Pixel, !Vertical && X == AnchorX && Y == AnchorY);
    return;
  }
  int At = Along(X, Y);
  bool Same = Pixel == AnchorPixel;
  if (Same) ++RunSoFar;
  switch (Phase) {
    case TPhase::Anchor:
      StartRun(X, Y, Pixel, true);
      return;
    case TPhase::Walk:
      if (Same && At > 0) {
        --Expect.Left;
        Expect.X += Expect.DX;
        Expect.Y += Expect.DY;
      } else {
        Phase = TPhase::Count;  // from this pixel at the edge, else from the one after it
        int From = Same ? 0 : 1;
        ExpectLine(X + (Vertical ? 0 : From), Y + (Vertical ? From : 0), 1, Far() - At - From);
      }
      return;
    case TPhase::Count:
      if (Same && At + 1 < Far()) {
        --Expect.Left;
        Expect.X += Expect.DX;
        Expect.Y += Expect.DY;
      } else if (!Vertical) {
        // The width is done: the height starts at the same point and walks up.
        Phase = TPhase::Anchor;
        Vertical = true;
        ExpectLine(AnchorX, AnchorY, -1, Along(AnchorX, AnchorY) + 1);
        Vertical = false;
      } else {
        Expect.Left = 0;  // the next movement's point cannot be guessed
      }
      return;
  }
}

// Keeps requests for the guessed pixels in flight; those sent for an older
// guess that no longer holds are dropped.
static void Send() {
  bool Matches = !InFlight.empty() && Expect.Left > 0 && InFlight.front().X == Expect.X &&
                 InFlight.front().Y == Expect.Y &&
                 (InFlight.size() < 2 ||
                  (InFlight[1].X == Expect.X + Expect.DX && InFlight[1].Y == Expect.Y + Expect.DY));
  if (!Matches) DropAll();
  if (Expect.Left <= 0 || static_cast<int>(InFlight.size()) > Window - Window / 4) return;
  int W = DisplayWidth(Dpy, Scr), H = DisplayHeight(Dpy, Scr);
  int Queued = static_cast<int>(InFlight.size());
  int X = Expect.X + Queued * Expect.DX, Y = Expect.Y + Queued * Expect.DY;
  for (; Queued < Window && Queued < Expect.Left; ++Queued, X += Expect.DX, Y += Expect.DY) {
    if (X < 0 || Y < 0 || X >= W || Y >= H) break;
    InFlight.push_back({X, Y, Ask(X, Y)});
  }
  xcb_flush(Conn);
}

COLORREF ReadRootPixel(int X, int Y) {
  if (!Conn) Setup();
  if (MaxAhead == 0) return ToColorRef(Wait(Ask(X, Y), X, Y));
  bool Guessed = Expect.Left > 0 && X == Expect.X && Y == Expect.Y;
  unsigned long Pixel;
  if (!InFlight.empty() && InFlight.front().X == X && InFlight.front().Y == Y) {
    TAhead A = InFlight.front();
    InFlight.pop_front();
    Pixel = Wait(A.Cookie, X, Y);
  } else {
    DropAll();
    Pixel = Wait(Ask(X, Y), X, Y);
  }
  Follow(Guessed, X, Y, Pixel);
  // Enough guesses ahead to keep the server busy, more as the run proves
  // long: what the end of a run wastes stays small against what it cost.
  Window = FirstWindow + RunSoFar / 8;
  if (Window > MaxAhead) Window = MaxAhead;
  Send();
  return ToColorRef(Pixel);
}

}  // namespace x11
