// The X11 back end: the Linux program's windows, pointer and pixels.
//
// What it does:
// - windows on any X server, with a window manager or none: text through Xft
//   and fontconfig, our own menu bar, stay-on-top, the icon, the close box;
// - the pointer and the pixels of the whole screen, from the X server
//   (RECORD, GetImage on the root) or, in a Wayland session, from the
//   ScreenCast portal over PipeWire (whole monitors; GNOME's mutter, and
//   KDE's portal's answers through a stand-in: KWin itself is untried), or
//   on sway 1.11 and later from ext-image-copy-capture-v1 on our own
//   Wayland connection;
// - the primary monitor (XRandR 1.5) as the origin of screen coordinates,
//   followed when the layout changes;
// - messages on stderr, and what the user must act on also in a message
//   window of our own when stderr is not a terminal.
// What it does not:
// - keys and buttons under Wayland (the screen cast carries the pointer only);
// - wlroots compositors before ext-image-copy-capture-v1 (sway before 1.11:
//   their screen casts carry no pointer);
// - per-monitor DPI: one Xft.dpi for the screen, read at start-up;
// - any X screen but the display's default one.
//
// Everything the back end knows lives in X11 (below), as the headless back end
// keeps its TDesktop: the connection, the atoms, our windows, the monitor
// layout, the fonts, the icon, the painter, the screen source with the X
// server's recording and pixel reads and the screen cast's sessions, and
// the message loop's wake-up pipe. No other file keeps mutable statics of
// its own.
//
// Who calls whom. The component layer calls the backend:: functions
// (window, paint, menubar, fonts, loop, screen, resources, diagnostics) and
// the Windows API ones (screen, hook, shell); the back end calls back into
// it only with window events (events, paint) and the hook procedure (hook).
// Inside:
//   display     StartUp/ShutDown: opens the connection, interns the atoms,
//               then calls diagnostics (error handlers), colours, monitor,
//               screen (the DPI), fonts, menubar (its height), icon, paint
//               (the GC and Xft draw), loop (the wake-up pipe), the X
//               source's pixel reads and the source's choice (sources/);
//               ShutDown frees all of it
//   loop        ProcessMessage/WaitMessage: source (read, poll fds), hook
//               (input to deliver), monitor (layout events), events (our
//               windows' events), paint (pending paints)
//   hook        the journal-record hook: source (start, stop, next input)
//               and the component layer's hook procedure
//   events      X events to window events: monitor (the origin), menubar
//               (a click in the bar), paint (damage, exposures), then the
//               component layer
//   window      our top-level windows and their window-manager hints:
//               monitor, menubar, paint, icon
//   paint       damage, the back buffer, a window's paint: colours, fonts,
//               menubar, then the component layer's Paint
//   menubar     the bar we draw above a client area: fonts, colours
//   screen      GetDC, GetPixel, GetSystemMetrics, GetCursorPos: source
//   sources/    the screen sources (TScreenSource) side by side:
//     choice            the one for this session, chosen at start-up
//     xserver           the X server's own: xserver_input (RECORD, on a
//                       second connection), xserver_pixels (GetImage on the
//                       root: monitor, colours)
//     imagecopy         the one for compositors with ext-image-copy-capture's
//                       cursor sessions (sway 1.11+), its state in
//                       X11.ImageCopy: its rules (imagecopy_rules), layout
//                       (imagecopy_layout, on screencast_map's), and Wayland
//                       session (imagecopy_session)
//     screencast        the screen cast's, in a Wayland session: its
//                       policy (screencast_sharing, with screencast_starts),
//                       its sessions (screencast_session: the portal,
//                       screencast_portal on screencast_bus, and the
//                       PipeWire streams, screencast_stream), buffers
//                       (screencast_buffers), permission (screencast_token),
//                       layout (screencast_map, with the primary from
//                       XRandR), names (screencast_displays) and texts
//                       (screencast_texts); window (the dialog's parent),
//                       paint (a nudge for a first frame), diagnostics
//                       (alerts)
//   monitor     the primary monitor (XRandR, one rule: ReadPrimaryMonitor),
//               its changes, and the one conversion between root and screen
//               coordinates (RootToScreen, ScreenToRoot)
//   colours     the visual's pixel format: colours to pixels and back
//               (pixelformat: the channels' rule, without Xlib)
//   fonts       fontconfig and Xft: fonts by name, text extents
//   diagnostics WriteReport, ShowAlert, EndProgram (source, alert); X errors
//               made fatal through vcl::Fatal
//   alert       the message window, in a process and connection of its own
//   icon, shell, resources   MAINICON, ShellExecuteA, the form definitions
//   trace       the trace file TAVELO_TRACE names, for the test suites
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <xcb/xcb.h>
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backends/x11/pixelformat.h"
#include "backends/x11/trace.h"
#include "vcl/backend.h"
#include "vcl/diagnostics.h"
#include "winapi/winapi.h"

