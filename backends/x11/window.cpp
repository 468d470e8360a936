// Our top-level windows: creation, the hints a window manager reads (title,
// icon, type, border icons, size, stay-on-top), placement and the cursor.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "backends/x11/x11.h"

using backend::IsSizeable;
using backend::IsToolWindow;
using backend::TWindowParams;
using backend::WindowId;

namespace x11 {

// A window of ours that still exists on the server.
static TWin* Live(WindowId Window) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  return W && !W->Gone ? W : nullptr;
}

static void SetAtoms(Window Id, Atom Property, const std::vector<Atom>& Atoms) {
  XChangeProperty(X11.Dpy, Id, Property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Atoms.data()),
                  static_cast<int>(Atoms.size()));
}

static void MoveResize(const TWin& W) {
  XMoveResizeWindow(X11.Dpy, W.Id, W.Left, W.Top, static_cast<unsigned>(W.Width),
                    static_cast<unsigned>(W.Height));
}

// StaticGravity: a window manager keeps the window itself where we put it
// and draws its frame outside, so the client area is where the component
// layer asked (ICCCM 4.1.2.3; with the default NorthWestGravity the frame's
// corner would go there instead).
static void SetSizeHints(const TWin& W) {
  XSizeHints* H = XAllocSizeHints();
  H->flags = USPosition | PPosition | PSize | PWinGravity;
  H->x = W.Left;
  H->y = W.Top;
  H->width = W.Width;
  H->height = W.Height;
  H->win_gravity = StaticGravity;
  if (!IsSizeable(W.Kind)) {
    H->flags |= PMinSize | PMaxSize;
    H->min_width = H->max_width = W.Width;
    H->min_height = H->max_height = W.Height;
  }
  XSetWMNormalHints(X11.Dpy, W.Id, H);
  XFree(H);
}

// The decorations and functions a window manager offers, in Motif terms:
// the border icons the form asks for, a sizing border only where it may be
// sized.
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
  if (IsSizeable(W.Kind)) {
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
  if (P.MaximizeBox) {
    Hints[1] |= FuncMaximize;
    Hints[2] |= DecMaximize;
  }
  XChangeProperty(X11.Dpy, W.Id, X11.Atoms.MotifWmHints, X11.Atoms.MotifWmHints, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(Hints), 5);
}

static void SetIcon(Window Id) {
  const std::vector<unsigned long>& Argb = X11.Icon;
  if (Argb.empty()) return;
  XChangeProperty(X11.Dpy, Id, X11.Atoms.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Argb.data()),
                  static_cast<int>(Argb.size()));
}

static void SetTitle(Window Id, const std::string& Caption) {
  XChangeProperty(X11.Dpy, Id, X11.Atoms.NetWmName, X11.Atoms.Utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Caption.data()),
                  static_cast<int>(Caption.size()));
  XStoreName(X11.Dpy, Id, Caption.c_str());
}

}  // namespace x11

using namespace x11;

WindowId backend::NewWindow(const TWindowParams& P) {
  TPoint Corner = ScreenToRoot(P.ClientBounds.Left, P.ClientBounds.Top);
  auto W = std::make_unique<TWin>();
  W->Kind = P.Kind;
  W->StayOnTop = P.StayOnTop;
  W->Left = Corner.X;
  W->Top = Corner.Y;
  W->Width = P.ClientBounds.Width() > 0 ? P.ClientBounds.Width() : 1;
  W->Height = P.ClientBounds.Height() > 0 ? P.ClientBounds.Height() : 1;

  XSetWindowAttributes A{};
  A.background_pixmap = None;  // every paint comes from the back buffer: no flash of background
  A.bit_gravity = NorthWestGravity;
  A.colormap = X11.Cmap;
  A.border_pixel = 0;
  A.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | LeaveWindowMask;
  W->Id = XCreateWindow(X11.Dpy, X11.Root, W->Left, W->Top, static_cast<unsigned>(W->Width),
                        static_cast<unsigned>(W->Height), 0, X11.Depth, InputOutput, X11.Vis,
                        CWBackPixmap | CWBitGravity | CWColormap | CWBorderPixel | CWEventMask, &A);

  XClassHint Class{const_cast<char*>("tavelo"), const_cast<char*>("Tavelo")};
  XSetClassHint(X11.Dpy, W->Id, &Class);
  XWMHints Hints{};
  Hints.flags = InputHint | StateHint;
  Hints.input = True;
  Hints.initial_state = NormalState;
  XSetWMHints(X11.Dpy, W->Id, &Hints);
  XSetIconName(X11.Dpy, W->Id, X11.AppTitle.c_str());
  XSetWMProtocols(X11.Dpy, W->Id, &X11.Atoms.WmDeleteWindow, 1);
  long Pid = getpid();
  XChangeProperty(X11.Dpy, W->Id, X11.Atoms.NetWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Pid), 1);
  SetAtoms(
      W->Id, X11.Atoms.NetWmWindowType,
      {IsToolWindow(P.Kind) ? X11.Atoms.NetWmWindowTypeUtility : X11.Atoms.NetWmWindowTypeNormal});
  if (W->StayOnTop) SetAtoms(W->Id, X11.Atoms.NetWmState, {X11.Atoms.NetWmStateAbove});
  SetMotifHints(*W, P);
  SetSizeHints(*W);
  SetTitle(W->Id, P.Caption);
  SetIcon(W->Id);
  AddDamage(*W, {0, 0, W->Width, W->Height});

  Window Id = W->Id;
  X11.Wins[Id] = std::move(W);
  return Id;
}

