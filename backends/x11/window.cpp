// Top-level windows: creation, window-manager hints, and the events that
// reach them.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "backends/x11/x11.h"

using backend::TEventKind;

using backend::TWindowEvent;
using backend::TWindowKind;
using backend::TWindowParams;
using backend::WindowId;

namespace x11 {

static std::map<Window, std::unique_ptr<TWin>> Wins;
static std::string AppTitle = "Tavelo";

TWin* FindWin(Window Id) {
  auto I = Wins.find(Id);
  return I == Wins.end() ? nullptr : I->second.get();
}

std::vector<TWin*> AllWins() {
  std::vector<TWin*> All;
  for (auto& [Id, W] : Wins) All.push_back(W.get());
  return All;
}

// A window of ours that still exists on the server.
static TWin* Live(WindowId Window) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  return W && !W->Gone ? W : nullptr;
}

static void SetAtoms(Window Id, const char* Property, const std::vector<const char*>& Names) {
  std::vector<Atom> Atoms;
  for (const char* N : Names) Atoms.push_back(AtomOf(N));
  XChangeProperty(Dpy, Id, AtomOf(Property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Atoms.data()), static_cast<int>(Atoms.size()));
}

void MoveResize(const TWin& W) {
  XMoveResizeWindow(Dpy, W.Id, W.X - W.FrameLeft, W.Y - W.FrameTop, static_cast<unsigned>(W.W),
                    static_cast<unsigned>(W.H));
}

void SetSizeHints(const TWin& W) {
  XSizeHints* H = XAllocSizeHints();
  H->flags = USPosition | PPosition | PSize;
  H->x = W.X - W.FrameLeft;
  H->y = W.Y - W.FrameTop;
  H->width = W.W;
  H->height = W.H;
  if (!W.Sizeable) {
    H->flags |= PMinSize | PMaxSize;
    H->min_width = H->max_width = W.W;
    H->min_height = H->max_height = W.H;
  }
  XSetWMNormalHints(Dpy, W.Id, H);
  XFree(H);
}

// The decorations and functions a window manager offers, in Motif terms.
static void SetMotifHints(const TWin& W, const TWindowParams& P) {
  enum { FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32 };
  enum {
    DecBorder = 2,
    DecResizeH = 4,
    DecTitle = 8,
    DecMenu = 16,
    DecMinimize = 32,
    DecMaximize = 64
  };
  long Hints[5] = {1 | 2, FuncMove, DecBorder | DecTitle, 0, 0};
  if (W.Sizeable) {
    Hints[1] |= FuncResize;
    Hints[2] |= DecResizeH;
  }
  if (P.SystemMenu) {
    Hints[1] |= FuncClose;
    Hints[2] |= DecMenu;
  }
  if (P.MinimizeBox) {
    Hints[1] |= FuncMinimize;
    Hints[2] |= DecMinimize;
  }
  if (P.MaximizeBox && W.Sizeable) {
    Hints[1] |= FuncMaximize;
    Hints[2] |= DecMaximize;
  }
  Atom A = AtomOf("_MOTIF_WM_HINTS");
  XChangeProperty(Dpy, W.Id, A, A, 32, PropModeReplace, reinterpret_cast<unsigned char*>(Hints), 5);
}

