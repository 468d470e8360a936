// The connection to the X server, opened on first use, and the atoms we use.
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
      {"_NET_FRAME_EXTENTS", &TAtoms::NetFrameExtents},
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

Display* Connect() {
  if (X.Dpy) return X.Dpy;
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
  X.Source = &Source();
  return X.Dpy;
}

}  // namespace x11