// The image-copy source's state (sources/imagecopy.h), ended by its own file.
namespace imagecopy {
struct TState;
void End(TState* State);
}  // namespace imagecopy

namespace x11 {

struct TImageCopyEnd {
  void operator()(imagecopy::TState* State) const { imagecopy::End(State); }
};

// One of our top-level windows. Left, Top, Width and Height are the whole X
// window (menu bar and client area, inside any window manager's frame) in
// root coordinates; the client area starts MenuHeight pixels below its top.
struct TWin {
  Window Id = 0;
  backend::TWindowKind Kind = backend::TWindowKind::Window;
  bool StayOnTop = false;
  bool Mapped = false;
  bool Enabled = true;
  bool Gone = false;  // destroyed by someone else
  int Left = 0, Top = 0, Width = 1, Height = 1;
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

// The atoms we use, interned together when the connection opens.
struct TAtoms {
  Atom WmProtocols, WmDeleteWindow, Utf8String, MotifWmHints;
  Atom NetWmName, NetWmIcon, NetWmPid;
  Atom NetWmWindowType, NetWmWindowTypeUtility, NetWmWindowTypeNormal;
  Atom NetWmState, NetWmStateAbove;
};

// A monitor in root coordinates, as XRandR names it ("" for the whole root
// window); Flagged: XRandR flags it as the primary.
struct TMonitor {
  std::string Name;
  bool Flagged = false;
  int X = 0, Y = 0, W = 0, H = 0;
};

// Where the pointer goes and what the screen shows, as the program asks for
// them: movements (and keys and buttons, where the source sees them) for the
// journal-record hook, pixels for GetPixel, the primary monitor's size. One
// source is chosen at start-up (sources/choice.cpp): the X server's own
// (RECORD and GetImage on the root), or the screen cast's (the portal's
// PipeWire streams) in a Wayland session. All coordinates are screen
// coordinates. No entry blocks, except Stop. Its life: whether it serves in
// this session (ServesHere), made once chosen at start-up (Open), Start and
// Stop with the hook, Abandon on the fatal path.
struct TScreenSource {
  const char* Name;
  bool (*ServesHere)();
  // Makes what the source needs for the whole run (nothing may wait).
  void (*Open)();
  // Starts delivering input; false with the reason when it cannot.
  bool (*Start)(std::string& Why);
  // Stops politely (the hook removed); may wait for the other side.
  void (*Stop)();
  // Lets go at once on the fatal path, waiting for nothing: the process
  // ends right after, and the connection to the server may be gone.
  void (*Abandon)();
  // X's outputs changed (monitor.cpp): monitors, their layout or the primary.
  void (*OutputsChanged)();
  // What the loop polls besides the X connection: readable when input may
  // have come. Fills at most Room entries and returns how many (0 while
  // stopped). TimeoutMs is lowered to when the source must be served even
  // if nothing comes (left as it is when there is no such time).
  int (*PollFds)(pollfd* Fds, int Room, int& TimeoutMs);
  // Takes what has come, without blocking.
  void (*Read)();
  // Whether input waits, and the oldest not yet delivered, as the system's
  // journal records it (false when there is none). Movements waiting behind
  // a newer one are merged into it.
  bool (*Pending)();
  bool (*Next)(EVENTMSG& Message);
  // Called before each input reaches the hook: serves what has come and
  // forgets what was read ahead, so that every read after it shows the
  // screen as it is from then on, never as it was before.
  void (*StartFreshReads)();
  // Where the pointer is; false when it is not on this screen.
  bool (*CursorPos)(int& X, int& Y);
  // A pixel of the screen; CLR_INVALID off the screen or when it cannot be read.
  COLORREF (*ReadPixel)(int X, int Y);
  // The primary monitor's width and height.
  void (*ScreenSize)(int& Width, int& Height);
};

// One input event as RECORD gave it: an X event type, its detail (button or
// key code), the root position and the server time.
struct TRecorded {
  int Type;
  unsigned Detail;
  int RootX, RootY;
  unsigned long Time;
};

// The RECORD extension's state (sources/xserver_input.cpp). The context is made on the main
// connection and enabled on Data, a second connection whose replies carry
// every input event of the server.
struct TRecording {
  Display* Data = nullptr;
  XRecordContext Context = 0;
  std::deque<TRecorded> Queue;
};

// Pixel reads on the root window (sources/xserver_pixels.cpp): requests on the main
// connection through XCB, some sent ahead of the reads along the line the
// reads themselves follow.
struct TPixelReads {
  xcb_connection_t* Conn = nullptr;
  int BitsPerPixel = 32;
  bool MsbFirst = false;
  int MaxAhead = 4096;  // 0: one request per read, none ahead
  // The last read, and the direction the reads follow (0, 0 for none):
  // Ahead holds requests for the pixels Last + Direction, Last + 2 Direction...
  bool HaveLast = false;
  int LastX = 0, LastY = 0;
  int DX = 0, DY = 0;
  int Run = 0;  // reads made along the direction so far
  std::deque<xcb_get_image_cookie_t> Ahead;
  // Before a line is known: requests for a few pixels each way from the
  // last read (left, right, up, down).
  std::deque<xcb_get_image_cookie_t> Arms[4];
  bool Reported = false;  // a failed read has been reported
  // Totals since start, for the benchmark and the tests: requests sent,
  // waits for a reply not yet in, requests whose replies were discarded,
  // reads answered by a request sent ahead of them.
  long Requests = 0, Waits = 0, Discarded = 0, Prefetched = 0;
  // A test seam: called between a read's bounds check and its request.
  std::function<void(int RootX, int RootY)> BeforeRequest;
};

// The screen cast's state (sources/screencast.cpp): its sessions, its
// policy and what the streams told of the pointer. Made when that source is
// opened; its type stays in that file, so that PipeWire's and sd-bus's
// headers stay out of this one.
struct TScreenCast;
struct TScreenCastEnd {
  void operator()(TScreenCast* Cast) const;
};

// What every paint draws with, made at start-up (paint.cpp), and the paint
// in progress: the drawing calls are valid for its window, inside its damage.
struct TPainter {
  GC Gc = nullptr;
  XftDraw* Draw = nullptr;  // turned to each window's back buffer in turn
  Window Painting = 0;
  TRect Clip;                // in window coordinates
  bool ToldOutside = false;  // a drawing call outside a paint has been reported
};

// The fonts opened so far (fonts.cpp), by name, height and style, and the
// names whose face was missing, each reported once.
struct TFonts {
  std::map<std::string, XftFont*> Open;
  std::set<std::string> Warned;
};

struct TX11 {
  // The connection (display.cpp).
  Display* Dpy = nullptr;
  int Scr = 0;
  Window Root = 0;
  Visual* Vis = nullptr;
  Colormap Cmap = 0;
  int Depth = 0;
  TAtoms Atoms{};
  bool TrueColour = true;  // else colours go through the colormap
  TPixelFormat Format;     // colours.cpp
  int PixelsPerInch = 96;  // Xft.dpi, read at start-up (screen.cpp)
  // Set once the connection cannot be trusted with a request any more.
  bool Dying = false;

