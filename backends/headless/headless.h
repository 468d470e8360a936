// The headless back end: a simulated desktop, what tests set up and read back.
//
// What it does: a framebuffer of colour values is the primary display (at
// the origin), widened to a desktop of several displays on request; every
// pixel and metrics read is logged in order. A pointer position feeds
// GetCursorPos. SetWindowsHookExA installs into a hook table; input posted
// here reaches the installed hook from the message loop, as the system
// delivers it. Windows, shell requests and reports are recorded; a bounds
// change comes back from the loop as Resize and Move events, as on a real
// desktop; a frame of fixed size stands for the system's (FrameInsets).
// What it does not: draw (text and fills are recorded, fonts are a formula,
// CharWidth); wait (a wait with nothing queued is the test's fault and
// aborts); show message windows (alerts are recorded); more than one density.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vcl/backend.h"
#include "winapi/winapi.h"

namespace headless {

// Forgets everything a test set up or the program did: a 1024x768 screen of
// white at 96 pixels per inch, no reads, no hooks, no windows, no queued
// messages, no reports or alerts, no added form definitions, pointer at
// (0, 0). All of it lives in one state (state.h), so nothing escapes this;
// only whether the back end is started (backend::StartUp) stays as it was.
// Every call of the back end and of the Windows API but the diagnostics
// ones needs it started, as on a real system: one made before StartUp or
// after ShutDown is said on stderr and aborts.
void Reset();

// The calls a test may want in order, as short lines such as
// "StartUp", "SetWindowsHookExA", "GetDC", "UnhookWindowsHookEx",
// "NewWindow Tavelo", "ShowWindow Tavelo", "HideWindow About",
// "FreeWindow About", "ShutDown".
const std::vector<std::string>& ApiLog();

// ---- Screen
// The primary display, at the origin; the framebuffer becomes just that.
void SetScreenSize(int Width, int Height);
// Widens the framebuffer to a desktop of several displays: it covers
// [Left, Left + Width) x [Top, Top + Height), which must hold the primary
// display; new pixels are white. Reads outside it give CLR_INVALID.
void SetDesktopBounds(int Left, int Top, int Width, int Height);
// Storing CLR_INVALID makes a read there fail.
void SetPixel(int X, int Y, COLORREF Color);
// Fills [Left, Right) x [Top, Bottom), clipped to the screen.
void FillScreenRect(int Left, int Top, int Right, int Bottom, COLORREF Color);
void SetPixelsPerInch(int PixelsPerInch);

// Every GetPixel and GetSystemMetrics call, in order.
struct TTraceEntry {
  enum TKind { Pixel, Metrics } Kind;
  int X = 0, Y = 0;     // Pixel: the point read
  int Index = 0;        // Metrics: the index asked for
  COLORREF Value = 0;   // what the call returned
};
const std::vector<TTraceEntry>& Trace();
std::vector<TTraceEntry> PixelReads();
void ClearTrace();
// Called at each pixel read before its value is taken: lets a test change
// the screen between reads.
void OnPixelRead(std::function<void(int X, int Y)> Callback);

// ---- Pointer
void SetCursorPos(int X, int Y);
TPoint CursorPos();

// ---- Hooks
struct TInstalledHook {
  HHOOK Handle;
  int IdHook;
  HOOKPROC Proc;
  HINSTANCE Module;
  DWORD ThreadId;
};
const std::vector<TInstalledHook>& Hooks();
// Every SetWindowsHookExA call, in order, installed or not.
const std::vector<TInstalledHook>& HookRequests();
void RefuseHooks(bool Refuse);
// Calls the installed journal-record hook at once, as the system would.
LRESULT CallHook(int Code, WPARAM wParam, LPARAM lParam);
// Queues an input event; the message loop delivers it to the installed hook
// (HC_ACTION with an EVENTMSG). A movement also moves the pointer. A
// movement posted right after another, with nothing posted between, replaces
// it, as the systems' input queues merge them (backend::QueueInput).
void PostInput(UINT Message, int X = 0, int Y = 0);
struct TNextHookCall {
  HHOOK Hook;
  int Code;
  WPARAM wParam;
  LPARAM lParam;
};
const std::vector<TNextHookCall>& NextHookCalls();
void SetNextHookResult(LRESULT Result);
int UnhookCalls();

// ---- Shell
struct TShellRequest {
  HWND Owner;
  std::string Verb;
  std::string File;
  bool ParametersNull;
  bool DirectoryNull;
  int ShowCmd;
};
const std::vector<TShellRequest>& ShellRequests();

// ---- Windows
struct TTextOp {
  int X, Y;
  std::string Text;
  backend::TFontSpec Font;
};
struct TWindowState {
  backend::TWindowParams Params;
  bool Alive = true;
  bool Visible = false;
  bool Enabled = true;
  std::vector<std::string> MenuBar;
  TCursor Cursor = crDefault;
  bool Dirty = false;                   // a paint is pending
  std::vector<TRect> Invalidated;       // every rectangle asked to be redrawn, in order
  int PaintCount = 0;                   // paints delivered
  std::vector<TTextOp> LastPaintTexts;  // text drawn by the last paint
  std::vector<std::string> Log;         // shows, hides, stacking changes, in order
};
// Windows in creation order (destroyed ones stay, with Alive false).
std::vector<backend::WindowId> WindowIds();
TWindowState& Window(backend::WindowId Id);
// The window whose caption is Caption, most recent first; 0 if none.
backend::WindowId FindWindowByCaption(const std::string& Caption);

// ---- The message queue
// Queues an action run by ProcessMessage, one per call, in order.
void Post(std::function<void()> Action);
void PostWindowEvent(backend::WindowId Window, const backend::TWindowEvent& Event);
// What the loop does with a posted window event: delivers it, unless it is
// the user's input to a disabled window (backend::ReachesWindow).
void DeliverWindowEvent(backend::WindowId Window, const backend::TWindowEvent& Event);
// Number of times ProcessMessage has handled something.
int MessagesProcessed();

// ---- Diagnostics
// Every line delivered through backend::WriteReport, in order, as printed on
// stderr ("tavelo: <message>\n").
const std::vector<std::string>& Reports();
// Every message shown through backend::ShowAlert, in order.
const std::vector<std::string>& Alerts();
// backend::EndProgram removes the hooks, keeps its alert and ends the process
// with status 1, as the real back ends do: tests observe it with EXPECT_EXIT.
// WhileEnding runs inside it, after the hooks are gone and before the alert,
// where a real back end's own requests may fail in turn.
void WhileEnding(std::function<void()> Fault);

// A form definition a test adds beside those built into the program.
void AddFormResource(const std::string& Name, const std::string& Text);

// Text metrics of the simulated fonts: each character is (5|H|+4)/8 pixels
// wide, one more in bold, and a line is |H|+2 pixels high, for a font of
// height H: a change of style changes a text's width, as in real faces.
int CharWidth(int Height, TFontStyles Style = {});

}  // namespace headless