static void SetIcon(Window Id) {
  static std::vector<unsigned long> Argb;
  static bool Tried = false;
  if (!Tried) {
    Tried = true;
    if (!LoadIcon(Argb)) Argb.clear();
  }
  if (Argb.empty()) return;
  XChangeProperty(Dpy, Id, AtomOf("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Argb.data()), static_cast<int>(Argb.size()));
}

static void SetTitle(Window Id, const std::string& Caption) {
  std::string Utf8 = ToUtf8(Caption);
  XChangeProperty(Dpy, Id, AtomOf("_NET_WM_NAME"), AtomOf("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Utf8.data()),
                  static_cast<int>(Utf8.size()));
  XStoreName(Dpy, Id, Caption.c_str());
}

}  // namespace x11

using namespace x11;

WindowId backend::NewWindow(const TWindowParams& P) {
  Connect();
  auto W = std::make_unique<TWin>();
  W->Kind = P.Kind;
  W->Sizeable = P.Kind == TWindowKind::Main ? P.Sizeable : false;
  W->StayOnTop = P.StayOnTop;
  W->X = P.ClientBounds.Left + OriginX();
  W->Y = P.ClientBounds.Top + OriginY();
  W->W = P.ClientBounds.Width() > 0 ? P.ClientBounds.Width() : 1;
  W->H = P.ClientBounds.Height() > 0 ? P.ClientBounds.Height() : 1;

  XSetWindowAttributes A{};
  A.background_pixmap = None;  // every paint comes from the back buffer: no flash of background
  A.bit_gravity = NorthWestGravity;
  A.colormap = Cmap;
  A.border_pixel = 0;
  A.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | LeaveWindowMask | PropertyChangeMask;
  W->Id = XCreateWindow(Dpy, Root, W->X, W->Y, static_cast<unsigned>(W->W),
                        static_cast<unsigned>(W->H), 0, x11::Depth, InputOutput, Vis,
                        CWBackPixmap | CWBitGravity | CWColormap | CWBorderPixel | CWEventMask, &A);

  XClassHint Class{const_cast<char*>("tavelo"), const_cast<char*>("Tavelo")};
  XSetClassHint(Dpy, W->Id, &Class);
  XWMHints Hints{};
  Hints.flags = InputHint | StateHint;
  Hints.input = True;
  Hints.initial_state = NormalState;
  XSetWMHints(Dpy, W->Id, &Hints);
  XSetIconName(Dpy, W->Id, AppTitle.c_str());
  Atom Delete = AtomOf("WM_DELETE_WINDOW");
  XSetWMProtocols(Dpy, W->Id, &Delete, 1);
  long Pid = getpid();
  XChangeProperty(Dpy, W->Id, AtomOf("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Pid), 1);
  SetAtoms(
      W->Id, "_NET_WM_WINDOW_TYPE",
      {P.Kind == TWindowKind::Main ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL"});
  if (W->StayOnTop) SetAtoms(W->Id, "_NET_WM_STATE", {"_NET_WM_STATE_ABOVE"});
  SetMotifHints(*W, P);
  SetSizeHints(*W);
  SetTitle(W->Id, P.Caption);
  SetIcon(W->Id);
  AddDamage(*W, {0, 0, W->W, W->H});

  Window Id = W->Id;
  Wins[Id] = std::move(W);
  return Id;
}

void backend::FreeWindow(WindowId Window) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (!W) return;
  FreePaintResources(*W);
  if (!W->Gone) XDestroyWindow(Dpy, W->Id);
  Wins.erase(W->Id);
  XFlush(Dpy);
}

void backend::ShowWindowNow(WindowId Window, bool Show) {
  TWin* W = Live(Window);
  if (!W || W->Mapped == Show) return;
  W->Mapped = Show;
  if (Show) {
    SetSizeHints(*W);  // the window manager places it where the form says
    XMapRaised(Dpy, W->Id);
    AddDamage(*W, {0, 0, W->W, W->H});
  } else {
    XWithdrawWindow(Dpy, W->Id, Scr);
  }
  XFlush(Dpy);
}

void backend::SetWindowClientBounds(WindowId Window, const TRect& R) {
  TWin* W = Live(Window);
  if (!W) return;
  W->X = R.Left + OriginX() + W->FrameLeft;
  W->Y = R.Top - W->MenuHeight + OriginY() + W->FrameTop;
  W->W = R.Width() > 0 ? R.Width() : 1;
  W->H = (R.Height() > 0 ? R.Height() : 0) + W->MenuHeight;
  if (W->H < 1) W->H = 1;
  SetSizeHints(*W);
  MoveResize(*W);
  AddDamage(*W, {0, 0, W->W, W->H});
}

void backend::SetWindowCaption(WindowId Window, const std::string& Caption) {
  if (TWin* W = Live(Window)) SetTitle(W->Id, Caption);
}

void backend::SetWindowStayOnTop(WindowId Window, bool OnTop) {
  TWin* W = Live(Window);
  if (!W || W->StayOnTop == OnTop) return;
  W->StayOnTop = OnTop;
  if (!W->Mapped) {
    if (OnTop)
      SetAtoms(W->Id, "_NET_WM_STATE", {"_NET_WM_STATE_ABOVE"});
    else
      XDeleteProperty(Dpy, W->Id, AtomOf("_NET_WM_STATE"));
    return;
  }
  // A mapped window's state belongs to the window manager: ask it.
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = W->Id;
  E.xclient.message_type = AtomOf("_NET_WM_STATE");
  E.xclient.format = 32;
  E.xclient.data.l[0] = OnTop ? 1 : 0;
  E.xclient.data.l[1] = static_cast<long>(AtomOf("_NET_WM_STATE_ABOVE"));
  E.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  if (OnTop) XRaiseWindow(Dpy, W->Id);
  XFlush(Dpy);
}

void backend::SetWindowEnabled(WindowId Window, bool Enabled) {
  if (TWin* W = Live(Window)) {
    W->Enabled = Enabled;
    if (!Enabled && W->MenuPressed >= 0) {
      W->MenuPressed = -1;
      AddDamage(*W, {0, 0, W->W, W->MenuHeight});
    }
  }
}

void backend::SetWindowCursor(WindowId Window, TCursor Cursor) {
  TWin* W = Live(Window);
  if (!W) return;
  static std::map<unsigned, ::Cursor> Made;
  unsigned Shape;
  switch (Cursor) {
    case crHandPoint:
      Shape = XC_hand2;
      break;
    case crArrow:
      Shape = XC_left_ptr;
      break;
    case crCross:
      Shape = XC_crosshair;
      break;
    case crIBeam:
      Shape = XC_xterm;
      break;
    case crHourGlass:
      Shape = XC_watch;
      break;
    default:
      XUndefineCursor(Dpy, W->Id);
      return;
  }
  if (!Made.count(Shape)) Made[Shape] = XCreateFontCursor(Dpy, Shape);
  XDefineCursor(Dpy, W->Id, Made[Shape]);
}

// The window manager draws the frame; the window we make is the client area
// (with our menu bar), so there is no frame of our own to account for.
TRect backend::FrameInsets(const TWindowParams&) { return {0, 0, 0, 0}; }

WindowId backend::WindowAtPoint(TPoint P) {
  Connect();
  int RX = P.X + OriginX(), RY = P.Y + OriginY();
  for (TWin* W : AllWins())
    if (W->Mapped && !W->Gone && RX >= W->X && RX < W->X + W->W && RY >= W->Y + W->MenuHeight &&
        RY < W->Y + W->H)
      return W->Id;
  return 0;
}

TPoint backend::ScreenToClient(WindowId Window, TPoint P) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (!W) return P;
  return {P.X + OriginX() - W->X, P.Y + OriginY() - W->Y - W->MenuHeight};
}

void backend::SetApplicationTitle(const std::string& Title) {
  AppTitle = Title;
  if (!Dpy) return;
  for (TWin* W : AllWins())
    if (!W->Gone) XSetIconName(Dpy, W->Id, Title.c_str());
}
