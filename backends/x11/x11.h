// What the files of the X11 back end share: the display connection, our
// windows, and the few helpers that cross from one file to another.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/backend.h"

namespace x11 {

// The connection, opened on first use by Connect().
extern Display* Dpy;
extern int Scr;
extern Window Root;
extern Visual* Vis;
extern Colormap Cmap;
extern int Depth;

Display* Connect();
[[noreturn]] void die(const char* Format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char* Format, ...) __attribute__((format(printf, 1, 2)));
Atom AtomOf(const char* Name);

// One of our top-level windows. X, Y, W and H are the whole X window in root
// coordinates; the client area starts MenuHeight pixels below its top.
struct TWin {
  Window Id = 0;
  backend::TWindowKind Kind = backend::TWindowKind::Main;
  bool Sizeable = true;
  bool StayOnTop = false;
  bool Mapped = false;
  bool Enabled = true;
  bool Gone = false;  // destroyed by someone else
  int X = 0, Y = 0, W = 1, H = 1;
  // How far a window manager's frame reaches left of and above the window:
  // positions we ask for and report are the frame's, as on Windows.
  int FrameLeft = 0, FrameTop = 0;
  // The menu bar: captions and the right edge of each item.
  std::vector<std::string> Menu;
  std::vector<int> MenuRight;
  int MenuHeight = 0;
  int MenuPressed = -1;
  // Damage waiting for a paint, in window coordinates.
  bool Dirty = false;
  TRect DirtyRect;
  // The back buffer every paint draws into before it is copied to the window.
  Pixmap Buffer = 0;
  int BufferW = 0, BufferH = 0;
  // Double-click detection.
  unsigned long LastPressTime = 0;
  unsigned LastPressButton = 0;
  int LastPressX = 0, LastPressY = 0;
};

TWin* FindWin(Window Id);
std::vector<TWin*> AllWins();

// Painting (paint.cpp).
void AddDamage(TWin& W, const TRect& Rect);
void PaintWin(Window Id);
Window DirtyWin();
void FreePaintResources(TWin& W);
XftFont* OpenFont(const backend::TFontSpec& Font);
XftDraw* BufferDraw();
unsigned long PixelOf(std::uint32_t Rgb);
XftColor XftColorOf(std::uint32_t Rgb);
std::string ToUtf8(const std::string& Text);

// The menu bar (menubar.cpp).
void DrawMenuBar(TWin& W);
int MenuItemAt(const TWin& W, int X, int Y);

// Window events (window.cpp).
void HandleWindowXEvent(XEvent& E);

// The screen (screen.cpp): the origin of screen coordinates, the primary
// monitor's size, and notifications that they changed.
void WatchScreenChanges();
bool HandleScreenXEvent(XEvent& E);
void CheckScreenChanges();
int OriginX();
int OriginY();
// Read-ahead depth for GetPixel (0: one request per read).
void SetReadAhead(int Depth);
int ReadAhead();
// Totals since start: requests sent, waits for a reply not yet in, and
// requests whose replies were thrown away (for the benchmark's figures).
void PixelReadCounts(long& Requests, long& Waits, long& Dropped);

// The recording hook (hook.cpp).
int RecordFd();       // -1 when no hook is installed
void ReadRecorded();  // takes what the data connection has received, without blocking
bool DeliverRecorded();
bool RecordedPending();
void DropRecordConnection();

// The program's icon as _NET_WM_ICON data: width, height, ARGB pixels (icon.cpp).
bool LoadIcon(std::vector<unsigned long>& Argb);
void SetSizeHints(const TWin& W);
void MoveResize(const TWin& W);

// The message loop (loop.cpp).
int WakeFd();

}  // namespace x11
