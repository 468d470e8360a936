// The X events of our windows, turned into the component layer's window
// events: paints, moves and resizes, the mouse, the menu bar and closing.
#include <X11/Xutil.h>

#include <cstdlib>

#include "backends/x11/x11.h"

using backend::TEventKind;
using backend::TWindowEvent;

namespace x11 {

static const unsigned DoubleClickMs = 500;

// Every window event goes out here: user input only to an enabled window.
static void Dispatch(Window Id, const TWindowEvent& E) {
  TWin* W = FindWin(Id);
  if (W && backend::ReachesWindow(E.Kind, W->Enabled)) vcl::DispatchWindowEvent(Id, E);
}

// Whether a disabled window ignores the X event at once: a press on its menu
// bar must not even highlight the item.
static bool TakesInput(const TWin& W) {
  return backend::ReachesWindow(TEventKind::MouseDown, W.Enabled);
}

static TShiftState ShiftStateOf(unsigned State) {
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
    case Button1:
      B = mbLeft;
      return true;
    case Button2:
      B = mbMiddle;
      return true;
    case Button3:
      B = mbRight;
      return true;
    default:
      return false;  // wheel and side buttons have no mouse event here
  }
}

// Where the client area is now and how big, told to the component layer
// after every configure (it decides what changed). The window itself may
// sit inside a window manager's frame: its place on the root is asked for.
static void Locate(TWin& W, int Width, int Height) {
  int Left, Top;
  Window Child;
  XTranslateCoordinates(X11.Dpy, W.Id, X11.Root, 0, 0, &Left, &Top, &Child);
  if (Width != W.Width || Height != W.Height)
    AddDamage(W, {0, 0, Width, Height});  // the new back buffer
  W.Left = Left;
  W.Top = Top;
  W.Width = Width;
  W.Height = Height;
  Window Id = W.Id;
  TWindowEvent Size;
  Size.Kind = TEventKind::Resize;
  Size.Width = W.Width;
  Size.Height = W.Height - W.MenuHeight;
  Dispatch(Id, Size);
  TWin* Still = FindWin(Id);  // the handler may have freed it
  if (!Still) return;
  TPoint Client = RootToScreen(Still->Left, Still->Top + Still->MenuHeight);
  TWindowEvent Place;
  Place.Kind = TEventKind::Move;
  Place.X = Client.X;
  Place.Y = Client.Y;
  Dispatch(Id, Place);
}

static void OnButton(TWin& W, XButtonEvent& B) {
  if (!TakesInput(W)) return;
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
      AddDamage(W, {0, 0, W.Width, W.MenuHeight});
      if (Item >= 0 && Item == Pressed) {
        PaintWin(Id);  // the bar looks released before the item's handler runs
        TWindowEvent E;
        E.Kind = TEventKind::MenuChoose;
        E.Index = Item;
        Dispatch(Id, E);
      }
      return;
    }
    AddDamage(W, {0, 0, W.Width, W.MenuHeight});
    return;
  }
  TMouseButton Button;
  if (!ButtonOf(B.button, Button)) return;
  TWindowEvent E;
  E.Kind = Press ? TEventKind::MouseDown : TEventKind::MouseUp;
  E.X = B.x;
  E.Y = B.y - W.MenuHeight;
  E.Button = Button;
  E.Shift = ShiftStateOf(B.state);
  if (Press) {
    E.Shift = E.Shift + (Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
    if (W.LastPressTime && B.button == W.LastPressButton &&
        B.time - W.LastPressTime < DoubleClickMs && std::abs(B.x - W.LastPressX) <= 4 &&
        std::abs(B.y - W.LastPressY) <= 4) {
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
  while (XCheckTypedWindowEvent(X11.Dpy, W.Id, MotionNotify, &Next)) M = Next.xmotion;
  if (M.y < W.MenuHeight) return;
  TWindowEvent E;
  E.Kind = TEventKind::MouseMove;
  E.X = M.x;
  E.Y = M.y - W.MenuHeight;
  E.Shift = ShiftStateOf(M.state);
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
      Locate(*W, E.xconfigure.width, E.xconfigure.height);
      break;
    case ButtonPress:
    case ButtonRelease:
      OnButton(*W, E.xbutton);
      break;
    case MotionNotify:
      OnMotion(*W, E.xmotion);
      break;
    case ClientMessage:
      if (E.xclient.message_type == X11.Atoms.WmProtocols &&
          static_cast<Atom>(E.xclient.data.l[0]) == X11.Atoms.WmDeleteWindow) {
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
        vcl::DispatchWindowEvent(E.xdestroywindow.window, C);  // not the user's: even when disabled
      }
      break;
    default:
      break;
  }
}

}  // namespace x11