  // Our windows (window.cpp) and the taskbar title they carry.
  std::map<Window, std::unique_ptr<TWin>> Wins;
  std::string AppTitle = "Tavelo";
  // The pointer shapes made so far, by their cursor font glyph.
  std::map<unsigned, Cursor> Cursors;
  // Made at start-up: the icon every window carries (_NET_WM_ICON: width,
  // height, then ARGB; empty when MAINICON cannot be used), the menu bar's
  // height at the screen's density, the fonts and the painter.
  std::vector<unsigned long> Icon;
  int MenuBarHeight = 0;
  TFonts Fonts;
  TPainter Painter;

  // The monitor layout (monitor.cpp): the primary monitor, whose corner is
  // the origin of screen coordinates, read again after a layout change;
  // RREventBase -1 without XRandR 1.5.
  TMonitor Primary;
  bool PrimaryOutdated = true;
  int RREventBase = -1;

  // The screen source (sources/), the hook on it (hook.cpp), and the
  // sources' states: the X server's, and the screen cast's once opened.
  const TScreenSource* Source = nullptr;
  HOOKPROC HookProc = nullptr;
  TRecording Recording;
  TPixelReads Reads;
  std::unique_ptr<TScreenCast, TScreenCastEnd> Cast;
  // The image-copy source's, while it measures (sources/imagecopy.cpp).
  std::unique_ptr<imagecopy::TState, TImageCopyEnd> ImageCopy;

