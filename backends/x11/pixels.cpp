// Live reads of single root-window pixels.
//
// Every read is answered by a GetImage request for that very pixel, made for
// that read, whose reply is used for it alone. To avoid paying a round trip
// per read, the requests the measuring code will most likely make next are
// sent ahead; those it turns out not to make are dropped, and their replies
// thrown away as they come in.
//
// A movement is measured as a width and then a height through the pointer's
// point, each as: the start pixel, a walk back while the colour holds, then a
// count forwards from the run's first pixel while it holds. From the first
// read on, all of it is known but where each walk and count stops. So the
// walk back, the count's own reads of the pixels the walk passes, the count
// on from the point, and the whole height are asked for ahead: each line some
// way beyond what has been read of it, further the longer its run proves.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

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

// The requests sent, oldest first, until each is done with: its reply taken
// by its read, or thrown away once nobody wants it. Replies come in the order
// the requests went out and are read off the connection in that order, each
// kept for its read until that read comes.
struct TRequest {
  xcb_get_image_cookie_t Cookie;
  xcb_get_image_reply_t* Reply;
  int ErrorCode;
  bool Wanted;
};
static std::deque<TRequest> Sent;
static std::uint64_t FrontNumber = 0;  // Sent.front()'s number; requests are numbered in order
static std::uint64_t Fetched = 0;      // the replies of all requests before this one are in
// For the benchmark: requests sent, waits for a reply not yet in, and
// requests whose replies were thrown away.
static long Requests = 0, Waits = 0, Dropped = 0;

static std::uint64_t Ask(int X, int Y) {
  xcb_get_image_cookie_t C =
      xcb_get_image_unchecked(Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, static_cast<int16_t>(X),
                              static_cast<int16_t>(Y), 1, 1, ~0u);
  Sent.push_back({C, nullptr, 0, true});
  ++Requests;
  return FrontNumber + Sent.size() - 1;
}

static void ForgetDone() {
  while (!Sent.empty() && FrontNumber < Fetched && !Sent.front().Wanted) {
    Sent.pop_front();
    ++FrontNumber;
  }
}

static void FetchTo(std::uint64_t Number) {
  for (; Fetched <= Number; ++Fetched) {
    TRequest& R = Sent[Fetched - FrontNumber];
    void* Reply = nullptr;
    xcb_generic_error_t* Error = nullptr;
    if (!xcb_poll_for_reply(Conn, R.Cookie.sequence, &Reply, &Error)) {
      ++Waits;
      Reply = xcb_wait_for_reply(Conn, R.Cookie.sequence, &Error);
    }
    if (R.Wanted) {
      R.Reply = static_cast<xcb_get_image_reply_t*>(Reply);
      R.ErrorCode = Error ? Error->error_code : 0;
    } else {
      std::free(Reply);
    }
    std::free(Error);
  }
  ForgetDone();
}

static void Drop(std::uint64_t Number) {
  if (Number < FrontNumber) return;
  TRequest& R = Sent[Number - FrontNumber];
  if (!R.Wanted) return;
  R.Wanted = false;
  std::free(R.Reply);
  R.Reply = nullptr;
  ++Dropped;
}

static void DropAll() {
  for (std::uint64_t N = FrontNumber; N < FrontNumber + Sent.size(); ++N) Drop(N);
  ForgetDone();
}

static unsigned long Take(std::uint64_t Number, int X, int Y) {
  FetchTo(Number);
  TRequest& R = Sent[Number - FrontNumber];
  xcb_get_image_reply_t* Reply = R.Reply;
  int ErrorCode = R.ErrorCode;
  R.Reply = nullptr;
  R.Wanted = false;
  ForgetDone();
  if (!Reply) {
    if (xcb_connection_has_error(Conn)) die("lost the connection to the X server reading pixels");
    die("reading the screen pixel at %d,%d failed (X error %d)", X, Y, ErrorCode);
  }
  unsigned long P = PixelFromReply(Reply);
  std::free(Reply);
  return P;
}

// The requests sent ahead along one line of a run, the I-th for the I-th
// pixel from the point (the point itself first on the way forwards, the pixel
// before it first on the way back).
struct TLine {
  std::vector<std::uint64_t> Request;
  int Room = 0;  // pixels on the line before the edge the read stops at
};

