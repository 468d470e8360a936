// Scenes for the Wayland tests, made of X windows shown through XWayland
// (in a rootless X server the root window is never seen). Reads commands on
// stdin, one a line, and answers each with "ok" once the server has it:
//
//   scene RRGGBB [X Y W H RRGGBB]...   a flat desktop-type window of the first colour
//                                      under everything, and a borderless window per
//                                      rectangle (override-redirect: placed exactly)
//   repaint                            draw every window again, so that the compositor
//                                      sends a frame of the finished scene
//
// The windows go when stdin closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  unsigned W, H;
};
static std::vector<TRect> Windows;  // the background first

static unsigned long PixelOf(const std::string& Hex) {
  unsigned long Rgb = std::strtoul(Hex.c_str(), nullptr, 16);
  XColor C{};
  C.red = static_cast<unsigned short>((Rgb >> 16 & 0xFF) * 257);
  C.green = static_cast<unsigned short>((Rgb >> 8 & 0xFF) * 257);
  C.blue = static_cast<unsigned short>((Rgb & 0xFF) * 257);
  if (!XAllocColor(Dpy, DefaultColormap(Dpy, DefaultScreen(Dpy)), &C)) {
    std::fprintf(stderr, "wlscene: cannot allocate colour %s\n", Hex.c_str());
    std::exit(2);
  }
  return C.pixel;
}

static Window Make(int X, int Y, unsigned W, unsigned H, unsigned long Pixel, bool Desktop) {
  Window Root = DefaultRootWindow(Dpy);
  XSetWindowAttributes A{};
  A.background_pixel = Pixel;
  A.override_redirect = Desktop ? False : True;
  Window Id = XCreateWindow(Dpy, Root, X, Y, W, H, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWOverrideRedirect, &A);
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

static void Repaint() {
  for (const TRect& R : Windows) XClearArea(Dpy, R.Id, 0, 0, R.W, R.H, False);
}

int main() {
  Dpy = XOpenDisplay(nullptr);
  if (!Dpy) {
    std::fprintf(stderr, "wlscene: cannot open the X display\n");
    return 2;
  }
  int S = DefaultScreen(Dpy);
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
      unsigned long P = PixelOf(Background);
      Windows.push_back({Make(0, 0, W, H, P, true), P, W, H});
      int X, Y;
      unsigned RW, RH;
      std::string Colour;
      while (In >> X >> Y >> RW >> RH >> Colour) {
        P = PixelOf(Colour);
        Windows.push_back({Make(X, Y, RW, RH, P, false), P, RW, RH});
      }
    } else if (Command == "repaint") {
      Repaint();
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
