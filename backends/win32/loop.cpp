// The message loop: one message at a time, waiting, and waking a wait.
#include <windows.h>

#include "backends/win32/win32.h"

namespace backend {

bool ProcessMessage() {
  MSG Msg;
  if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  // The loop ends through the component layer, not WM_QUIT; thread
  // messages have no window of ours to go to. A cancelled journal hook is
  // the hook thread's to handle (the system tells the thread that installed
  // it); should one come here, it goes on there.
  if (Msg.hwnd == nullptr) {
    if (Msg.message == WM_CANCELJOURNAL) win32::ForwardCancelJournal();
    return true;
  }
  TranslateMessage(&Msg);
  DispatchMessageW(&Msg);
  return true;
}

void WaitMessage() {
  // Unlike ::WaitMessage, also returns for input that a peek has seen but
  // left in the queue.
  MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void WakeUp() { PostMessageW(win32::ApplicationWindow(), win32::WM_TAVELO_WAKEUP, 0, 0); }

}  // namespace backend
