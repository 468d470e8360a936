// The X side of the Wayland benchmark, kept apart: Xlib's Screen type and
// the component library's Screen object cannot meet in one file.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

static Display* D = nullptr;
static Window Blink = 0;

static Window Make(int X, int Y, unsigned W, unsigned H, unsigned long Pixel) {
  if (!D && !(D = XOpenDisplay(nullptr))) {
    std::fprintf(stderr, "bench_wayland: no X display\n");
    std::exit(1);
  }
  XSetWindowAttributes A{};
  A.override_redirect = True;
  A.background_pixel = Pixel;
  Window Id = XCreateWindow(D, DefaultRootWindow(D), X, Y, W, H, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &A);
  XMapWindow(D, Id);
  XSync(D, False);
  return Id;
}

// A small window out of the measured rows and columns, repainted in a new
// colour before a movement so that the compositor sends a full frame with it.
void BlinkWindow(int Phase) {
  if (!Blink) Blink = Make(1800, 20, 40, 40, 0x404040);
  XSetWindowBackground(D, Blink, (Phase & 1) ? 0x202020 : 0x606060);
  XClearWindow(D, Blink);
  XSync(D, False);
}

// A flat window over the whole 1920x1080 monitor: the worst case.
void CoverScreen(unsigned long Pixel) { Make(0, 0, 1920, 1080, Pixel); }

void CloseX() {
  if (D) XCloseDisplay(D);
  D = nullptr;
}
