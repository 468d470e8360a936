// The one interface a back end fills.
//
// Exactly one back end (x11, win32 or headless) is linked into a program. It
// provides the functions of namespace backend below, and, except on Windows,
// the Windows API functions of winapi/winapi.h, all of them after StartUp. It
// reports what happens to its windows by calling vcl::DispatchWindowEvent,
// and runs the program's hook procedure through vcl::CallHookProcedure, on
// the program's one thread, from inside ProcessMessage.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl/types.h"

namespace backend {

using WindowId = std::uintptr_t;  // 0: no window

// What a window is: the frame it gets, whether the user may size it, and
// whether it has a taskbar entry of its own.
enum class TWindowKind {
  Window,              // an ordinary window the user may size
  FixedWindow,         // an ordinary window of fixed size
  ToolWindow,          // small caption, no taskbar entry of its own, fixed size
  SizeableToolWindow,  // the same, and the user may size it
};
constexpr bool IsToolWindow(TWindowKind Kind) {
  return Kind == TWindowKind::ToolWindow || Kind == TWindowKind::SizeableToolWindow;
}
constexpr bool IsSizeable(TWindowKind Kind) {
  return Kind == TWindowKind::Window || Kind == TWindowKind::SizeableToolWindow;
}

// Geometry, one rule for every back end. Positions are screen coordinates:
// pixels from the primary display's top-left corner (other displays may lie
// at negative coordinates). A window is, from the outside in: its frame
// (border and caption, drawn by the system or a window manager), the menu
// bar, and the client area, where the component layer draws.
// - ClientBounds (here, SetWindowClientBounds, and the Move and Resize
//   events) is always the client area: a back end puts the client area
//   exactly there, and reports where it is, before and after the frame is
//   known.
// - FrameInsets is the frame as known before the window is shown; the
//   component layer adds it and the menu bar to the client area to get the
//   form's outer bounds (its Left, Top, Width, Height). Where the frame is
//   not known then (X11: a window manager chooses it when it maps the
//   window, or there is none), it is 0 and the outer bounds are the window's
//   own: the window manager's frame lies outside them.
struct TWindowParams {
  std::string Caption;
  TRect ClientBounds;
  TWindowKind Kind = TWindowKind::Window;
  bool SystemMenu = true;
  bool MinimizeBox = false;
  bool MaximizeBox = false;
  bool StayOnTop = false;
  TColor Color = clBtnFace;
  // The density the window is laid out for, which its frame is measured at
  // (FrameInsets); 0: the screen's.
  int PixelsPerInch = 0;
};

// A font as the back end resolves it: the face by name, the height in
// pixels (negative: character height, as stored), the style and the colour.
struct TFontSpec {
  std::string Name;
  int Height = -11;
  TFontStyles Style;
  TColor Color = clWindowText;
  int Charset = DEFAULT_CHARSET;
};

inline TFontSpec SpecOf(const TFont& Font) {
  return {Font.Name(), Font.Height(), Font.Style(), Font.Color(), Font.Charset()};
}

struct TTextMetrics {
  int Ascent = 0;
  int Descent = 0;
  int LineHeight = 0;  // distance between baselines of successive lines
};

enum class TEventKind {
  Close,      // the user asked to close the window (close box, window menu, Alt+F4)
  Paint,      // the window's client area must be drawn now (PaintRect)
  // Where the client area is: sent after every change of the window's
  // geometry, whoever made it (the program, the user, the system); the
  // component layer decides what changed.
  Resize,     // the client area's size (Width, Height)
  Move,       // the client area's top-left corner (X, Y)
  MouseMove,  // client coordinates X, Y
  MouseDown,  // client coordinates, Button, Shift (ssDouble on a double click's second press)
  MouseUp,
  MenuChoose, // the Index-th item of the menu bar was chosen
  DpiChanged, // the window is now on a display of Index pixels per inch: fonts and layout follow
};

struct TWindowEvent {
  TEventKind Kind = TEventKind::Paint;
  int X = 0, Y = 0;
  int Width = 0, Height = 0;
  TMouseButton Button = mbLeft;
  TShiftState Shift;
  int Index = 0;
  TRect PaintRect;
};

// A disabled window (SetWindowEnabled false, as a modal window leaves the
// others) takes no input from the user: no mouse events, menu choices or
// close requests; paints and its geometry still reach it. Every back end
// filters its window events with this one rule.
constexpr bool IsUserInput(TEventKind Kind) {
  return Kind == TEventKind::Close || Kind == TEventKind::MouseMove ||
         Kind == TEventKind::MouseDown || Kind == TEventKind::MouseUp ||
         Kind == TEventKind::MenuChoose;
}
constexpr bool ReachesWindow(TEventKind Kind, bool WindowEnabled) {
  return WindowEnabled || !IsUserInput(Kind);
}

// Start-up and shut-down, each once, from the application object's own
// (TApplication::Initialize, DoneApplication). StartUp makes everything the
// back end needs (on X11: the connection, its atoms, the pixel format, the
// monitors watched, the fonts, the menu bar's height, the icon, the drawing
// GC and Xft draw, the wake-up pipe, the screen source); nothing is set up
// on first use, so every other call here, and every Windows API call of
// winapi/winapi.h, comes after it: one before it fails (the headless back
// end refuses it). The diagnostics calls below are the exception: they work
// before and during start-up. A start-up that fails is fatal. ShutDown
// comes after the last window is freed and releases all of it, so that a
// later StartUp begins afresh.
void StartUp();
void ShutDown();

// Windows.
WindowId NewWindow(const TWindowParams& Params);
void FreeWindow(WindowId Window);
void ShowWindowNow(WindowId Window, bool Show);
void SetWindowClientBounds(WindowId Window, const TRect& ClientBounds);  // see Geometry
void SetWindowCaption(WindowId Window, const std::string& Caption);
void SetWindowStayOnTop(WindowId Window, bool OnTop);
void SetWindowEnabled(WindowId Window, bool Enabled);
void SetWindowMenuBar(WindowId Window, const std::vector<std::string>& Captions);
void SetWindowCursor(WindowId Window, TCursor Cursor);
// The height the menu bar takes above the client area at the screen's
// density (0 without one), and the frame's size around the client area and
// menu bar for the given kind of window (see Geometry).
int MenuBarHeight();
TRect FrameInsets(const TWindowParams& Params);

// Painting. InvalidateRect asks for a Paint event later; UpdateWindowNow
// delivers a pending Paint event at once. FillRect and PaintText draw only
// while a Paint event for that window is being handled.
void InvalidateRect(WindowId Window, const TRect& Rect);
void UpdateWindowNow(WindowId Window);
void FillRect(WindowId Window, const TRect& Rect, TColor Color);
// Draws one line of text with its cell's top-left at (X, Y), clipped to Clip.
void PaintText(WindowId Window, int X, int Y, const TRect& Clip, const std::string& Text,
               const TFontSpec& Font);
TSize TextExtent(const TFontSpec& Font, const std::string& Text);
TTextMetrics FontMetrics(const TFontSpec& Font);

// The message loop. ProcessMessage handles one pending message (a window
// event or a recorded input event for the hook) and returns false when none
// is pending; WaitMessage blocks until one is; WakeUp makes a waiting
// WaitMessage return. WakeUp must be safe to call from a signal handler.
//
// Input waits for the hook procedure merged as the system's input queue
// merges it: a movement that comes while the newest input still waiting is
// a movement replaces that one, so a backlog of movements never makes the
// readout lag, and keys, buttons and a movement between them keep their
// order. QueueInput is that rule; the X11 and headless input queues go
// through it. The Windows hook thread hands over movements alone, so its
// queue is the rule's one-slot form: the newest position noted
// (backends/win32/hook.cpp), with no allocation on the hook's thread.
template <class TInput, class TIsMovement>
void QueueInput(std::deque<TInput>& Waiting, const TInput& Input, TIsMovement IsMovement) {
  if (IsMovement(Input) && !Waiting.empty() && IsMovement(Waiting.back()))
    Waiting.back() = Input;
  else
    Waiting.push_back(Input);
}

bool ProcessMessage();
void WaitMessage();
void WakeUp();

// Our window under a screen point (0 for none), and coordinate conversion.
WindowId WindowAtPoint(TPoint ScreenPoint);
TPoint ScreenToClient(WindowId Window, TPoint ScreenPoint);

int ScreenPixelsPerInch();

// The application's title: the text of the program's taskbar entry.
void SetApplicationTitle(const std::string& Title);

// A form definition stored with the program, by class name; false if none.
bool LoadFormResource(const std::string& Name, std::string& Text);

// Diagnostics. The component layer words every report and decides who must
// see it (vcl/diagnostics.h); a back end only delivers.
// WriteReport: the finished line ("tavelo: <message>\n") where a developer
// reads it: stderr, and on Windows also OutputDebugString.
void WriteReport(const std::string& Line);
// ShowAlert: Message in a message window of the program's own (a message box
// on Windows), for a user who reads no stderr. It may return before the user
// closes the window.
void ShowAlert(const std::string& Message);
// EndProgram: the program cannot go on. Removes the input hook first, so the
// desktop is left as it was; then, with Alert not empty, shows it as
// ShowAlert does; then ends the process with status 1.
[[noreturn]] void EndProgram(const std::string& Alert);

}  // namespace backend

namespace vcl {
// Implemented by the component layer; called by the back end.
void DispatchWindowEvent(backend::WindowId Window, const backend::TWindowEvent& Event);
// Every call of the program's hook procedure goes through here, on the
// program's thread: an exception it raises is reported as one from an event
// handler is, and the input goes on (0 is returned).
LRESULT CallHookProcedure(HOOKPROC Proc, int Code, WPARAM wParam, LPARAM lParam);
}  // namespace vcl
