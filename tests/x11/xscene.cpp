// A small helper for the end-to-end tests.
//
//   xscene root RRGGBB [X Y W H RRGGBB]...  paint the root window's background
//   xscene close WINDOW                     ask a window to close (WM_DELETE_WINDOW)
//   xscene clients                          print how many clients the server has
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static Display* Dpy;

[[noreturn]] static void die(const char* What) {
  std::fprintf(stderr, "xscene: %s\n", What);
  std::exit(2);
}

// One 8-bit channel scaled into the visual's bits for it.
static unsigned long Channel(unsigned long Value, unsigned long Mask) {
  int Shift = 0;
  while (Mask && !((Mask >> Shift) & 1)) ++Shift;
  unsigned long Max = Mask >> Shift;
  return ((Value * Max + 127) / 255) << Shift;
}

static unsigned long Pixel(const char* Hex) {
  unsigned long Rgb = std::strtoul(Hex, nullptr, 16);
  Visual* V = DefaultVisual(Dpy, DefaultScreen(Dpy));
  if (V->c_class != TrueColor) die("the test scenes need a TrueColor visual");
  return Channel(Rgb >> 16 & 0xFF, V->red_mask) | Channel(Rgb >> 8 & 0xFF, V->green_mask) |
         Channel(Rgb & 0xFF, V->blue_mask);
}

// The root's background outlives this client, and repaints itself whenever
// a window over it goes away.
static int Root(int Argc, char** Argv) {
  if (Argc < 3 || (Argc - 3) % 5 != 0) die("usage: xscene root RRGGBB [X Y W H RRGGBB]...");
  int S = DefaultScreen(Dpy);
  Window R = RootWindow(Dpy, S);
  unsigned W = static_cast<unsigned>(DisplayWidth(Dpy, S)),
           H = static_cast<unsigned>(DisplayHeight(Dpy, S));
  Pixmap P = XCreatePixmap(Dpy, R, W, H, static_cast<unsigned>(DefaultDepth(Dpy, S)));
  GC Gc = XCreateGC(Dpy, P, 0, nullptr);
  XSetForeground(Dpy, Gc, Pixel(Argv[2]));
  XFillRectangle(Dpy, P, Gc, 0, 0, W, H);
  for (int I = 3; I + 4 < Argc; I += 5) {
    XSetForeground(Dpy, Gc, Pixel(Argv[I + 4]));
    XFillRectangle(Dpy, P, Gc, std::atoi(Argv[I]), std::atoi(Argv[I + 1]),
                   static_cast<unsigned>(std::atoi(Argv[I + 2])),
                   static_cast<unsigned>(std::atoi(Argv[I + 3])));
  }
  XSetWindowBackgroundPixmap(Dpy, R, P);
  XClearWindow(Dpy, R);
  XFreeGC(Dpy, Gc);
  XFreePixmap(Dpy, P);
  XSync(Dpy, False);
  return 0;
}

static int Close(int Argc, char** Argv) {
  if (Argc != 3) die("usage: xscene close WINDOW");
  Window W = std::strtoul(Argv[2], nullptr, 0);
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = W;
  E.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = static_cast<long>(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, W, False, NoEventMask, &E);
  XSync(Dpy, False);
  return 0;
}

static int Clients() {
  int EventBase, ErrorBase, Count = 0;
  if (!XResQueryExtension(Dpy, &EventBase, &ErrorBase))
    die("the X server has no X-Resource extension");
  XResClient* List = nullptr;
  if (!XResQueryClients(Dpy, &Count, &List)) die("cannot list the clients");
  XFree(List);
  std::printf("%d\n", Count - 1);  // not counting ourselves
  return 0;
}

int main(int Argc, char** Argv) {
  if (Argc < 2) die("usage: xscene root|close|clients ...");
  Dpy = XOpenDisplay(nullptr);
  if (!Dpy) die("cannot open the display");
  std::string Command = Argv[1];
  int Result = Command == "root"      ? Root(Argc, Argv)
               : Command == "close"   ? Close(Argc, Argv)
               : Command == "clients" ? Clients()
                                      : (die("unknown command"), 2);
  XCloseDisplay(Dpy);
  return Result;
}
