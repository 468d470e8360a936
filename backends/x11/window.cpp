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
static const unsigned DoubleClickMs = 500;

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

static void Dispatch(Window Id, const TWindowEvent& E) { vcl::DispatchWindowEvent(Id, E); }

static void SetAtoms(Window Id, const char* Property, const std::vector<const char*>& Names) {
  std::vector<Atom> Atoms;
  for (const char* N : Names) Atoms.push_back(AtomOf(N));
  XChangeProperty(Dpy, Id, AtomOf(Property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Atoms.data()), static_cast<int>(Atoms.size()));
}

void SetSizeHints(const TWin& W) {
  XSizeHints* H = XAllocSizeHints();
  H->flags = USPosition | PPosition | PSize;
  H->x = W.X;
  H->y = W.Y;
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
  enum { DecBorder = 2, DecResizeH = 4, DecTitle = 8, DecMenu = 16, DecMinimize = 32, DecMaximize = 64 };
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
                 PointerMotionMask | LeaveWindowMask;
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
  SetAtoms(W->Id, "_NET_WM_WINDOW_TYPE",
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
  W->X = R.Left + OriginX();
  W->Y = R.Top - W->MenuHeight + OriginY();
  W->W = R.Width() > 0 ? R.Width() : 1;
  W->H = (R.Height() > 0 ? R.Height() : 0) + W->MenuHeight;
  if (W->H < 1) W->H = 1;
  SetSizeHints(*W);
  XMoveResizeWindow(Dpy, W->Id, W->X, W->Y, static_cast<unsigned>(W->W),
                    static_cast<unsigned>(W->H));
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
    case crHandPoint: Shape = XC_hand2; break;
    case crArrow: Shape = XC_left_ptr; break;
    case crCross: Shape = XC_crosshair; break;
    case crIBeam: Shape = XC_xterm; break;
    case crHourGlass: Shape = XC_watch; break;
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

namespace x11 {

static TShiftState ShiftOf(unsigned State) {
  TShiftState S;
  if (State & ShiftMask) S = S + ssShift;
  if (State & ControlMask) S = S + ssCtrl;
  if (State & Mod1Mask) S = S + ssAlt;
  if (State & Button1Mask) S = S + ssLeft;
  if (State & Button2Mask) S = S + ssMiddle;
  if (State & Button3Mask) S = S + ssRight;
  return S;
}

static bool ButtonOf(unsigned X, TMouseButton& B) {
  switch (X) {
    case Button1: B = mbLeft; return true;
    case Button2: B = mbMiddle; return true;
    case Button3: B = mbRight; return true;
    default: return false;  // wheel and side buttons have no mouse event here
  }
}

static void OnConfigure(TWin& W, XConfigureEvent& C) {
  int X = C.x, Y = C.y;
  if (!C.send_event) {  // relative to a window manager's frame: ask where we are
    Window Child;
    XTranslateCoordinates(Dpy, W.Id, Root, 0, 0, &X, &Y, &Child);
  }
  bool Moved = X != W.X || Y != W.Y, Resized = C.width != W.W || C.height != W.H;
  W.X = X;
  W.Y = Y;
  W.W = C.width;
  W.H = C.height;
  Window Id = W.Id;
  if (Resized) {
    AddDamage(W, {0, 0, W.W, W.H});
    TWindowEvent E;
    E.Kind = TEventKind::Resize;
    E.Width = W.W;
    E.Height = W.H - W.MenuHeight;
    Dispatch(Id, E);
  }
  TWin* Still = FindWin(Id);
  if (Moved && Still) {
    TWindowEvent E;
    E.Kind = TEventKind::Move;
    E.X = Still->X - OriginX();
    E.Y = Still->Y + Still->MenuHeight - OriginY();
    Dispatch(Id, E);
  }
}

static void OnButton(TWin& W, XButtonEvent& B) {
  if (!W.Enabled) return;
  Window Id = W.Id;
  bool Press = B.type == ButtonPress;
  if (B.y < W.MenuHeight || (!Press && W.MenuPressed >= 0)) {
    int Item = MenuItemAt(W, B.x, B.y);
    if (Press) {
      if (B.button != Button1) return;
      W.MenuPressed = Item;
    } else {
      int Pressed = W.MenuPressed;
      W.MenuPressed = -1;
      AddDamage(W, {0, 0, W.W, W.MenuHeight});
      if (Item >= 0 && Item == Pressed) {
        PaintWin(Id);  // the bar looks released before the item's handler runs
        TWindowEvent E;
        E.Kind = TEventKind::MenuChoose;
        E.Index = Item;
        Dispatch(Id, E);
      }
      return;
    }
    AddDamage(W, {0, 0, W.W, W.MenuHeight});
    return;
  }
  TMouseButton Button;
  if (!ButtonOf(B.button, Button)) return;
  TWindowEvent E;
  E.Kind = Press ? TEventKind::MouseDown : TEventKind::MouseUp;
  E.X = B.x;
  E.Y = B.y - W.MenuHeight;
  E.Button = Button;
  E.Shift = ShiftOf(B.state);
  if (Press) {
    E.Shift = E.Shift + (Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
    if (W.LastPressTime && B.button == W.LastPressButton && B.time - W.LastPressTime < DoubleClickMs &&
        std::abs(B.x - W.LastPressX) <= 4 && std::abs(B.y - W.LastPressY) <= 4) {
      E.Shift = E.Shift + ssDouble;
      W.LastPressTime = 0;  // a third press starts over
    } else {
      W.LastPressTime = B.time ? B.time : 1;
      W.LastPressButton = B.button;
      W.LastPressX = B.x;
      W.LastPressY = B.y;
    }
  }
  Dispatch(Id, E);
}

static void OnMotion(TWin& W, XMotionEvent& M) {
  // Only the newest position matters.
  XEvent Next;
  while (XCheckTypedWindowEvent(Dpy, W.Id, MotionNotify, &Next)) M = Next.xmotion;
  if (!W.Enabled || M.y < W.MenuHeight) return;
  TWindowEvent E;
  E.Kind = TEventKind::MouseMove;
  E.X = M.x;
  E.Y = M.y - W.MenuHeight;
  E.Shift = ShiftOf(M.state);
  Dispatch(W.Id, E);
}

void HandleWindowXEvent(XEvent& E) {
  TWin* W = FindWin(E.xany.window);
  if (!W) return;
  switch (E.type) {
    case Expose:
      AddDamage(*W, {E.xexpose.x, E.xexpose.y, E.xexpose.x + E.xexpose.width,
                     E.xexpose.y + E.xexpose.height});
      break;
    case ConfigureNotify:
      OnConfigure(*W, E.xconfigure);
      break;
    case ButtonPress:
    case ButtonRelease:
      OnButton(*W, E.xbutton);
      break;
    case MotionNotify:
      OnMotion(*W, E.xmotion);
      break;
    case ClientMessage:
      if (E.xclient.message_type == AtomOf("WM_PROTOCOLS") &&
          static_cast<Atom>(E.xclient.data.l[0]) == AtomOf("WM_DELETE_WINDOW") && W->Enabled) {
        TWindowEvent C;
        C.Kind = TEventKind::Close;
        Dispatch(W->Id, C);
      }
      break;
    case DestroyNotify:
      // Destroyed by someone else: nothing more may be asked of it; treat it as closed.
      if (E.xdestroywindow.window == W->Id) {
        W->Gone = true;
        W->Mapped = false;
        TWindowEvent C;
        C.Kind = TEventKind::Close;
        Dispatch(E.xdestroywindow.window, C);
      }
      break;
    default:
      break;
  }
}

}  // namespace x11