  // The message loop (loop.cpp): a pipe that wakes a waiting loop, and whose
  // turn it is, recorded input's or window events'.
  int WakePipe[2] = {-1, -1};
  bool WindowsFirst = false;

  // The trace (trace.cpp), open only when asked for.
  std::FILE* Trace = nullptr;
};

inline TX11 X11;

inline TWin* FindWin(Window Id) {
  auto I = X11.Wins.find(Id);
  return I == X11.Wins.end() ? nullptr : I->second.get();
}


// diagnostics.cpp: the X error handlers, which report through vcl::Fatal.
using vcl::Format;
void InstallErrorHandlers();

// alert.cpp: Message in a message window of our own, in a process of its
// own; returns at once.
void ShowAlertWindow(const std::string& Message);

// colours.cpp
void ReadPixelFormat();
unsigned long PixelValueOf(std::uint32_t Rgb);
XftColor XftColorOf(std::uint32_t Rgb);
COLORREF ColorRefOf(unsigned long Pixel);

// fonts.cpp: StartFonts at start-up (fontconfig and our aliases),
// CloseFonts at shut-down.
void StartFonts();
void CloseFonts();
XftFont* OpenFont(const backend::TFontSpec& Font);
TSize Extent(XftFont* Font, const std::string& Utf8);

// monitor.cpp: the primary monitor (one rule, ReadPrimaryMonitor, which
// reads it from the server now; PrimaryMonitor gives it as last read, read
// again after a layout change), and the one conversion between root and
// screen coordinates: screen coordinates are root coordinates less the
// primary monitor's corner.
void WatchScreenChanges();
bool HandleScreenXEvent(XEvent& E);
void CheckScreenChanges();
std::vector<TMonitor> ReadMonitors();
TMonitor ReadPrimaryMonitor();
const TMonitor& PrimaryMonitor();
TPoint RootToScreen(int RootX, int RootY);
TPoint ScreenToRoot(int ScreenX, int ScreenY);

// sources/choice.cpp: the source for this session, chosen once (and
// opened) at start-up; whether this is a Wayland session.
const TScreenSource& Source();
bool WaylandSession();

// sources/xserver*.cpp: the X server's own source, and its answers, which
// the screen cast falls back on while it knows nothing better.
extern const TScreenSource XServerSource;
bool XCursorPos(int& PointerX, int& PointerY);
void XScreenSize(int& Width, int& Height);
bool StartRecording(std::string& Why);
void StopRecording();
void CloseRecordingConnection();
int RecordingFd();
void ReadRecording();
bool RecordedPending();
bool NextRecorded(EVENTMSG& Message);
// Set up at start-up.
void SetUpPixelReads();
COLORREF ReadScreenPixel(int X, int Y);
void ForgetReadAhead();
// Read-ahead depth at most (0: one request per read, none ahead).
void SetReadAhead(int Depth);
int ReadAhead();
void PixelReadCounts(long& Requests, long& Waits, long& Discarded);

// sources/imagecopy.cpp: the source for compositors with
// ext-image-copy-capture-v1's cursor sessions (sway), where it is built in.
extern const TScreenSource ImageCopySource;

// sources/screencast.cpp: the screen cast's source, where it is built in.
extern const TScreenSource ScreenCastSource;
// For the benchmark: full frames and pointer-only buffers received so far,
// and frames copied.
void ScreenCastCounts(long& Frames, long& PointerOnly, long& Copies);

// screen.cpp
int ReadPixelsPerInch();

// loop.cpp: the wake-up pipe, made at start-up, closed at shut-down.
void MakeWakePipe();
void CloseWakePipe();

// hook.cpp
bool InputPending();
void DeliverInput();

// menubar.cpp: MeasureMenuBar at start-up, once the fonts and the
// density are known.
int MeasureMenuBar();
void SetMenuCaptions(TWin& W, const std::vector<std::string>& Captions);
void DrawMenuBar(TWin& W, XftDraw* Draw);
int MenuItemAt(const TWin& W, int X, int Y);

// paint.cpp: StartPainter at start-up, StopPainter at shut-down.
void StartPainter();
void StopPainter();
void AddDamage(TWin& W, const TRect& Rect);
void PaintWin(Window Id);
Window DirtyWin();
void FreePaintResources(TWin& W);

// events.cpp
void HandleWindowXEvent(XEvent& E);

// icon.cpp: width, height, then ARGB pixels, as _NET_WM_ICON wants; empty
// (said once) when MAINICON cannot be used.
std::vector<unsigned long> LoadIcon();

}  // namespace x11
