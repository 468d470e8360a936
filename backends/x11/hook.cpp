// The journal-record hook on the RECORD extension.
//
// The context is made on our main connection and enabled on a second one,
// the data connection, whose replies carry every input event of the server.
// The message loop reads them when that connection's fd is readable and
// hands them, one per ProcessMessage, to the hook procedure as EVENTMSG
// records, on the program's one thread.
#include <X11/XKBlib.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <deque>

#include "backends/x11/wayland/source.h"
#include "backends/x11/x11.h"
#include "winapi/winapi.h"

namespace x11 {

static Display* Data = nullptr;
static XRecordContext Context = 0;
static HOOKPROC Proc = nullptr;
static HHOOK const Handle = reinterpret_cast<HHOOK>(static_cast<std::uintptr_t>(0x4EC0));

// One recorded event as it came: an X event type, its detail (button or key
// code), the root position and the server time.
struct TRecorded {
  int Type;
  unsigned Detail;
  int RootX, RootY;
  unsigned long Time;
};
static std::deque<TRecorded> Queue;

static void OnRecorded(XPointer, XRecordInterceptData* D) {
  if (D->category == XRecordFromServer && D->data && D->data_len * 4 >= 24) {
    const unsigned char* B = D->data;
    std::int16_t X, Y;
    std::memcpy(&X, B + 20, 2);
    std::memcpy(&Y, B + 22, 2);
    TRecorded R{B[0] & 0x7F, B[1], X, Y, D->server_time};
    // A movement that is still waiting when a newer one comes is not worth
    // measuring: the system's input queue merges them the same way.
    if (R.Type == MotionNotify && !Queue.empty() && Queue.back().Type == MotionNotify)
      Queue.back() = R;
    else
      Queue.push_back(R);
  }
  XRecordFreeData(D);
}

int RecordFd() { return Data ? ConnectionNumber(Data) : -1; }

void ReadRecorded() {
  wayland::Dispatch();
  if (!Data) return;
  pollfd P{ConnectionNumber(Data), POLLIN, 0};
  // Everything already sent, so that a backlog of movements merges into one;
  // bounded, so that a pointer that never rests cannot keep us here.
  for (int Round = 0; Round < 64 && Data; ++Round) {
    XRecordProcessReplies(Data);
    if (poll(&P, 1, 0) <= 0) break;
  }
}

bool RecordedPending() { return Proc && (!Queue.empty() || wayland::MovementPending()); }

// The system's virtual-key code for a key, as far as it has one.
static unsigned VirtualKey(unsigned Keycode) {
  KeySym S = XkbKeycodeToKeysym(Dpy, static_cast<KeyCode>(Keycode), 0, 0);
  if (S >= XK_a && S <= XK_z) return static_cast<unsigned>(S - XK_a + 'A');
  if ((S >= XK_0 && S <= XK_9) || S == XK_space) return static_cast<unsigned>(S);
  if (S >= XK_F1 && S <= XK_F24) return static_cast<unsigned>(0x70 + (S - XK_F1));
  switch (S) {
    case XK_BackSpace:
      return 0x08;
    case XK_Tab:
      return 0x09;
    case XK_Return:
    case XK_KP_Enter:
      return 0x0D;
    case XK_Shift_L:
      return 0xA0;
    case XK_Shift_R:
      return 0xA1;
    case XK_Control_L:
      return 0xA2;
    case XK_Control_R:
      return 0xA3;
    case XK_Alt_L:
      return 0xA4;
    case XK_Alt_R:
      return 0xA5;
    case XK_Pause:
      return 0x13;
    case XK_Caps_Lock:
      return 0x14;
    case XK_Escape:
      return 0x1B;
    case XK_Prior:
      return 0x21;
    case XK_Next:
      return 0x22;
    case XK_End:
      return 0x23;
    case XK_Home:
      return 0x24;
    case XK_Left:
      return 0x25;
    case XK_Up:
      return 0x26;
    case XK_Right:
      return 0x27;
    case XK_Down:
      return 0x28;
    case XK_Insert:
      return 0x2D;
    case XK_Delete:
      return 0x2E;
    case XK_Super_L:
      return 0x5B;
    case XK_Super_R:
      return 0x5C;
    default:
      return 0;
  }
}

static bool ToEventMsg(const TRecorded& R, EVENTMSG& M) {
  M = EVENTMSG{};
  M.time = static_cast<DWORD>(R.Time);
  M.paramL = static_cast<UINT>(R.RootX - OriginX());
  M.paramH = static_cast<UINT>(R.RootY - OriginY());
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

bool DeliverRecorded() {
  if (!RecordedPending()) return false;
  EVENTMSG M{};
  if (POINT P; wayland::TakeMovement(P, M.time)) {  // already in screen coordinates
    M.message = WM_MOUSEMOVE, M.paramL = static_cast<UINT>(P.x), M.paramH = static_cast<UINT>(P.y);
    Proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&M));
    return true;
  }
  TRecorded R = Queue.front();
  Queue.pop_front();
  if (ToEventMsg(R, M)) Proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&M));
  return true;
}

