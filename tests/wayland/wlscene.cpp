// Scenes for the Wayland tests, made of X windows shown through XWayland
// (in a rootless X server the root window is never seen). Reads commands on
// stdin, one a line, and answers each with "ok" once the server has it:
//
//   scene RRGGBB [X Y W H RRGGBB]...   a flat desktop-type window of the first colour
//                                      under everything, and a borderless window per
//                                      rectangle (override-redirect: placed exactly),
//                                      all without shadows; "none" for no desktop window
//                                      (sway would tile it: its outputs' own background
//                                      serves there)
//   repaint [X Y W H]                  draw every window again (only within that area of
//                                      the screen, if given), so that the compositor sends
//                                      a frame of the finished scene (of that monitor only)
//   hide-pointer                       no pointer image over the scene's windows: on a
//                                      headless compositor (a pointer drawn in software)
//                                      movements then repaint nothing, as with a hardware
//                                      pointer on a real display
//
// The windows go when stdin closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

static Display* Dpy;

struct TRect {
  Window Id;
  unsigned long Pixel;
  int X, Y;
  unsigned W, H;
};
static std::vector<TRect> Windows;  // the background first

// Windows of a 32-bit visual with opaque pixels: mutter takes such windows
// for translucent and adds no shadow, so the scene stays flat around them
// (an opaque window, even override-redirect, gets a soft shadow).
static Visual* Argb = nullptr;
static Colormap ArgbMap = 0;

static unsigned long PixelOf(const std::string& Hex) {
  return 0xFF000000ul | (std::strtoul(Hex.c_str(), nullptr, 16) & 0xFFFFFFul);
}

static Window Make(int X, int Y, unsigned W, unsigned H, unsigned long Pixel, bool Desktop) {
  Window Root = DefaultRootWindow(Dpy);
  XSetWindowAttributes A{};
  A.background_pixel = Pixel;
  A.border_pixel = 0;
  A.colormap = ArgbMap;
  A.override_redirect = Desktop ? False : True;
  Window Id = XCreateWindow(Dpy, Root, X, Y, W, H, 0, 32, InputOutput, Argb,
                            CWBackPixel | CWBorderPixel | CWColormap | CWOverrideRedirect, &A);
  if (Desktop) {
    Atom Type = XInternAtom(Dpy, "_NET_WM_WINDOW_TYPE", False);
    Atom DesktopType = XInternAtom(Dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(Dpy, Id, Type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&DesktopType), 1);
    XSizeHints Hints{};
    Hints.flags = USPosition | USSize | PMinSize | PMaxSize;
    Hints.x = X, Hints.y = Y;
    Hints.min_width = Hints.max_width = static_cast<int>(W);
    Hints.min_height = Hints.max_height = static_cast<int>(H);
    XSetWMNormalHints(Dpy, Id, &Hints);
    XStoreName(Dpy, Id, "wlscene background");
  }
  XMapWindow(Dpy, Id);
  return Id;
}

// Clears (and so redraws) each window's part of the area, in screen coordinates.
static void Repaint(int AX, int AY, int AW, int AH) {
  for (const TRect& R : Windows) {
    int Left = std::max(AX, R.X), Top = std::max(AY, R.Y);
    int Right = std::min(AX + AW, R.X + static_cast<int>(R.W)), Bottom = std::min(AY + AH, R.Y + static_cast<int>(R.H));
    if (Left < Right && Top < Bottom)
      XClearArea(Dpy, R.Id, Left - R.X, Top - R.Y, static_cast<unsigned>(Right - Left),
                 static_cast<unsigned>(Bottom - Top), False);
  }
}

int main() {
  Dpy = XOpenDisplay(nullptr);
  if (!Dpy) {
    std::fprintf(stderr, "wlscene: cannot open the X display\n");
    return 2;
  }
  int S = DefaultScreen(Dpy);
  XVisualInfo Info;
  if (!XMatchVisualInfo(Dpy, S, 32, TrueColor, &Info)) {
    std::fprintf(stderr, "wlscene: the X server has no 32-bit visual\n");
    return 2;
  }
  Argb = Info.visual;
  ArgbMap = XCreateColormap(Dpy, DefaultRootWindow(Dpy), Argb, AllocNone);
  std::string Line;
  while (std::getline(std::cin, Line)) {
    std::istringstream In(Line);
    std::string Command;
    In >> Command;
    if (Command == "scene") {
      std::string Background;
      In >> Background;
      for (const TRect& R : Windows) XDestroyWindow(Dpy, R.Id);
      Windows.clear();
      unsigned W = static_cast<unsigned>(DisplayWidth(Dpy, S)), H = static_cast<unsigned>(DisplayHeight(Dpy, S));
      unsigned long P = 0;
      if (Background != "none") {
        P = PixelOf(Background);
        Windows.push_back({Make(0, 0, W, H, P, true), P, 0, 0, W, H});
      }
      int X, Y;
      unsigned RW, RH;
      std::string Colour;
      while (In >> X >> Y >> RW >> RH >> Colour) {
        P = PixelOf(Colour);
        Windows.push_back({Make(X, Y, RW, RH, P, false), P, X, Y, RW, RH});
      }
    } else if (Command == "repaint") {
      int X = 0, Y = 0, W = 1 << 15, H = 1 << 15;
      In >> X >> Y >> W >> H;
      Repaint(X, Y, W, H);
    } else if (Command == "hide-pointer") {
      static const char Empty[1] = {0};
      Pixmap Bits = XCreateBitmapFromData(Dpy, DefaultRootWindow(Dpy), Empty, 1, 1);
      XColor Black{};
      Cursor None_ = XCreatePixmapCursor(Dpy, Bits, Bits, &Black, &Black, 0, 0);
      for (const TRect& R : Windows) XDefineCursor(Dpy, R.Id, None_);
      XFreePixmap(Dpy, Bits);
    } else {
      std::fprintf(stderr, "wlscene: unknown command %s\n", Command.c_str());
      return 2;
    }
    XSync(Dpy, False);
    std::cout << "ok" << std::endl;
  }
  XCloseDisplay(Dpy);
  return 0;
}
