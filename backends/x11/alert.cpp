// A message the user must act on, in a small window of our own: the X11
// counterpart of the Windows message box, for a program started from a
// desktop menu whose stderr nobody reads.
//
// The window lives in a process of its own, on a connection of its own: the
// message may come from inside an X error handler (where Xlib forbids
// requests on the failing connection), the program may be ending, and a
// survived problem must not stop the readout while the window waits.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "backends/x11/x11.h"

namespace x11 {
namespace {

constexpr int Margin = 16;
constexpr int TextWidth = 420;
constexpr int ButtonW = 88, ButtonH = 28;

struct TAlertWindow {
  Display* D = nullptr;
  Window W = 0;
  XftFont* Font = nullptr;
  XftDraw* Draw = nullptr;
  std::vector<std::string> Lines;
  int Width = 0, Height = 0;
  int ButtonX = 0, ButtonY = 0;
};

int TextOf(const TAlertWindow& A, const std::string& Text) {
  XGlyphInfo Info;
  XftTextExtentsUtf8(A.D, A.Font, reinterpret_cast<const FcChar8*>(Text.data()),
                     static_cast<int>(Text.size()), &Info);
  return Info.xOff;
}

// Words to lines no wider than TextWidth (a longer word gets a line of its own).
std::vector<std::string> Wrap(const TAlertWindow& A, const std::string& Message) {
  std::vector<std::string> Lines;
  std::string Line;
  std::size_t Start = 0;
  while (Start <= Message.size()) {
    std::size_t End = Message.find(' ', Start);
    if (End == std::string::npos) End = Message.size();
    std::string Word = Message.substr(Start, End - Start);
    std::string Longer = Line.empty() ? Word : Line + " " + Word;
    if (!Line.empty() && TextOf(A, Longer) > TextWidth) {
      Lines.push_back(Line);
      Line = Word;
    } else {
      Line = Longer;
    }
    Start = End + 1;
  }
  if (!Line.empty()) Lines.push_back(Line);
  return Lines;
}

XftColor Colour(const TAlertWindow& A, unsigned short R, unsigned short G, unsigned short B) {
  XRenderColor Render{R, G, B, 0xFFFF};
  XftColor C{};
  int Scr = DefaultScreen(A.D);
  XftColorAllocValue(A.D, DefaultVisual(A.D, Scr), DefaultColormap(A.D, Scr), &Render, &C);
  return C;
}

void Paint(TAlertWindow& A) {
  XftColor Face = Colour(A, 0xF0F0, 0xF0F0, 0xF0F0);
  XftColor Ink = Colour(A, 0, 0, 0);
  XftColor Edge = Colour(A, 0x8080, 0x8080, 0x8080);
  XftDrawRect(A.Draw, &Face, 0, 0, static_cast<unsigned>(A.Width), static_cast<unsigned>(A.Height));
  int LineHeight = A.Font->ascent + A.Font->descent;
  for (std::size_t I = 0; I < A.Lines.size(); ++I)
    XftDrawStringUtf8(A.Draw, &Ink, A.Font, Margin,
                      Margin + A.Font->ascent + static_cast<int>(I) * LineHeight,
                      reinterpret_cast<const FcChar8*>(A.Lines[I].data()),
                      static_cast<int>(A.Lines[I].size()));
  XftDrawRect(A.Draw, &Edge, A.ButtonX, A.ButtonY, ButtonW, ButtonH);
  XftColor Button = Colour(A, 0xE0E0, 0xE0E0, 0xE0E0);
  XftDrawRect(A.Draw, &Button, A.ButtonX + 1, A.ButtonY + 1, ButtonW - 2, ButtonH - 2);
  const std::string Ok = "OK";
  XftDrawStringUtf8(A.Draw, &Ink, A.Font, A.ButtonX + (ButtonW - TextOf(A, Ok)) / 2,
                    A.ButtonY + (ButtonH + A.Font->ascent - A.Font->descent) / 2,
                    reinterpret_cast<const FcChar8*>(Ok.data()), static_cast<int>(Ok.size()));
  XFlush(A.D);
}

bool OnButton(const TAlertWindow& A, int X, int Y) {
  return X >= A.ButtonX && X < A.ButtonX + ButtonW && Y >= A.ButtonY && Y < A.ButtonY + ButtonH;
}

// The window until the user closes it (OK, Return, Escape or the close box).
void Run(const char* DisplayName, const std::string& Message) {
  TAlertWindow A;
  A.D = XOpenDisplay(DisplayName);
  if (!A.D) return;
  int Scr = DefaultScreen(A.D);
  A.Font = XftFontOpenName(A.D, Scr, "sans-serif:pixelsize=14");
  if (!A.Font) return;
  A.Lines = Wrap(A, Message);
  int LineHeight = A.Font->ascent + A.Font->descent;
  int Widest = ButtonW;
  for (const std::string& Line : A.Lines) Widest = std::max(Widest, TextOf(A, Line));
  A.Width = Widest + 2 * Margin;
  A.ButtonX = A.Width - Margin - ButtonW;
  A.ButtonY = Margin + static_cast<int>(A.Lines.size()) * LineHeight + Margin;
  A.Height = A.ButtonY + ButtonH + Margin;

  int X = (DisplayWidth(A.D, Scr) - A.Width) / 2, Y = (DisplayHeight(A.D, Scr) - A.Height) / 2;
  A.W = XCreateSimpleWindow(A.D, RootWindow(A.D, Scr), X, Y, static_cast<unsigned>(A.Width),
                            static_cast<unsigned>(A.Height), 0, 0, WhitePixel(A.D, Scr));
  XStoreName(A.D, A.W, "Tavelo");
  Atom Utf8 = XInternAtom(A.D, "UTF8_STRING", False);
  const char Title[] = "Tavelo";
  XChangeProperty(A.D, A.W, XInternAtom(A.D, "_NET_WM_NAME", False), Utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Title), sizeof Title - 1);
  XClassHint Class{const_cast<char*>("tavelo-alert"), const_cast<char*>("Tavelo")};
  XSetClassHint(A.D, A.W, &Class);
  XSizeHints Size{};
  Size.flags = PPosition | PMinSize | PMaxSize;
  Size.x = X;
  Size.y = Y;
  Size.min_width = Size.max_width = A.Width;
  Size.min_height = Size.max_height = A.Height;
  XSetWMNormalHints(A.D, A.W, &Size);
  Atom Type = XInternAtom(A.D, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(A.D, A.W, XInternAtom(A.D, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&Type), 1);
  Atom StateAbove = XInternAtom(A.D, "_NET_WM_STATE_ABOVE", False);
  XChangeProperty(A.D, A.W, XInternAtom(A.D, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&StateAbove), 1);
  Atom Delete = XInternAtom(A.D, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(A.D, A.W, &Delete, 1);
  XSelectInput(A.D, A.W, ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask);
  A.Draw = XftDrawCreate(A.D, A.W, DefaultVisual(A.D, Scr), DefaultColormap(A.D, Scr));
  XMapRaised(A.D, A.W);

  bool Pressed = false;
  for (;;) {
    XEvent E;
    XNextEvent(A.D, &E);
    if (E.type == Expose && E.xexpose.count == 0) Paint(A);
    if (E.type == ButtonPress && E.xbutton.button == Button1)
      Pressed = OnButton(A, E.xbutton.x, E.xbutton.y);
    if (E.type == ButtonRelease && E.xbutton.button == Button1 && Pressed &&
        OnButton(A, E.xbutton.x, E.xbutton.y))
      break;
    if (E.type == KeyPress) {
      KeySym Key = XLookupKeysym(&E.xkey, 0);
      if (Key == XK_Return || Key == XK_KP_Enter || Key == XK_Escape || Key == XK_space) break;
    }
    if (E.type == ClientMessage && static_cast<Atom>(E.xclient.data.l[0]) == Delete) break;
  }
  XCloseDisplay(A.D);
}

int QuietOnError(Display*, XErrorEvent*) { return 0; }
int EndOnLostConnection(Display*) { _exit(0); }

}  // namespace

// Forks twice, so that the window's process is nobody's child to wait for
// and our caller reaps the first at once. The window's process keeps none of
// our descriptors: our X connections must close with us (windows and
// recording end when the program does) and a reader of our stderr sees its
// end when the program ends.
void ShowAlertWindow(const std::string& Message) {
  std::string Name = X11.Dpy ? DisplayString(X11.Dpy) : "";
  pid_t First = fork();
  if (First < 0) return;
  if (First > 0) {
    while (waitpid(First, nullptr, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  if (fork() != 0) _exit(0);
  int Null = open("/dev/null", O_RDWR);
  for (int Fd : {0, 1, 2}) dup2(Null, Fd);
  close_range(3, ~0U, 0);
  setsid();
  // The program's handlers would report (and alert) again: a failure here
  // only ends the window.
  XSetErrorHandler(QuietOnError);
  XSetIOErrorHandler(EndOnLostConnection);
  Run(Name.empty() ? nullptr : Name.c_str(), Message);
  _exit(0);
}

}  // namespace x11