// Called on a fatal error: closing the data connection ends the recording
// even when the main connection can take no more requests. While a context
// is still enabled on it, the server answers nothing else there, so a polite
// close (which waits for a reply) would hang: cut the socket instead.
void DropRecordConnection() {
  Display* D = Data;
  Data = nullptr;
  Proc = nullptr;
  if (!D) return;
  if (Context)
    shutdown(ConnectionNumber(D), SHUT_RDWR);
  else
    XCloseDisplay(D);
}

static HHOOK Refuse(const char* Why) {
  warn("cannot install the input recording hook: %s", Why);
  return nullptr;
}

}  // namespace x11

using namespace x11;

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  if (idHook != WH_JOURNALRECORD || !lpfn || dwThreadId != 0)
    return Refuse("only a journal-record hook for all threads is offered");
  if (Proc) return Refuse("a recording hook is already installed");
  if (wayland::Active()) {  // movements come from the screen cast, not RECORD
    wayland::Start([] {
      for (TWin* W : AllWins())
        if (W->Mapped && !W->Gone) AddDamage(*W, {0, 0, W->W, W->H});
    });
    Proc = lpfn;
    return Handle;
  }
  Connect();
  int Opcode, Event, Error, Major = 0, Minor = 0;
  // Asked plainly first: libXtst would print its own complaint.
  if (!XQueryExtension(Dpy, "RECORD", &Opcode, &Event, &Error) ||
      !XRecordQueryVersion(Dpy, &Major, &Minor))
    return Refuse("the X server has no RECORD extension");
  Data = XOpenDisplay(DisplayString(Dpy));
  if (!Data) return Refuse("cannot open a second connection to the X server");
  XRecordRange* Range = XRecordAllocRange();
  if (!Range) die("out of memory");
  Range->device_events.first = KeyPress;
  Range->device_events.last = MotionNotify;
  XRecordClientSpec Clients = XRecordAllClients;
  Context = XRecordCreateContext(Dpy, 0, &Clients, 1, &Range, 1);
  XFree(Range);
  if (!Context) {
    DropRecordConnection();
    return Refuse("the X server refused a recording context");
  }
  XSync(Dpy, False);
  if (!XRecordEnableContextAsync(Data, Context, OnRecorded, nullptr)) {
    XRecordFreeContext(Dpy, Context);
    Context = 0;
    DropRecordConnection();
    return Refuse("the X server refused to start recording");
  }
  XFlush(Data);
  Proc = lpfn;
  return Handle;
}

// There is never another hook after ours on this system.
LRESULT WINAPI CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  if (hhk != Handle || !Proc) return 0;
  if (wayland::Active()) {
    wayland::Stop();
    Proc = nullptr;
    return 1;
  }
  XRecordDisableContext(Dpy, Context);
  XRecordFreeContext(Dpy, Context);
  XSync(Dpy, False);
  Context = 0;
  DropRecordConnection();
  Queue.clear();
  return 1;
}
