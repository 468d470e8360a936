// The one interface a back end fills.
//
// Exactly one back end (x11, win32 or headless) is linked into a program. It
// provides the functions of namespace backend below, and, except on Windows,
// the Windows API functions of winapi/winapi.h. It reports what happens to
// its windows by calling vcl::DispatchWindowEvent on the program's one thread,
// from inside ProcessMessage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl/types.h"

namespace backend {

using WindowId = std::uintptr_t;  // 0: no window

enum class TWindowKind {
  Main,   // a sizeable tool window: small caption, no taskbar entry of its own
  Dialog, // a fixed-size window with the window menu, minimise and maximise boxes
};

struct TWindowParams {
  std::string Caption;
  TRect ClientBounds;  // client area, in screen coordinates
  TWindowKind Kind = TWindowKind::Main;
  bool Sizeable = true;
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
  Resize,     // the client area has a new size (Width, Height)
  Move,       // the client area's top-left corner moved (X, Y in screen coordinates)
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

// Windows.
WindowId NewWindow(const TWindowParams& Params);
void FreeWindow(WindowId Window);
void ShowWindowNow(WindowId Window, bool Show);
void SetWindowClientBounds(WindowId Window, const TRect& ClientBounds);
void SetWindowCaption(WindowId Window, const std::string& Caption);
void SetWindowStayOnTop(WindowId Window, bool OnTop);
void SetWindowEnabled(WindowId Window, bool Enabled);
void SetWindowMenuBar(WindowId Window, const std::vector<std::string>& Captions);
void SetWindowCursor(WindowId Window, TCursor Cursor);
// The height the menu bar takes above the client area at the screen's
// density (0 without one), and the frame's size around the client area for
// the given kind of window.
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
}  // namespace vcl