void backend::FreeWindow(WindowId Window) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (!W) return;
  FreePaintResources(*W);
  if (!W->Gone) XDestroyWindow(X11.Dpy, W->Id);
  X11.Wins.erase(W->Id);
  XFlush(X11.Dpy);
}

void backend::ShowWindowNow(WindowId Window, bool Show) {
  TWin* W = Live(Window);
  if (!W || W->Mapped == Show) return;
  W->Mapped = Show;
  if (Show) {
    SetSizeHints(*W);  // the window manager places it where the form says
    XMapRaised(X11.Dpy, W->Id);
    AddDamage(*W, {0, 0, W->Width, W->Height});
  } else {
    XWithdrawWindow(X11.Dpy, W->Id, X11.Scr);
  }
  XFlush(X11.Dpy);
}

void backend::SetWindowClientBounds(WindowId Window, const TRect& R) {
  TWin* W = Live(Window);
  if (!W) return;
  TPoint Corner = ScreenToRoot(R.Left, R.Top - W->MenuHeight);
  W->Left = Corner.X;
  W->Top = Corner.Y;
  W->Width = R.Width() > 0 ? R.Width() : 1;
  W->Height = (R.Height() > 0 ? R.Height() : 0) + W->MenuHeight;
  if (W->Height < 1) W->Height = 1;
  SetSizeHints(*W);
  MoveResize(*W);
  AddDamage(*W, {0, 0, W->Width, W->Height});
}

// The bar takes its height from the top of the window and the client area
// keeps its place and size, so the window grows upwards.
void backend::SetWindowMenuBar(WindowId Window, const std::vector<std::string>& Captions) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (!W) return;
  SetMenuCaptions(*W, Captions);
  int Height = Captions.empty() ? 0 : X11.MenuBarHeight;
  int Grow = Height - W->MenuHeight;
  if (Grow != 0 && !W->Gone) {
    W->MenuHeight = Height;
    W->Top -= Grow;
    W->Height += Grow;
    SetSizeHints(*W);
    MoveResize(*W);
  }
  AddDamage(*W, {0, 0, W->Width, W->Height});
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
      SetAtoms(W->Id, X11.Atoms.NetWmState, {X11.Atoms.NetWmStateAbove});
    else
      XDeleteProperty(X11.Dpy, W->Id, X11.Atoms.NetWmState);
    return;
  }
  // A mapped window's state belongs to the window manager: ask it.
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = W->Id;
  E.xclient.message_type = X11.Atoms.NetWmState;
  E.xclient.format = 32;
  E.xclient.data.l[0] = OnTop ? 1 : 0;
  E.xclient.data.l[1] = static_cast<long>(X11.Atoms.NetWmStateAbove);
  E.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(X11.Dpy, X11.Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  if (OnTop) XRaiseWindow(X11.Dpy, W->Id);
  XFlush(X11.Dpy);
}

void backend::SetWindowEnabled(WindowId Window, bool Enabled) {
  if (TWin* W = Live(Window)) {
    W->Enabled = Enabled;
    if (!Enabled && W->MenuPressed >= 0) {
      W->MenuPressed = -1;
      AddDamage(*W, {0, 0, W->Width, W->MenuHeight});
    }
  }
}

void backend::SetWindowCursor(WindowId Window, TCursor Cursor) {
  TWin* W = Live(Window);
  if (!W) return;
  std::map<unsigned, ::Cursor>& Made = X11.Cursors;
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
      XUndefineCursor(X11.Dpy, W->Id);
      return;
  }
  if (!Made.count(Shape)) Made[Shape] = XCreateFontCursor(X11.Dpy, Shape);
  XDefineCursor(X11.Dpy, W->Id, Made[Shape]);
}

// The window manager draws the frame; the window we make is the client area
// (with our menu bar), so there is no frame of our own to account for.
TRect backend::FrameInsets(const TWindowParams&) { return {0, 0, 0, 0}; }

WindowId backend::WindowAtPoint(TPoint P) {
  TPoint Root = ScreenToRoot(P.X, P.Y);
  int RX = Root.X, RY = Root.Y;
  for (auto& [Id, W] : X11.Wins)
    if (W->Mapped && !W->Gone && RX >= W->Left && RX < W->Left + W->Width &&
        RY >= W->Top + W->MenuHeight && RY < W->Top + W->Height)
      return Id;
  return 0;
}

TPoint backend::ScreenToClient(WindowId Window, TPoint P) {
  TWin* W = FindWin(static_cast<::Window>(Window));
  if (!W) return P;
  TPoint Root = ScreenToRoot(P.X, P.Y);
  return {Root.X - W->Left, Root.Y - W->Top - W->MenuHeight};
}

void backend::SetApplicationTitle(const std::string& Title) {
  X11.AppTitle = Title;
  for (auto& [Id, W] : X11.Wins)
    if (!W->Gone) XSetIconName(X11.Dpy, Id, Title.c_str());
}
