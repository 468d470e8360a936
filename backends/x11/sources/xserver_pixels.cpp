// The X server's pixels: live reads of single root-window pixels.
//
// Every read is answered by a GetImage request for that very pixel, made for
// that read and used for it alone. A round trip per read would cost more
// than the reading itself, so requests are sent ahead along the line the
// reads follow. A read that starts no line brings a few requests each way
// from it (its arms); once two reads are one pixel apart, that way is the
// line, and the pixels further along it are asked for in batches, each as
// long as the run read so far (so that what a run's end wastes stays small
// against its cost), the next when half of the last is left: few, large
// writes, each waking the server once, which still keep it busy. A
// read off the line throws the requests ahead away; their replies are
// discarded as they come.
// Nothing is carried from one measurement into the next (ForgetReadAhead,
// the source's StartFreshReads).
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
#include <iterator>
#include <utility>

#include "backends/x11/x11.h"

namespace x11 {

static const int FirstBatch = 32;
static const int ArmLength = 8;
static const int RefillShare = 2;
static const int Around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // the arms' directions

void SetUpPixelReads() {
  TPixelReads& R = X11.Reads;
  R.Conn = XGetXCBConnection(X11.Dpy);
  const xcb_setup_t* S = xcb_get_setup(R.Conn);
  R.MsbFirst = S->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (xcb_format_iterator_t F = xcb_setup_pixmap_formats_iterator(S); F.rem; xcb_format_next(&F))
    if (F.data->depth == X11.Depth) R.BitsPerPixel = F.data->bits_per_pixel;
}

static unsigned long PixelFromReply(xcb_get_image_reply_t* Reply) {
  const TPixelReads& R = X11.Reads;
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
  ++X11.Reads.Requests;
  return xcb_get_image(X11.Reads.Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, X11.Root,
                       static_cast<std::int16_t>(RootX), static_cast<std::int16_t>(RootY), 1, 1,
                       ~0u);
}

static void Discard(const xcb_get_image_cookie_t& Request) {
  xcb_discard_reply(X11.Reads.Conn, Request.sequence);
  ++X11.Reads.Discarded;
}

static COLORREF Take(const xcb_get_image_cookie_t& Request, int RootX, int RootY) {
  TPixelReads& R = X11.Reads;
  void* Reply = nullptr;
  xcb_generic_error_t* Error = nullptr;
  if (!xcb_poll_for_reply(R.Conn, Request.sequence, &Reply, &Error)) {
    ++R.Waits;
    Reply = xcb_wait_for_reply(R.Conn, Request.sequence, &Error);
  }
  if (!Reply) {
    if (xcb_connection_has_error(R.Conn))
      vcl::Fatal("lost the connection to X display \"%s\"", DisplayString(X11.Dpy));
    if (!R.Reported)
      vcl::Warn("reading the screen pixel at %d,%d failed (X error %d); such reads give CLR_INVALID",
                RootX, RootY, Error ? Error->error_code : 0);
    R.Reported = true;
    std::free(Error);
    return CLR_INVALID;
  }
  unsigned long Pixel = PixelFromReply(static_cast<xcb_get_image_reply_t*>(Reply));
  std::free(Reply);
  return ColorRefOf(Pixel);
}

static void DiscardAll(std::deque<xcb_get_image_cookie_t>& Requests) {
  for (const xcb_get_image_cookie_t& Request : Requests) Discard(Request);
  Requests.clear();
}

void ForgetReadAhead() {
  TPixelReads& R = X11.Reads;
  DiscardAll(R.Ahead);
  for (auto& Arm : R.Arms) DiscardAll(Arm);
  R.HaveLast = false;
  R.DX = R.DY = 0;
  R.Run = 0;
}

static bool Inside(int RootX, int RootY, int RootW, int RootH) {
  return RootX >= 0 && RootY >= 0 && RootX < RootW && RootY < RootH;
}

// Asks for the next batch of pixels past those already asked for along the
// direction, as far as the root window reaches.
static void SendBatch(int RootW, int RootH) {
  TPixelReads& R = X11.Reads;
  int Batch = std::min(R.MaxAhead, std::max(FirstBatch, R.Run));
  int Out = static_cast<int>(R.Ahead.size());
  int PX = R.LastX + R.DX * Out, PY = R.LastY + R.DY * Out;
  for (int I = 0; I < Batch; ++I) {
    PX += R.DX;
    PY += R.DY;
    if (!Inside(PX, PY, RootW, RootH)) break;
    R.Ahead.push_back(Ask(PX, PY));
  }
}

// A read that starts no line yet: a few pixels each way from it are asked
// for with it, so that the read after it, if it is a neighbour, is in hand,
// and so are the next few while that line's first batch is on its way.
static void SendArms(int RootW, int RootH) {
  TPixelReads& R = X11.Reads;
  for (int Step = 1; Step <= std::min(R.MaxAhead, ArmLength); ++Step)
    for (std::size_t I = 0; I < std::size(Around); ++I) {
      int PX = R.LastX + Around[I][0] * Step, PY = R.LastY + Around[I][1] * Step;
      if (Inside(PX, PY, RootW, RootH)) R.Arms[I].push_back(Ask(PX, PY));
    }
}

// How few requests ahead may be left before the next batch goes out.
static int Refill(const TPixelReads& R) {
  return std::min(R.MaxAhead, std::max(FirstBatch, R.Run)) / RefillShare;
}

// Which arm leads from the last read to one a pixel away.
static std::size_t ArmOf(int DX, int DY) {
  for (std::size_t I = 0; I < std::size(Around); ++I)
    if (Around[I][0] == DX && Around[I][1] == DY) return I;
  return 0;
}

// A read of the root pixel at RootX, RootY, inside the root window.
static COLORREF ReadRootPixel(int RootX, int RootY, int RootW, int RootH) {
  TPixelReads& R = X11.Reads;
  int DX = RootX - R.LastX, DY = RootY - R.LastY;
  bool Adjacent = R.HaveLast && std::abs(DX) + std::abs(DY) == 1;
  bool OnLine = Adjacent && DX == R.DX && DY == R.DY;
  bool NewLine = Adjacent && !(R.DX || R.DY);
  xcb_get_image_cookie_t Request;
  if (OnLine && !R.Ahead.empty()) {
    Request = R.Ahead.front();
    R.Ahead.pop_front();
    ++R.Run;
    ++R.Prefetched;
  } else if (NewLine && !R.Arms[ArmOf(DX, DY)].empty()) {
    // The second read of a line, on one of the arms: it becomes the line.
    std::swap(R.Ahead, R.Arms[ArmOf(DX, DY)]);
    for (auto& Arm : R.Arms) DiscardAll(Arm);
    R.DX = DX;
    R.DY = DY;
    R.Run = 1;
    Request = R.Ahead.front();
    R.Ahead.pop_front();
    ++R.Prefetched;
  } else {
    ForgetReadAhead();
    if (Adjacent && R.MaxAhead > 0) {  // a line turned back on itself, or on from its end
      R.DX = DX;
      R.DY = DY;
      R.Run = 1;
    }
    Request = Ask(RootX, RootY);
  }
  bool Starts = !(R.DX || R.DY);  // no line yet
  R.HaveLast = true;
  R.LastX = RootX;
  R.LastY = RootY;
  // Requests ahead go out before this read's reply is waited for: a line's
  // first batch as soon as it is a line, then one whenever half of the last is left.
  if (R.MaxAhead > 0) {
    if (Starts)
      SendArms(RootW, RootH);
    else if (R.Run == 1 || static_cast<int>(R.Ahead.size()) <= Refill(R))
      SendBatch(RootW, RootH);
  }
  xcb_flush(R.Conn);
  return Take(Request, RootX, RootY);
}

// Checked here, before any request: a read outside the root window would be
// an X error.
COLORREF ReadScreenPixel(int ScreenX, int ScreenY) {
  TPoint Root = ScreenToRoot(ScreenX, ScreenY);
  int RootW = DisplayWidth(X11.Dpy, X11.Scr), RootH = DisplayHeight(X11.Dpy, X11.Scr);
  if (!Inside(Root.X, Root.Y, RootW, RootH)) return CLR_INVALID;
  if (X11.Reads.BeforeRequest) X11.Reads.BeforeRequest(Root.X, Root.Y);
  return ReadRootPixel(Root.X, Root.Y, RootW, RootH);
}

void SetReadAhead(int Depth) {
  if (X11.Reads.Conn) ForgetReadAhead();
  X11.Reads.MaxAhead = Depth < 0 ? 0 : Depth;
}

int ReadAhead() { return X11.Reads.MaxAhead; }

void PixelReadCounts(long& Requests, long& Waits, long& Discarded) {
  Requests = X11.Reads.Requests;
  Waits = X11.Reads.Waits;
  Discarded = X11.Reads.Discarded;
}

}  // namespace x11