// One of the two runs through the point: the width, then the height.
struct TRun {
  bool Vertical = false;
  int X = 0, Y = 0;  // the point, in root coordinates
  int Along = 0;     // the point's position along the run's axis, in screen coordinates
  int Far = 0;       // the primary display's size along the axis
  std::uint64_t StartRequest = 0;
  bool StartSent = false;
  unsigned long Start = 0;
  TLine Walk;    // the walk back
  TLine Back;    // the count's reads of the pixels the walk goes back over
  TLine On;      // the count on from the point
  int Same = 0;  // pixels of the start colour read so far
};
static TRun Runs[2];

// The read the measuring code makes next, as far as the reads so far tell.
enum class TStep { Idle, Start, Walk, Count };
static TStep Step = TStep::Idle;
static int Current = 0;  // the run being read: 0 the width, 1 the height
static int Index = 0;    // Walk: the pixel Index + 1 back; Count: Index from the point

// The read-ahead's shape, chosen by measurement (bench/bench_span): how far
// ahead a line being read starts, and how much further per pixel of its run
// read so far (in percent); how far ahead the lines read later are asked for
// (the count on from the point during the walk, and the height during the
// width), and how fast those requests are sent, per read; and how far the
// count's requests for the pixels the walk goes back over lag behind the walk.
static const int FirstWindow = 24;
static const int GrowPercent = 25;
static const int LaterWindow = 16;
static const int LaterPerRead = 1;
static const int BackShare = 2;  // sent half as far ahead as the walk's
static int MovementReads = 0;    // reads made in this movement so far

static void StartMovement(int X, int Y) {
  int RootW = DisplayWidth(Dpy, Scr), RootH = DisplayHeight(Dpy, Scr);
  for (int I = 0; I < 2; ++I) {
    TRun& R = Runs[I];
    R = TRun();
    R.Vertical = I == 1;
    R.X = X;
    R.Y = Y;
    R.Along = R.Vertical ? Y - OriginY() : X - OriginX();
    R.Far = GetSystemMetrics(R.Vertical ? SM_CYSCREEN : SM_CXSCREEN);
    int RootAt = R.Vertical ? Y : X;
    R.Walk.Room = R.Along > 0 ? std::min(R.Along, RootAt) : 0;
    R.Back.Room = R.Walk.Room;
    R.On.Room = std::max(0, std::min(R.Far - R.Along, (R.Vertical ? RootH : RootW) - RootAt));
  }
  Current = 0;
  MovementReads = 0;
  Step = TStep::Start;
  Index = 0;
}

static void PixelAt(const TRun& R, int Offset, int& X, int& Y) {
  X = R.X + (R.Vertical ? 0 : Offset);
  Y = R.Y + (R.Vertical ? Offset : 0);
}

// The request sent ahead for the read expected next, if any.
static bool SentAhead(std::uint64_t& Number) {
  const TRun& R = Runs[Current];
  const std::vector<std::uint64_t>* Line = nullptr;
  int I = 0;
  switch (Step) {
    case TStep::Idle:
      return false;
    case TStep::Start:
      Number = R.StartRequest;
      return R.StartSent;
    case TStep::Walk:
      Line = &R.Walk.Request, I = Index;
      break;
    case TStep::Count:
      if (Index < 0)
        Line = &R.Back.Request, I = -1 - Index;
      else
        Line = &R.On.Request, I = Index;
      break;
  }
  if (I >= static_cast<int>(Line->size())) return false;
  Number = (*Line)[I];
  return true;
}

static bool IsExpected(int X, int Y) {
  if (Step == TStep::Idle) return false;
  const TRun& R = Runs[Current];
  int Offset = Step == TStep::Start ? 0 : Step == TStep::Walk ? -1 - Index : Index;
  int EX, EY;
  PixelAt(R, Offset, EX, EY);
  return EX == X && EY == Y;
}

static void RunDone() {
  TRun& R = Runs[Current];
  for (TLine* L : {&R.Walk, &R.Back, &R.On})
    for (std::uint64_t N : L->Request) Drop(N);
  ForgetDone();
  if (Current == 0) {
    Current = 1;
    Step = TStep::Start;
    Index = 0;
  } else {
    Step = TStep::Idle;  // the next movement's point cannot be foreseen
    DropAll();
  }
}

static void StartCount(int Offset) {
  TRun& R = Runs[Current];
  Step = TStep::Count;
  Index = Offset;
  if (R.Along + Offset >= R.Far) RunDone();
}

