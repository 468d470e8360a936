// The X server's input for the journal-record hook, through the RECORD
// extension.
//
// The context is made on our main connection and enabled on a second one,
// the data connection, whose replies carry every input event of the server.
// The message loop reads them when that connection's fd is readable and the
// hook hands them, one per ProcessMessage, to the hook procedure.
#include <X11/XKBlib.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "backends/x11/x11.h"

namespace x11 {

static void OnRecorded(XPointer, XRecordInterceptData* D) {
  if (D->category == XRecordFromServer && D->data && D->data_len * 4 >= 24) {
    const unsigned char* B = D->data;
    std::int16_t RootX, RootY;
    std::memcpy(&RootX, B + 20, 2);
    std::memcpy(&RootY, B + 22, 2);
    TRecorded R{B[0] & 0x7F, B[1], RootX, RootY, D->server_time};
    backend::QueueInput(X11.Recording.Queue, R,
                        [](const TRecorded& Input) { return Input.Type == MotionNotify; });
  }
  XRecordFreeData(D);
}

bool StartRecording(std::string& Why) {
  TRecording& Rec = X11.Recording;
  int Opcode, Event, Error, Major = 0, Minor = 0;
  // Asked plainly first: libXtst would print its own complaint.
  if (!XQueryExtension(X11.Dpy, "RECORD", &Opcode, &Event, &Error) ||
      !XRecordQueryVersion(X11.Dpy, &Major, &Minor)) {
    Why = "the X server has no RECORD extension";
    return false;
  }
  Rec.Data = XOpenDisplay(DisplayString(X11.Dpy));
  if (!Rec.Data) {
    Why = "cannot open a second connection to the X server";
    return false;
  }
  XRecordRange* Range = XRecordAllocRange();
  if (!Range) vcl::Fatal("out of memory");
  Range->device_events.first = KeyPress;
  Range->device_events.last = MotionNotify;
  XRecordClientSpec Clients = XRecordAllClients;
  Rec.Context = XRecordCreateContext(X11.Dpy, 0, &Clients, 1, &Range, 1);
  XFree(Range);
  if (!Rec.Context) {
    CloseRecordingConnection();
    Why = "the X server refused a recording context";
    return false;
  }
  XSync(X11.Dpy, False);
  if (!XRecordEnableContextAsync(Rec.Data, Rec.Context, OnRecorded, nullptr)) {
    XRecordFreeContext(X11.Dpy, Rec.Context);
    Rec.Context = 0;
    CloseRecordingConnection();
    Why = "the X server refused to start recording";
    return false;
  }
  XFlush(Rec.Data);
  return true;
}

void StopRecording() {
  TRecording& Rec = X11.Recording;
  XRecordDisableContext(X11.Dpy, Rec.Context);
  XRecordFreeContext(X11.Dpy, Rec.Context);
  XSync(X11.Dpy, False);
  Rec.Context = 0;
  CloseRecordingConnection();
  Rec.Queue.clear();
}

// Also called on a fatal error: closing the data connection ends the
// recording even when the main connection can take no more requests. While
// a context is still enabled on it, the server answers nothing else there,
// so a polite close (which waits for a reply) would hang: cut the socket.
void CloseRecordingConnection() {
  TRecording& Rec = X11.Recording;
  Display* D = Rec.Data;
  Rec.Data = nullptr;
  if (!D) return;
  if (Rec.Context)
    shutdown(ConnectionNumber(D), SHUT_RDWR);
  else
    XCloseDisplay(D);
}

int RecordingFd() { return X11.Recording.Data ? ConnectionNumber(X11.Recording.Data) : -1; }

void ReadRecording() {
  TRecording& Rec = X11.Recording;
  if (!Rec.Data) return;
  pollfd P{ConnectionNumber(Rec.Data), POLLIN, 0};
  // Everything already sent, so that a backlog of movements merges into one;
  // bounded, so that a pointer that never rests cannot keep us here.
  for (int Round = 0; Round < 64 && Rec.Data; ++Round) {
    XRecordProcessReplies(Rec.Data);
    if (poll(&P, 1, 0) <= 0) break;
  }
}

// The system's virtual-key code for a key, as far as it has one.
static unsigned VirtualKey(unsigned Keycode) {
  KeySym S = XkbKeycodeToKeysym(X11.Dpy, static_cast<KeyCode>(Keycode), 0, 0);
  if (S >= XK_a && S <= XK_z) return static_cast<unsigned>(S - XK_a + 'A');
  if ((S >= XK_0 && S <= XK_9) || S == XK_space) return static_cast<unsigned>(S);
  if (S >= XK_F1 && S <= XK_F24) return static_cast<unsigned>(0x70 + (S - XK_F1));
  static const std::pair<KeySym, unsigned> Keys[] = {
      {XK_BackSpace, 0x08}, {XK_Tab, 0x09},     {XK_Return, 0x0D},    {XK_KP_Enter, 0x0D},
      {XK_Shift_L, 0xA0},   {XK_Shift_R, 0xA1}, {XK_Control_L, 0xA2}, {XK_Control_R, 0xA3},
      {XK_Alt_L, 0xA4},     {XK_Alt_R, 0xA5},   {XK_Pause, 0x13},     {XK_Caps_Lock, 0x14},
      {XK_Escape, 0x1B},    {XK_Prior, 0x21},   {XK_Next, 0x22},      {XK_End, 0x23},
      {XK_Home, 0x24},      {XK_Left, 0x25},    {XK_Up, 0x26},        {XK_Right, 0x27},
      {XK_Down, 0x28},      {XK_Insert, 0x2D},  {XK_Delete, 0x2E},    {XK_Super_L, 0x5B},
      {XK_Super_R, 0x5C},
  };
  for (auto [Sym, Code] : Keys)
    if (S == Sym) return Code;
  return 0;
}

// An event as the system's journal records it, in screen coordinates as the
// layout is now; false for events the journal has no message for.
static bool ToEventMsg(const TRecorded& R, EVENTMSG& M) {
  TPoint Point = RootToScreen(R.RootX, R.RootY);
  M = EVENTMSG{};
  M.time = static_cast<DWORD>(R.Time);
  M.paramL = static_cast<UINT>(Point.X);
  M.paramH = static_cast<UINT>(Point.Y);
  bool Down = R.Type == ButtonPress;
  switch (R.Type) {
    case MotionNotify:
      M.message = WM_MOUSEMOVE;
      return true;
    case ButtonPress:
    case ButtonRelease:
      switch (R.Detail) {
        case Button1:
          M.message = Down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
          return true;
        case Button2:
          M.message = Down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
          return true;
        case Button3:
          M.message = Down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
          return true;
        case 4:
        case 5:
        case 6:
        case 7:  // the wheel: one message per notch, none on release
          M.message = WM_MOUSEWHEEL;
          return Down;
        default:
          return false;
      }
    case KeyPress:
    case KeyRelease:
      M.message = R.Type == KeyPress ? WM_KEYDOWN : WM_KEYUP;
      M.paramL = VirtualKey(R.Detail) | (R.Detail - 8) << 8;
      M.paramH = 1;
      return true;
    default:
      return false;
  }
}

bool RecordedPending() { return !X11.Recording.Queue.empty(); }

bool NextRecorded(EVENTMSG& M) {
  std::deque<TRecorded>& Queue = X11.Recording.Queue;
  while (!Queue.empty()) {
    TRecorded R = Queue.front();
    Queue.pop_front();
    if (ToEventMsg(R, M)) return true;
  }
  return false;
}

}  // namespace x11
