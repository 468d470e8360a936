// What the tests and the benchmark do to the X server from outside the program.
//
//   xscene root RRGGBB [X Y W H RRGGBB]...  paint the root window's background, colours
//                                          converted through the default visual
//   xscene paint PIXEL [X Y W H PIXEL]...   the same in raw pixel values (hex), for any depth
//   xscene close WINDOW                     ask a window to close (WM_DELETE_WINDOW)
//   xscene destroy WINDOW                   destroy someone else's window
//   xscene kill WINDOW                      end the connection that made a window
//   xscene free-pixmaps WINDOW              free the pixmaps of the connection that made a
//                                          window (any client may): its next paint from them fails
//   xscene clients [PID]                    how many clients the server has, not counting this
//                                          one; or how many connections the process PID holds
//   xscene contexts                         how many RECORD contexts exist on the server
//   xscene motion COUNT X Y W H ENDX ENDY   COUNT pointer movements through XTest as fast as the
//                                          server takes them: across the rectangle, the last one
//                                          at ENDX,ENDY
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static Display* Dpy;
static bool Failed = false;

[[noreturn]] static void die(const char* Format, const char* Detail = "") {
  std::fputs("xscene: ", stderr);
  std::fprintf(stderr, Format, Detail);
  std::fputc('\n', stderr);
  std::exit(2);
}

static long Number(const char* Text) {
  char* End = nullptr;
  long V = std::strtol(Text, &End, 0);
  if (!*Text || *End) die("not a number: %s", Text);
  return V;
}

static unsigned long Hex(const char* Text) {
  char* End = nullptr;
  unsigned long V = std::strtoul(Text, &End, 16);
  if (!*Text || *End) die("not a hex value: %s", Text);
  return V;
}

// One 8-bit channel scaled into the visual's bits for it.
static unsigned long Channel(unsigned long Value, unsigned long Mask) {
  int Shift = 0;
  while (Mask && !((Mask >> Shift) & 1)) ++Shift;
  unsigned long Max = Mask >> Shift;
  return ((Value * Max + 127) / 255) << Shift;
}

static unsigned long RgbPixel(const char* Text) {
  unsigned long Rgb = Hex(Text);
  Visual* V = DefaultVisual(Dpy, DefaultScreen(Dpy));
  if (V->c_class != TrueColor) die("RRGGBB colours need a TrueColor visual");
  return Channel(Rgb >> 16 & 0xFF, V->red_mask) | Channel(Rgb >> 8 & 0xFF, V->green_mask) |
         Channel(Rgb & 0xFF, V->blue_mask);
}

// The root's background outlives this client, and repaints itself whenever
// a window over it goes away.
static void Fill(int Argc, char** Argv, unsigned long (*Pixel)(const char*)) {
  if (Argc < 3 || (Argc - 3) % 5 != 0) die("usage: xscene %s COLOUR [X Y W H COLOUR]...", Argv[1]);
  int S = DefaultScreen(Dpy);
  Window R = RootWindow(Dpy, S);
  unsigned W = static_cast<unsigned>(DisplayWidth(Dpy, S));
  unsigned H = static_cast<unsigned>(DisplayHeight(Dpy, S));
  Pixmap P = XCreatePixmap(Dpy, R, W, H, static_cast<unsigned>(DefaultDepth(Dpy, S)));
  GC Gc = XCreateGC(Dpy, P, 0, nullptr);
  XSetForeground(Dpy, Gc, Pixel(Argv[2]));
  XFillRectangle(Dpy, P, Gc, 0, 0, W, H);
  for (int I = 3; I + 4 < Argc; I += 5) {
    XSetForeground(Dpy, Gc, Pixel(Argv[I + 4]));
    XFillRectangle(
        Dpy, P, Gc, static_cast<int>(Number(Argv[I])), static_cast<int>(Number(Argv[I + 1])),
        static_cast<unsigned>(Number(Argv[I + 2])), static_cast<unsigned>(Number(Argv[I + 3])));
  }
  XSetWindowBackgroundPixmap(Dpy, R, P);
  XClearWindow(Dpy, R);
  XFreeGC(Dpy, Gc);
  XFreePixmap(Dpy, P);
}

static void Close(Window W) {
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = W;
  E.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = static_cast<long>(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, W, False, NoEventMask, &E);
}

static void NeedXRes() {
  int EventBase, ErrorBase;
  if (!XResQueryExtension(Dpy, &EventBase, &ErrorBase))
    die("the X server has no X-Resource extension");
}

// The server's clients, this one among them; the caller frees the list.
static XResClient* ListClients(int* Count) {
  NeedXRes();
  XResClient* List = nullptr;
  if (!XResQueryClients(Dpy, Count, &List)) die("cannot list the clients");
  return List;
}

static int NoteError(Display*, XErrorEvent*) {
  Failed = true;
  return 0;
}