// Moves the expectation on past the read just made, which gave Pixel.
static void Follow(unsigned long Pixel) {
  TRun& R = Runs[Current];
  switch (Step) {
    case TStep::Idle:
      return;
    case TStep::Start:
      R.Start = Pixel;
      if (R.Along > 0) {
        Step = TStep::Walk;
        Index = 0;
      } else {
        StartCount(0);
      }
      return;
    case TStep::Walk:
      if (Pixel != R.Start) {
        StartCount(-Index);  // from the pixel after this one
      } else {
        ++R.Same;
        if (R.Along - 1 - Index > 0)
          ++Index;
        else
          StartCount(-1 - Index);  // from this pixel at the display's edge
      }
      return;
    case TStep::Count:
      if (Pixel == R.Start) ++R.Same;
      if (Pixel == R.Start && R.Along + Index + 1 < R.Far)
        ++Index;
      else
        RunDone();
      return;
  }
}

// Sends requests along a line until Want of them are out, at most its room.
static bool Extend(TRun& R, TLine& L, int Want, int Direction) {
  Want = std::min(Want, L.Room);
  bool Any = false;
  for (int I = static_cast<int>(L.Request.size()); I < Want; ++I) {
    int X, Y;
    PixelAt(R, Direction > 0 ? I : -1 - I, X, Y);
    L.Request.push_back(Ask(X, Y));
    Any = true;
  }
  return Any;
}

// How far ahead of its reads a line being read is kept: further as its run
// proves long, where what the run's end wastes stays small against its cost.
static int Lookahead(const TRun& R) {
  return std::min(MaxAhead, FirstWindow + R.Same * GrowPercent / 100);
}

// Keeps requests out for the reads most likely to come. Along the run being
// read, both ways from the point, as far ahead as its length so far suggests;
// along the height, while the width is still being read, a few.
static bool Keep(TRun& R, TLine& L, int Read, int Ahead, int Direction) {
  int Out = static_cast<int>(L.Request.size()) - Read;
  if (Out > Ahead - Ahead / 4) return false;
  return Extend(R, L, Read + Ahead, Direction);
}

static void SendAhead() {
  bool Any = false;
  for (int I = Current; I < 2 && Step != TStep::Idle; ++I) {
    TRun& R = Runs[I];
    if (!R.StartSent) {
      R.StartRequest = Ask(R.X, R.Y);
      R.StartSent = true;
      Any = true;
    }
    bool Here = I == Current;
    int W = Here ? Lookahead(R) : std::min(MaxAhead, LaterWindow);
    // Lines read later get theirs a few at a time, so as not to hold up
    // those of the line being read behind them.
    int Later = std::min(W, MovementReads * LaterPerRead);
    if (Here && Step == TStep::Count) {
      Any |= Keep(R, R.On, std::max(0, Index), W, 1);
    } else if (Here) {
      // The count goes back over what the walk passed only once the walk ends:
      // its requests can lag behind the walk's.
      Any |= Keep(R, R.Walk, Index, W, -1);
      Any |= Keep(R, R.Back, Index, (W + BackShare - 1) / BackShare, -1);
      Any |= Keep(R, R.On, 0, Later, 1);
    } else {
      Any |= Keep(R, R.Walk, 0, Later, -1);
      Any |= Keep(R, R.Back, 0, Later, -1);
      Any |= Keep(R, R.On, 0, Later, 1);
    }
  }
  if (Any) xcb_flush(Conn);
}

void SetReadAhead(int Depth) {
  if (Conn) DropAll();
  Step = TStep::Idle;
  MaxAhead = Depth < 0 ? 0 : Depth;
}

int ReadAhead() { return MaxAhead; }

void PixelReadCounts(long& RequestCount, long& WaitCount, long& DroppedCount) {
  RequestCount = Requests;
  WaitCount = Waits;
  DroppedCount = Dropped;
}

COLORREF ReadRootPixel(int X, int Y) {
  if (!Conn) Setup();
  if (MaxAhead == 0) return ToColorRef(Take(Ask(X, Y), X, Y));
  if (!IsExpected(X, Y)) {
    DropAll();
    StartMovement(X, Y);
    SendAhead();  // the walk's first requests go out before the first reply is waited for
  }
  std::uint64_t Number;
  if (!SentAhead(Number)) Number = Ask(X, Y);
  unsigned long Pixel = Take(Number, X, Y);
  ++MovementReads;
  Follow(Pixel);
  SendAhead();
  return ToColorRef(Pixel);
}

}  // namespace x11
