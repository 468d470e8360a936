// The message loop: one message at a time, waiting, and waking a wait.
#include <windows.h>
#include <objbase.h>

#include "backends/win32/dpi.h"
#include "backends/win32/win32.h"

namespace backend {

// Windows connects a program to its desktop before it starts: start-up
// makes COM ready for the shell on this thread, reads the densities, makes
// the DC text is measured in, and makes the application window WakeUp posts
// to, so that WakeUp, called on a console control handler's thread, makes
// nothing; that window then asks for the session's and the display's
// notices; last the hooks' lock. Each step that fails ends the program
// (vcl::Fatal). The system frees our windows and classes when the process
// ends.
void StartUp() {
  win32::InitialiseCom();
  win32::LookUpDpiFunctions();
  win32::MakeMeasuringDC();
  win32::MakeApplicationWindow();
  win32::WatchSession();
  win32::StartHooks();
}

void ShutDown() {
  win32::EndHooks();
  win32::StopWatchingSession();
  if (win32::Platform.ComReady) CoUninitialize();
  win32::Platform.ComReady = false;
}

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

// Before start-up there is nothing to wake.
void WakeUp() {
  if (HWND App = win32::ApplicationWindow()) PostMessageW(App, win32::WM_TAVELO_WAKEUP, 0, 0);
}

}  // namespace backend
