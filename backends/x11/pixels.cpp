// Live reads of single root-window pixels.
//
// Every read is answered by a GetImage request for that very pixel, whose
// reply is used for that one read only. To avoid paying a round trip per
// read, the requests that the caller will most likely make next (the next
// pixels along the line it is walking) are sent ahead; a reply the caller
// turns out not to want is dropped unread.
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
static int MaxAhead = 0;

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
  if (const char* Env = std::getenv("TAVELO_READ_AHEAD")) SetReadAhead(std::atoi(Env));
}

void SetReadAhead(int Depth) { MaxAhead = Depth < 0 ? 0 : Depth; }
int ReadAhead() { return MaxAhead; }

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

// What the caller did last: where it read, in which direction it moves, and
// the colour it found, to guess the next pixel it will ask for.
static int LastX = -1, LastY = -1, StepX = 0, StepY = 0;
static int Window = 1;  // grows while guesses hit, shrinks on a miss
static unsigned long LastPixel = 0;

static xcb_get_image_cookie_t Ask(int X, int Y) {
  return xcb_get_image_unchecked(Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, static_cast<int16_t>(X),
                                 static_cast<int16_t>(Y), 1, 1, ~0u);
}

static void DropAll() {
  for (TAhead& A : InFlight) xcb_discard_reply(Conn, A.Cookie.sequence);
  InFlight.clear();
}

static unsigned long Wait(xcb_get_image_cookie_t Cookie, int X, int Y) {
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

// Sends guesses along the current direction, inside the root window, until
// the window of guesses is full.
static void TopUp() {
  if (StepX == 0 && StepY == 0) return;
  int W = DisplayWidth(Dpy, Scr), H = DisplayHeight(Dpy, Scr);
  int X = InFlight.empty() ? LastX : InFlight.back().X;
  int Y = InFlight.empty() ? LastY : InFlight.back().Y;
  while (static_cast<int>(InFlight.size()) < Window) {
    X += StepX;
    Y += StepY;
    if (X < 0 || Y < 0 || X >= W || Y >= H) break;
    InFlight.push_back({X, Y, Ask(X, Y)});
  }
  xcb_flush(Conn);
}

COLORREF ReadRootPixel(int X, int Y) {
  if (!Conn) Setup();
  unsigned long Pixel;
  int DX = X - LastX, DY = Y - LastY;
  bool Adjacent = (DX == 0) != (DY == 0) && std::abs(DX) + std::abs(DY) == 1;
  if (MaxAhead == 0) {
    Pixel = Wait(Ask(X, Y), X, Y);
  } else if (!InFlight.empty() && InFlight.front().X == X && InFlight.front().Y == Y) {
    TAhead A = InFlight.front();
    InFlight.pop_front();
    Pixel = Wait(A.Cookie, X, Y);
    if (Window < MaxAhead) Window = Window * 2 > MaxAhead ? MaxAhead : Window * 2;
  } else {
    DropAll();
    Window = 1;
    InFlight.push_back({X, Y, Ask(X, Y)});
    if (Adjacent) {
      StepX = DX;
      StepY = DY;
      TopUp();
    }
    TAhead A = InFlight.front();
    InFlight.pop_front();
    Pixel = Wait(A.Cookie, X, Y);
  }
  if (MaxAhead > 0) {
    if (Adjacent && (StepX != DX || StepY != DY)) {
      DropAll();
      StepX = DX;
      StepY = DY;
    }
    TopUp();
  }
  LastX = X;
  LastY = Y;
  LastPixel = Pixel;
  return ToColorRef(Pixel);
}

}  // namespace x11
