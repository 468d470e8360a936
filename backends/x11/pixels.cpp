// The X server's pixels: live reads of single root-window pixels.
//
// Every read is answered by a GetImage request for that very pixel, made for
// that read and used for it alone. A round trip per read would cost more
// than the reading itself, so requests are sent ahead along the line the
// reads follow: once two reads are one pixel apart, the pixels further that
// way are asked for in batches, a new batch only when the last has been
// used up (each wake-up of the server is costly where it shares the cores
// with us), each batch as long as the run read so far, so that what a run's
// end wastes stays small against what the run cost. A read off that line
// throws the requests ahead away; their replies are dropped as they come.
// Nothing is carried from one measurement into the next (ForgetReadAhead).
//
// An error reply (a pixel the server will not give, a screen that shrank
// since the bounds check) reads as CLR_INVALID; only a lost connection ends
// the program.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "backends/x11/x11.h"

namespace x11 {

static const int FirstBatch = 32;

static void Setup() {
  TPixelReads& R = X.Reads;
  R.Conn = XGetXCBConnection(Connect());
  const xcb_setup_t* S = xcb_get_setup(R.Conn);
  R.MsbFirst = S->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (xcb_format_iterator_t F = xcb_setup_pixmap_formats_iterator(S); F.rem; xcb_format_next(&F))
    if (F.data->depth == X.Depth) R.BitsPerPixel = F.data->bits_per_pixel;
}

static unsigned long PixelFromReply(xcb_get_image_reply_t* Reply) {
  const TPixelReads& R = X.Reads;
  const std::uint8_t* D = xcb_get_image_data(Reply);
  int Bytes = (R.BitsPerPixel + 7) / 8;
  if (xcb_get_image_data_length(Reply) < Bytes) return 0;
  unsigned long P = 0;
  for (int I = 0; I < Bytes; ++I) P = P << 8 | D[R.MsbFirst ? I : Bytes - 1 - I];
  if (R.BitsPerPixel < 8) P >>= 8 - R.BitsPerPixel;  // never on any server we run on
  return P;
}

// The checked form: an error comes back with the reply, not as an event
// whose handler would end the program.
static xcb_get_image_cookie_t Ask(int RootX, int RootY) {
  ++X.Reads.Requests;
  return xcb_get_image(X.Reads.Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, X.Root,
                       static_cast<std::int16_t>(RootX), static_cast<std::int16_t>(RootY), 1, 1,
                       ~0u);
}

static void Drop(const xcb_get_image_cookie_t& Request) {
  xcb_discard_reply(X.Reads.Conn, Request.sequence);
  ++X.Reads.Dropped;
}

static COLORREF Take(const xcb_get_image_cookie_t& Request, int RootX, int RootY) {
  TPixelReads& R = X.Reads;
  void* Reply = nullptr;
  xcb_generic_error_t* Error = nullptr;
  if (!xcb_poll_for_reply(R.Conn, Request.sequence, &Reply, &Error)) {
    ++R.Waits;
    Reply = xcb_wait_for_reply(R.Conn, Request.sequence, &Error);
  }
  if (!Reply) {
    if (xcb_connection_has_error(R.Conn))
      backend::ReportFatal(Format("lost the connection to X display \"%s\"", DisplayString(X.Dpy)));
    if (!R.Reported)
      backend::ReportProblem(
          Format("reading the screen pixel at %d,%d failed (X error %d); such reads give "
                 "CLR_INVALID",
                 RootX, RootY, Error ? Error->error_code : 0));
    R.Reported = true;
    std::free(Error);
    return CLR_INVALID;
  }
  unsigned long Pixel = PixelFromReply(static_cast<xcb_get_image_reply_t*>(Reply));
  std::free(Reply);
  return ColorRefOf(Pixel);
}

void ForgetReadAhead() {
  TPixelReads& R = X.Reads;
  for (const xcb_get_image_cookie_t& Request : R.Ahead) Drop(Request);
  R.Ahead.clear();
  R.HaveLast = false;
  R.DX = R.DY = 0;
  R.Run = 0;
}

// Asks for the next batch of pixels past the last read along the direction,
// as far as the root window reaches.
static void SendBatch(int RootW, int RootH) {
  TPixelReads& R = X.Reads;
  int Batch = std::min(R.MaxAhead, std::max(FirstBatch, R.Run));
  int PX = R.LastX, PY = R.LastY;
  for (int I = 0; I < Batch; ++I) {
    PX += R.DX;
    PY += R.DY;
    if (PX < 0 || PY < 0 || PX >= RootW || PY >= RootH) break;
    R.Ahead.push_back(Ask(PX, PY));
  }
}

// A read of the root pixel at RootX, RootY, inside the root window.
static COLORREF ReadRootPixel(int RootX, int RootY, int RootW, int RootH) {
  TPixelReads& R = X.Reads;
  if (!R.Conn) Setup();
  xcb_get_image_cookie_t Request;
  bool Next = R.HaveLast && RootX == R.LastX + R.DX && RootY == R.LastY + R.DY;
  if (Next && !R.Ahead.empty()) {
    Request = R.Ahead.front();
    R.Ahead.pop_front();
    ++R.Run;
  } else {
    bool Adjacent = R.HaveLast && std::abs(RootX - R.LastX) + std::abs(RootY - R.LastY) == 1;
    int DX = RootX - R.LastX, DY = RootY - R.LastY;
    ForgetReadAhead();
    if (Adjacent && R.MaxAhead > 0) {
      R.DX = DX;
      R.DY = DY;
      R.Run = 1;
    }
    Request = Ask(RootX, RootY);
  }
  R.HaveLast = true;
  R.LastX = RootX;
  R.LastY = RootY;
  // The next batch goes out before this read's reply is waited for.
  if ((R.DX || R.DY) && R.Ahead.empty()) SendBatch(RootW, RootH);
  xcb_flush(R.Conn);
  return Take(Request, RootX, RootY);
}

// Checked here, before any request: a read outside the root window would be
// an X error.
COLORREF ReadScreenPixel(int ScreenX, int ScreenY) {
  const TMonitor& Primary = PrimaryMonitor();
  long RootX = static_cast<long>(ScreenX) + Primary.X,
       RootY = static_cast<long>(ScreenY) + Primary.Y;
  int RootW = DisplayWidth(X.Dpy, X.Scr), RootH = DisplayHeight(X.Dpy, X.Scr);
  if (RootX < 0 || RootY < 0 || RootX >= RootW || RootY >= RootH) return CLR_INVALID;
  if (X.Reads.BeforeRequest)
    X.Reads.BeforeRequest(static_cast<int>(RootX), static_cast<int>(RootY));
  return ReadRootPixel(static_cast<int>(RootX), static_cast<int>(RootY), RootW, RootH);
}

void SetReadAhead(int Depth) {
  if (X.Reads.Conn) ForgetReadAhead();
  X.Reads.MaxAhead = Depth < 0 ? 0 : Depth;
}

int ReadAhead() { return X.Reads.MaxAhead; }

void PixelReadCounts(long& Requests, long& Waits, long& Dropped) {
  Requests = X.Reads.Requests;
  Waits = X.Reads.Waits;
  Dropped = X.Reads.Dropped;
}

}  // namespace x11
