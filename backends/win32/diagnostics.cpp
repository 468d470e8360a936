// Delivering reports: stderr for a console and a debugger's log through
// OutputDebugString; a message box for what a user must act on (a GUI
// program started from Explorer has no stderr).
#include <windows.h>

#include <cstdio>

#include "backends/win32/win32.h"

namespace backend {

void WriteReport(const std::string& Line) {
  std::fputs(Line.c_str(), stderr);
  std::fflush(stderr);
  OutputDebugStringW(win32::Widen(Line).c_str());
}

namespace {

// A message box is owned by the main window where there is one, so that it
// comes up over it and the main window takes no input meanwhile.
HWND BoxOwner() {
  HWND Main = win32::Platform.MainWindow;
  return Main != nullptr && IsWindow(Main) ? Main : nullptr;
}

}  // namespace

void ShowAlert(const std::string& Message) {
  MessageBoxW(BoxOwner(), win32::Widen(Message).c_str(), L"Tavelo",
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
}

void EndProgram(const std::string& Alert) {
  // The desktop first: no hook of ours may outlive us while the box waits.
  win32::RemoveInputHooks();
  if (!Alert.empty())
    MessageBoxW(BoxOwner(), win32::Widen(Alert).c_str(), L"Tavelo",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  ExitProcess(1);
}

}  // namespace backend
