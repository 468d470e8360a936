// The X side of the Wayland benchmark, kept apart: Xlib's Screen type and
// the component library's Screen object cannot meet in one file.
#include <X11/Xlib.h>

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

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

// A flat window over the whole monitor: the worst case.
void CoverScreen(int Width, int Height, unsigned long Pixel) {
  Make(0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height), Pixel);
}

// A window repainted 30 times a second for Seconds, from a process of its
// own (its drawing is not the program's cost), out of the measured rows.
pid_t AnimateWindow(double Seconds) {
  pid_t Child = fork();
  if (Child != 0) return Child;
  D = XOpenDisplay(nullptr);  // the child's own connection
  if (!D) _exit(1);
  Window Id = Make(100, 700, 200, 200, 0x000000);
  long Frames = static_cast<long>(Seconds * 30);
  timespec Next;
  clock_gettime(CLOCK_MONOTONIC, &Next);
  for (long I = 0; I < Frames; ++I) {
    XSetWindowBackground(D, Id, static_cast<unsigned long>(I * 0x0A0703) & 0xFFFFFF);
    XClearWindow(D, Id);
    XSync(D, False);
    Next.tv_nsec += 1000000000L / 30;
    if (Next.tv_nsec >= 1000000000L) Next.tv_nsec -= 1000000000L, ++Next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Next, nullptr);
  }
  _exit(0);
}

void CloseX() {
  if (D) XCloseDisplay(D);
  D = nullptr;
}
