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
  XInternAtoms(X.Dpy, Text, static_cast<int>(std::size(Names)), False, Atoms);  // one round trip
  for (std::size_t I = 0; I < std::size(Names); ++I) X.Atoms.*(Names[I].second) = Atoms[I];
}

}  // namespace x11

using namespace x11;

void backend::StartUp() {
  if (X.Dpy) return;
  X.Dpy = XOpenDisplay(nullptr);
  if (!X.Dpy) vcl::Fatal("cannot open X display \"%s\"", XDisplayName(nullptr));
  InstallErrorHandlers();
  X.Scr = DefaultScreen(X.Dpy);
  X.Root = RootWindow(X.Dpy, X.Scr);
  X.Vis = DefaultVisual(X.Dpy, X.Scr);
  X.Cmap = DefaultColormap(X.Dpy, X.Scr);
  X.Depth = DefaultDepth(X.Dpy, X.Scr);
  InternAtoms();
  ReadPixelFormat();
  WatchScreenChanges();
  X.PixelsPerInch = ReadPixelsPerInch();
  StartFonts();
  X.MenuBarHeight = MeasureMenuBar();
  X.Icon = LoadIcon();
  StartPainter();
  MakeWakePipe();
  SetUpPixelReads();
  X.Source = &Source();
}

// After the last window is freed: a hook still installed is removed, and
// everything StartUp made is released, so a new start-up begins afresh.
void backend::ShutDown() {
  if (!X.Dpy) return;
  if (X.HookProc) {
    X.HookProc = nullptr;
    X.Source->Stop();
  }
  for (auto& [Shape, Made] : X.Cursors) XFreeCursor(X.Dpy, Made);
  StopPainter();
  CloseFonts();
  CloseWakePipe();
  XCloseDisplay(X.Dpy);
  X = TX11{};
}
