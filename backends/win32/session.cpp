// Whether anyone sees the screen: while the session is locked or
// disconnected, or the display is off, the hook thread does not watch the
// pointer at all. The application window asks for the notices at start-up.
#include <windows.h>

#include "backends/win32/win32.h"

namespace win32 {
namespace {

// WTSRegisterSessionNotification, from wtsapi32.dll, looked up: it delivers
// WM_WTSSESSION_CHANGE for this session (NOTIFY_FOR_THIS_SESSION, 0).
// https://learn.microsoft.com/windows/win32/api/wtsapi32/nf-wtsapi32-wtsregistersessionnotification
constexpr DWORD NotifyForThisSession = 0;
using TSessionCall = BOOL(WINAPI*)(HWND, DWORD);
using TSessionEndCall = BOOL(WINAPI*)(HWND);

// The console display's state (Windows 8 and later: 0 off, 1 on, 2 dimmed)
// and, for Windows 7, the monitor's power (0 off, 1 on), both as
// PBT_POWERSETTINGCHANGE notices.
// https://learn.microsoft.com/windows/win32/power/power-setting-guids
constexpr GUID ConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr GUID MonitorPowerOn = {0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
constexpr const GUID* DisplaySettings[] = {&ConsoleDisplayState, &MonitorPowerOn};

void Note(TSessionEvent Event) {
  Platform.Hooks.SessionView = Apply(Platform.Hooks.SessionView, Event);
  TellHookThreadOfSession();
}

}  // namespace

void WatchSession() {
  HWND App = ApplicationWindow();
  TSessionCall Register = nullptr;
  LookUp(Register, "wtsapi32.dll", "WTSRegisterSessionNotification");
  if (Register == nullptr || !Register(App, NotifyForThisSession))
    vcl::Warn("WTSRegisterSessionNotification failed: %s; the pointer is watched while the session "
              "is locked too", SystemMessage(GetLastError()).c_str());
  else
    Platform.Hooks.SessionNotices = true;
  int Registered = 0;
  for (int I = 0; I < 2; ++I) {
    Platform.Hooks.DisplayNotices[I] = RegisterPowerSettingNotification(App, DisplaySettings[I], DEVICE_NOTIFY_WINDOW_HANDLE);
    if (Platform.Hooks.DisplayNotices[I] != nullptr) ++Registered;
  }
  if (Registered == 0)
    vcl::Warn("RegisterPowerSettingNotification failed: %s; the pointer is watched while the "
              "display is off too", SystemMessage(GetLastError()).c_str());
}

void StopWatchingSession() {
  for (HPOWERNOTIFY& Notice : Platform.Hooks.DisplayNotices) {
    if (Notice != nullptr) UnregisterPowerSettingNotification(Notice);
    Notice = nullptr;
  }
  if (Platform.Hooks.SessionNotices) {
    TSessionEndCall Unregister = nullptr;
    LookUp(Unregister, "wtsapi32.dll", "WTSUnRegisterSessionNotification");
    if (Unregister != nullptr) Unregister(ApplicationWindow());
  }
  Platform.Hooks.SessionNotices = false;
}

void SessionNotice(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_WTSSESSION_CHANGE) {
    // https://learn.microsoft.com/windows/win32/termserv/wm-wtssession-change
    switch (WParam) {
      case WTS_SESSION_LOCK: Note(TSessionEvent::Lock); break;
      case WTS_SESSION_UNLOCK: Note(TSessionEvent::Unlock); break;
      case WTS_CONSOLE_DISCONNECT:
      case WTS_REMOTE_DISCONNECT: Note(TSessionEvent::Disconnect); break;
      case WTS_CONSOLE_CONNECT:
      case WTS_REMOTE_CONNECT: Note(TSessionEvent::Connect); break;
      default: break;
    }
    return;
  }
  if (Msg != WM_POWERBROADCAST || WParam != PBT_POWERSETTINGCHANGE || LParam == 0) return;
  const auto* Setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(LParam);
  if (Setting->DataLength < sizeof(DWORD)) return;
  if (!IsEqualGUID(Setting->PowerSetting, ConsoleDisplayState) && !IsEqualGUID(Setting->PowerSetting, MonitorPowerOn))
    return;
  DWORD State = *reinterpret_cast<const DWORD*>(Setting->Data);
  Note(State == 0 ? TSessionEvent::DisplayOff : State == 2 ? TSessionEvent::DisplayDimmed : TSessionEvent::DisplayOn);
}

void TellHookThreadOfSession() {
  if (Platform.Hooks.ThreadId == 0) return;
  PostThreadMessageW(Platform.Hooks.ThreadId, WM_TAVELO_SESSION, Platform.Hooks.SessionView.Bits(), 0);
}

}  // namespace win32
