// Diagnostics: stderr for a console and a debugger's log through
// OutputDebugString (a GUI program started from Explorer has no stderr);
// a fatal one also in a message box, the one thing such a user sees.
#include <windows.h>

#include <cstdio>

#include "backends/win32/win32.h"

namespace backend {

void ReportProblem(const std::string& Message) {
  std::string Line = "tavelo: " + Message + "\n";
  std::fputs(Line.c_str(), stderr);
  std::fflush(stderr);
  OutputDebugStringW(win32::Widen(Line).c_str());
}

void ReportFatal(const std::string& Message) {
  static bool Ending = false;
  if (!Ending) {
    Ending = true;
    ReportProblem(Message);
    // The desktop first: no hook of ours may outlive us while the box waits.
    win32::RemoveInputHooks();
    // Owned by the main window where there is one, so that it comes up
    // over it and the main window takes no input meanwhile.
    HWND Owner = win32::W.MainWindow != nullptr && IsWindow(win32::W.MainWindow) ? win32::W.MainWindow : nullptr;
    MessageBoxW(Owner, win32::Widen(Message).c_str(), L"Tavelo",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  }
  ExitProcess(1);
}

}  // namespace backend