// A client's resource ids are its base plus small numbers handed out in
// order, so its pixmaps are found by asking each id in turn what it is.
static void FreePixmaps(Window W) {
  int Count = 0;
  XResClient* List = ListClients(&Count);
  XID Base = 0, Mask = 0;
  for (int I = 0; I < Count; ++I)
    if ((W & ~List[I].resource_mask) == List[I].resource_base) {
      Base = List[I].resource_base;
      Mask = List[I].resource_mask;
    }
  XFree(List);
  if (!Base) die("no client owns that window");
  XSetErrorHandler(NoteError);
  int Freed = 0;
  for (XID Id = Base + 1; Id <= Base + 4096 && Id <= (Base | Mask); ++Id) {
    Window Root;
    int X, Y;
    unsigned Width, Height, Border, Depth;
    XWindowAttributes A;
    Failed = false;
    if (!XGetGeometry(Dpy, Id, &Root, &X, &Y, &Width, &Height, &Border, &Depth)) continue;
    XSync(Dpy, False);
    if (Failed) continue;
    if (XGetWindowAttributes(Dpy, Id, &A)) continue;  // a window, not a pixmap
    XSync(Dpy, False);
    Failed = false;
    XFreePixmap(Dpy, Id);
    XSync(Dpy, False);
    if (!Failed) ++Freed;
  }
  XSetErrorHandler(nullptr);
  std::printf("%d\n", Freed);
}

// Without a process id, every client but this one.
static void Clients(const char* Pid) {
  int Count = 0;
  if (!Pid) {
    XFree(ListClients(&Count));
    std::printf("%d\n", Count - 1);
    return;
  }
  long Wanted = Number(Pid);
  NeedXRes();
  XResClientIdSpec AllPids{None, XRES_CLIENT_ID_PID_MASK};
  XResClientIdValue* Ids = nullptr;
  long IdCount = 0;
  if (XResQueryClientIds(Dpy, 1, &AllPids, &IdCount, &Ids) != Success)
    die("cannot ask the clients' process ids");
  for (long I = 0; I < IdCount; ++I)
    if (XResGetClientPid(&Ids[I]) == Wanted) ++Count;
  XResClientIdsDestroy(IdCount, Ids);
  std::printf("%d\n", Count);
}

static void Contexts() {
  int Count = 0;
  XResClient* List = ListClients(&Count);
  long Found = 0;
  for (int I = 0; I < Count; ++I) {
    int Types = 0;
    XResType* Type = nullptr;
    // The client may be gone by now: its resources are then none.
    if (!XResQueryClientResources(Dpy, List[I].resource_base, &Types, &Type)) continue;
    for (int T = 0; T < Types; ++T) {
      char* Name = XGetAtomName(Dpy, Type[T].resource_type);
      if (Name && strcasestr(Name, "record")) Found += Type[T].count;
      XFree(Name);
    }
    XFree(Type);
  }
  XFree(List);
  std::printf("%ld\n", Found);
}

static void Motion(int Argc, char** Argv) {
  if (Argc != 9) die("usage: xscene motion COUNT X Y W H ENDX ENDY");
  long Count = Number(Argv[2]), X = Number(Argv[3]), Y = Number(Argv[4]);
  long W = Number(Argv[5]), H = Number(Argv[6]), EndX = Number(Argv[7]), EndY = Number(Argv[8]);
  if (Count < 1 || W < 1 || H < 1) die("the count and the rectangle must not be empty");
  int EventBase, ErrorBase, Major, Minor;
  if (!XTestQueryExtension(Dpy, &EventBase, &ErrorBase, &Major, &Minor))
    die("the X server has no XTEST extension");
  auto Start = std::chrono::steady_clock::now();
  for (long I = 0; I + 1 < Count; ++I) {
    // Along the rows of the rectangle, so that no two movements in a row land on one spot.
    long Px = X + I % W, Py = Y + (I / W) % H;
    XTestFakeMotionEvent(Dpy, -1, static_cast<int>(Px), static_cast<int>(Py), CurrentTime);
    if (I % 256 == 255) XFlush(Dpy);
  }
  XTestFakeMotionEvent(Dpy, -1, static_cast<int>(EndX), static_cast<int>(EndY), CurrentTime);
  XSync(Dpy, False);
  double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  std::printf("%ld movements in %.2f s\n", Count, Seconds);
}

int main(int Argc, char** Argv) {
  if (Argc < 2)
    die("usage: xscene root|paint|close|destroy|kill|free-pixmaps|clients|contexts|motion ...");
  Dpy = XOpenDisplay(nullptr);
  if (!Dpy) die("cannot open the display");
  std::string Command = Argv[1];
  auto Target = [&] { return static_cast<Window>(Number(Argv[2])); };
  if (Command == "root")
    Fill(Argc, Argv, RgbPixel);
  else if (Command == "paint")
    Fill(Argc, Argv, Hex);
  else if (Command == "close" && Argc == 3)
    Close(Target());
  else if (Command == "destroy" && Argc == 3)
    XDestroyWindow(Dpy, Target());
  else if (Command == "kill" && Argc == 3)
    XKillClient(Dpy, Target());
  else if (Command == "free-pixmaps" && Argc == 3)
    FreePixmaps(Target());
  else if (Command == "clients" && Argc <= 3)
    Clients(Argc == 3 ? Argv[2] : nullptr);
  else if (Command == "contexts" && Argc == 2)
    Contexts();
  else if (Command == "motion")
    Motion(Argc, Argv);
  else
    die("unknown command or wrong arguments: %s", Command.c_str());
  XSync(Dpy, False);
  XCloseDisplay(Dpy);
  return 0;
}
