// Internal state of the simulated desktop, shared by its files.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backends/headless/headless.h"

namespace headless::state {

// A message waiting in the simulated queue: an action a test posted, or
// input for the hook (merged as backend::QueueInput says).
struct TMessage {
  std::function<void()> Action;
  bool Input = false;
  EVENTMSG Event{};
};

struct TDesktop {
  // Between backend::StartUp and backend::ShutDown: every other call of the
  // back end and of the Windows API needs it, as on a real system.
  bool Started = false;
  int Width = 1024;  // the primary display
  int Height = 768;
  TRect Desk{0, 0, 1024, 768};  // what the framebuffer covers
  int PixelsPerInch = 96;
  std::vector<COLORREF> Pixels = std::vector<COLORREF>(1024 * 768, 0xFFFFFF);
  std::vector<TTraceEntry> Trace;
  std::function<void(int, int)> PixelReadCallback;
  TPoint Cursor;

  std::vector<TInstalledHook> Hooks;
  std::vector<TInstalledHook> HookRequests;
  bool RefuseHooks = false;
  std::uintptr_t NextHookHandle = 1;
  std::vector<TNextHookCall> NextHookCalls;
  LRESULT NextHookResult = 0;
  int UnhookCalls = 0;

  std::vector<TShellRequest> ShellRequests;

  std::map<backend::WindowId, TWindowState> Windows;
  backend::WindowId NextWindowId = 1;
  backend::WindowId Painting = 0;

  std::vector<std::string> ApiLog;
  std::map<std::string, std::string> FormResources;  // added by tests
  std::vector<std::string> Reports;
  std::vector<std::string> Alerts;
  std::function<void()> WhileEnding;
  std::deque<TMessage> Queue;
  int MessagesProcessed = 0;
};

TDesktop& Desktop();
// The desktop for Call, which a real back end could only answer after its
// start-up: a call before it (or after the shut-down) is the program's
// fault, said on stderr, and aborts.
TDesktop& Started(const char* Call);
// A fault of the program under test, which a real system would not survive
// either: said on stderr; the process aborts.
[[noreturn]] void Refuse(const std::string& Fault);
// The framebuffer slot of a desktop point, or nullptr outside it.
COLORREF* PixelAt(int X, int Y);

}  // namespace headless::state
