// The menu bar: a real system menu bar whose items send WM_COMMAND.
#include <windows.h>

#include "backends/win32/win32.h"

namespace backend {

using namespace win32;

void SetWindowMenuBar(WindowId Window, const std::vector<std::string>& Captions) {
  TBackendCall Call;
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr) return;
  HMENU Menu = nullptr;
  if (!Captions.empty()) {
    Menu = CreateMenu();
    if (Menu == nullptr) {
      ReportLastError("CreateMenu");
      return;
    }
    UINT Command = FirstMenuCommand;
    for (const std::string& Caption : Captions)
      if (!AppendMenuW(Menu, MF_STRING, Command++, Widen(Caption).c_str()))
        ReportLastError(("AppendMenu \"" + Caption + "\"").c_str());
  }
  HWND Handle = HandleOf(Window);
  HMENU Old = GetMenu(Handle);
  if (!SetMenu(Handle, Menu)) ReportLastError("SetMenu");
  if (Old != nullptr) DestroyMenu(Old);
  // The bar takes its height from the window: put the client area back
  // where the component layer has it.
  SetWindowClientBounds(Window, Data->Params.ClientBounds);
}

int MenuBarHeight() { return GetSystemMetrics(SM_CYMENU); }

}  // namespace backend
