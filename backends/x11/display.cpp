// The back end's start-up and shut-down: the connection and its atoms, and
// everything else made once, in one place, before the program's first call.
#include <X11/Xlib.h>

#include <iterator>
#include <utility>

#include "backends/x11/x11.h"

namespace x11 {

static void InternAtoms() {
  static const std::pair<const char*, Atom TAtoms::*> Names[] = {
      {"WM_PROTOCOLS", &TAtoms::WmProtocols},
      {"WM_DELETE_WINDOW", &TAtoms::WmDeleteWindow},
      {"UTF8_STRING", &TAtoms::Utf8String},
      {"_MOTIF_WM_HINTS", &TAtoms::MotifWmHints},
      {"_NET_WM_NAME", &TAtoms::NetWmName},
      {"_NET_WM_ICON", &TAtoms::NetWmIcon},
      {"_NET_WM_PID", &TAtoms::NetWmPid},
      {"_NET_WM_WINDOW_TYPE", &TAtoms::NetWmWindowType},
      {"_NET_WM_WINDOW_TYPE_UTILITY", &TAtoms::NetWmWindowTypeUtility},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &TAtoms::NetWmWindowTypeNormal},
      {"_NET_WM_STATE", &TAtoms::NetWmState},
      {"_NET_WM_STATE_ABOVE", &TAtoms::NetWmStateAbove},
  };
  char* Text[std::size(Names)];
  Atom Atoms[std::size(Names)];
  for (std::size_t I = 0; I < std::size(Names); ++I) Text[I] = const_cast<char*>(Names[I].first);
  XInternAtoms(X11.Dpy, Text, static_cast<int>(std::size(Names)), False, Atoms);  // one round trip
  for (std::size_t I = 0; I < std::size(Names); ++I) X11.Atoms.*(Names[I].second) = Atoms[I];
}

}  // namespace x11

using namespace x11;

void backend::StartUp() {
  if (X11.Dpy) return;
  X11.Dpy = XOpenDisplay(nullptr);
  if (!X11.Dpy) vcl::Fatal("cannot open X display \"%s\"", XDisplayName(nullptr));
  InstallErrorHandlers();
  OpenTrace();
  X11.Scr = DefaultScreen(X11.Dpy);
  X11.Root = RootWindow(X11.Dpy, X11.Scr);
  X11.Vis = DefaultVisual(X11.Dpy, X11.Scr);
  X11.Cmap = DefaultColormap(X11.Dpy, X11.Scr);
  X11.Depth = DefaultDepth(X11.Dpy, X11.Scr);
  InternAtoms();
  ReadPixelFormat();
  WatchScreenChanges();
  X11.PixelsPerInch = ReadPixelsPerInch();
  StartFonts();
  X11.MenuBarHeight = MeasureMenuBar();
  X11.Icon = LoadIcon();
  StartPainter();
  MakeWakePipe();
  SetUpPixelReads();
  X11.Source = &Source();
}

// After the last window is freed: a hook still installed is removed, and
// everything StartUp made is released, so a new start-up begins afresh.
void backend::ShutDown() {
  if (!X11.Dpy) return;
  if (X11.HookProc) {
    X11.HookProc = nullptr;
    X11.Source->Stop();
  }
  for (auto& [Shape, Made] : X11.Cursors) XFreeCursor(X11.Dpy, Made);
  StopPainter();
  CloseFonts();
  CloseWakePipe();
  CloseTrace();
  XCloseDisplay(X11.Dpy);
  X11 = TX11{};
}
