#include "measure/mousehook.h"

#include <string>

#include "measure/span.h"
#include "ui/main/utavelo.h"

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // Only HC_ACTION carries an event record; other codes leave lParam unread.
  if (code == HC_ACTION && reinterpret_cast<const EVENTMSG*>(lParam)->message == WM_MOUSEMOVE) {
    // The event's own coordinates are not used: the pointer is asked where it is.
    POINT Position{0, 0};
    GetCursorPos(&Position);
    TPoint P{Position.x, Position.y};
    int Width = SpanWidth(P);
    int Height = SpanHeight(P);
    Form1->LTavelo->SetCaption(std::to_string(Width) + "x" + std::to_string(Height));
  }
  return CallNextHookEx(HookHandle, code, wParam, lParam);
}
