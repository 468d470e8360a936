// Form windows and the application window.
#include <windows.h>
#include <objbase.h>
#include <windowsx.h>

#include <string>
#include <utility>

#include "backends/win32/dpi.h"
#include "backends/win32/win32.h"

namespace win32 {
namespace {

constexpr wchar_t FormClassName[] = L"TaveloForm";
constexpr wchar_t ApplicationClassName[] = L"TaveloApplication";

HICON ProgramIcon(int Size) {
  HANDLE Icon = LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, Size, Size, 0);
  if (Icon == nullptr) {
    ReportLastError("LoadImage of the icon MAINICON");
    Icon = LoadImageA(nullptr, IDI_APPLICATION, IMAGE_ICON, Size, Size, LR_SHARED);
  }
  return static_cast<HICON>(Icon);
}

RECT ClientRectOnScreen(HWND Handle) {
  RECT R{};
  GetClientRect(Handle, &R);
  MapWindowPoints(Handle, HWND_DESKTOP, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

TShiftState ShiftFromKeys(WPARAM Keys) {
  TShiftState Shift;
  if (Keys & MK_SHIFT) Shift = Shift + ssShift;
  if (Keys & MK_CONTROL) Shift = Shift + ssCtrl;
  if (GetKeyState(VK_MENU) < 0) Shift = Shift + ssAlt;
  if (Keys & MK_LBUTTON) Shift = Shift + ssLeft;
  if (Keys & MK_RBUTTON) Shift = Shift + ssRight;
  if (Keys & MK_MBUTTON) Shift = Shift + ssMiddle;
  return Shift;
}

struct TButtonMessage {
  UINT Msg;
  backend::TEventKind Kind;
  TMouseButton Button;
  bool Double;  // the second press of a double click (the class has CS_DBLCLKS)
};

constexpr TButtonMessage ButtonMessages[] = {
    {WM_LBUTTONDOWN, backend::TEventKind::MouseDown, mbLeft, false},
    {WM_RBUTTONDOWN, backend::TEventKind::MouseDown, mbRight, false},
    {WM_MBUTTONDOWN, backend::TEventKind::MouseDown, mbMiddle, false},
    {WM_LBUTTONDBLCLK, backend::TEventKind::MouseDown, mbLeft, true},
    {WM_RBUTTONDBLCLK, backend::TEventKind::MouseDown, mbRight, true},
    {WM_MBUTTONDBLCLK, backend::TEventKind::MouseDown, mbMiddle, true},
    {WM_LBUTTONUP, backend::TEventKind::MouseUp, mbLeft, false},
    {WM_RBUTTONUP, backend::TEventKind::MouseUp, mbRight, false},
    {WM_MBUTTONUP, backend::TEventKind::MouseUp, mbMiddle, false},
};

const TButtonMessage* FindButtonMessage(UINT Msg) {
  for (const TButtonMessage& B : ButtonMessages)
    if (B.Msg == Msg) return &B;
  return nullptr;
}

void FollowDpi(HWND Handle, TWindowData& Data, UINT Dpi, const RECT* Suggested);

LRESULT CALLBACK FormWindowProc(HWND Handle, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) EnableNonClientScaling(Handle);
  TWindowData* Data = DataOf(Handle);
  if (Data == nullptr) return DefWindowProcW(Handle, Msg, WParam, LParam);

  backend::TWindowEvent Event;
  if (const TButtonMessage* Button = FindButtonMessage(Msg)) {
    Event.Kind = Button->Kind;
    Event.Button = Button->Button;
    Event.X = GET_X_LPARAM(LParam);
    Event.Y = GET_Y_LPARAM(LParam);
    Event.Shift = ShiftFromKeys(WParam);
    if (Button->Double) Event.Shift = Event.Shift + ssDouble;
    Dispatch(Handle, Event);
    return 0;
  }
  switch (Msg) {
    case WM_CLOSE:
      // A window that takes no input (the main window under a modal one)
      // is not closed either: the system's Close command and the taskbar
      // still send this to it.
      if (!IsWindowEnabled(Handle)) return 0;
      // The component layer decides what closing means (end, hide, end a modal loop).
      Event.Kind = backend::TEventKind::Close;
      Dispatch(Handle, Event);
      return 0;
    case WM_PAINT:
      PaintWindow(Handle, *Data);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the Paint event fills the whole client area itself
    case WM_DPICHANGED:
      FollowDpi(Handle, *Data, HIWORD(WParam), reinterpret_cast<const RECT*>(LParam));
      return 0;
    case WM_TAVELO_DPI:
      FollowDpi(Handle, *Data, WindowDpi(Handle), nullptr);
      return 0;
    case WM_SIZE:
    case WM_MOVE:
    case WM_TAVELO_GEOMETRY:
      ReportGeometry(Handle);
      return 0;
    case WM_MOUSEMOVE: {
      if (!Data->TrackingLeave) {
        // Leaving sends WM_MOUSELEAVE, which wakes the loop, so the idle
        // step learns that the pointer has left our controls.
        TRACKMOUSEEVENT Track{sizeof Track, TME_LEAVE, Handle, 0};
        Data->TrackingLeave = TrackMouseEvent(&Track) != FALSE;
      }
      Event.Kind = backend::TEventKind::MouseMove;
      Event.X = GET_X_LPARAM(LParam);
      Event.Y = GET_Y_LPARAM(LParam);
      Event.Shift = ShiftFromKeys(WParam);
      Dispatch(Handle, Event);
      return 0;
    }
    case WM_MOUSELEAVE:
      Data->TrackingLeave = false;
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(LParam) == HTCLIENT && Data->Cursor != nullptr) {
        SetCursor(Data->Cursor);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(WParam) == 0 && LOWORD(WParam) >= FirstMenuCommand) {
        Event.Kind = backend::TEventKind::MenuChoose;
        Event.Index = LOWORD(WParam) - FirstMenuCommand;
        Dispatch(Handle, Event);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(Handle, Msg, WParam, LParam);
}

LRESULT CALLBACK ApplicationWindowProc(HWND Handle, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_TAVELO_WAKEUP:
      DeliverPendingMouseMove(TDelivery::OnWakeUp);
      return 0;
    case WM_TIMER:
      if (WParam != InputFirstTimer) break;
      DeliverPendingMouseMove(TDelivery::InputFirst);
      return 0;
    case WM_WTSSESSION_CHANGE:
      SessionNotice(Msg, WParam, LParam);
      return 0;
    case WM_POWERBROADCAST:
      SessionNotice(Msg, WParam, LParam);
      return TRUE;
    case WM_TAVELO_HOOK_NOTE:
      HandleHookNote(WParam, LParam);
      return 0;
    case WM_CLOSE:
      // Close on the taskbar entry closes the main window, as its close box
      // does, unless a modal window has it disabled.
      if (Platform.MainWindow != nullptr && IsWindowEnabled(Platform.MainWindow))
        PostMessageA(Platform.MainWindow, WM_CLOSE, 0, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle, Msg, WParam, LParam);
}

// Fatal: without its classes the program has no windows.
void RegisterClasses() {
  if (Platform.ClassesRegistered) return;
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.hInstance = GetModuleHandleA(nullptr);
  Class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  Class.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
  Class.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));

  Class.style = CS_DBLCLKS;
  Class.lpfnWndProc = FormWindowProc;
  Class.lpszClassName = FormClassName;
  if (RegisterClassExW(&Class) == 0)
    vcl::Fatal("RegisterClassEx (form windows) failed: %s", SystemMessage(GetLastError()).c_str());

  Class.style = 0;
  Class.lpfnWndProc = ApplicationWindowProc;
  Class.lpszClassName = ApplicationClassName;
  if (RegisterClassExW(&Class) == 0)
    vcl::Fatal("RegisterClassEx (application window) failed: %s", SystemMessage(GetLastError()).c_str());
  Platform.ClassesRegistered = true;
}

DWORD StyleOf(const backend::TWindowParams& P) {
  DWORD Style = WS_CAPTION | WS_CLIPCHILDREN;
  if (backend::IsSizeable(P.Kind)) Style |= WS_THICKFRAME;
  if (P.SystemMenu) Style |= WS_SYSMENU;
  if (P.MinimizeBox) Style |= WS_MINIMIZEBOX;
  if (P.MaximizeBox) Style |= WS_MAXIMIZEBOX;
  return Style;
}

DWORD ExStyleOf(const backend::TWindowParams& P) {
  DWORD ExStyle = 0;
  if (backend::IsToolWindow(P.Kind)) ExStyle |= WS_EX_TOOLWINDOW;
  if (P.StayOnTop) ExStyle |= WS_EX_TOPMOST;
  return ExStyle;
}

// The window rectangle whose client area is Client, for this window's frame
// and menu at the density of its display.
RECT OuterRect(HWND Handle, const RECT& Client) {
  RECT R = Client;
  AdjustWindowRectForDpi(R, static_cast<DWORD>(GetWindowLongPtrA(Handle, GWL_STYLE)),
                         GetMenu(Handle) != nullptr,
                         static_cast<DWORD>(GetWindowLongPtrA(Handle, GWL_EXSTYLE)), WindowDpi(Handle));
  return R;
}

UINT DpiOf(const backend::TWindowParams& P) {
  return P.PixelsPerInch > 0 ? static_cast<UINT>(P.PixelsPerInch) : SystemDpi();
}

// The window is on a display of another density: the component layer
// rescales its fonts and layout, then the window takes its new bounds
// (the system's suggestion, or the same client area scaled).
void FollowDpi(HWND Handle, TWindowData& Data, UINT Dpi, const RECT* Suggested) {
  UINT Was = DpiOf(Data.Params);
  if (Dpi == 0 || Dpi == Was) return;
  RECT Outer{};
  if (Suggested != nullptr) {
    Outer = *Suggested;
  } else {
    RECT Client = ClientRectOnScreen(Handle);
    int M = static_cast<int>(Dpi), D = static_cast<int>(Was);
    Client.right = Client.left + MulDiv(Client.right - Client.left, M, D);
    Client.bottom = Client.top + MulDiv(Client.bottom - Client.top, M, D);
    Outer = OuterRect(Handle, Client);
  }
  Data.Params.PixelsPerInch = static_cast<int>(Dpi);
  backend::TWindowEvent Event;
  Event.Kind = backend::TEventKind::DpiChanged;
  Event.Index = static_cast<int>(Dpi);
  Dispatch(Handle, Event);
  SetWindowPos(Handle, nullptr, Outer.left, Outer.top, Outer.right - Outer.left,
               Outer.bottom - Outer.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

RECT ToRECT(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

}  // namespace

void Dispatch(HWND Handle, const backend::TWindowEvent& Event) {
  // The event arrives through the system's own code (DispatchMessage, its
  // move and menu loops), which an exception must not unwind: the component
  // layer's guard stops it.
  vcl::DispatchWindowEvent(IdOf(Handle), Event);
}

TBackendCall::TBackendCall() { ++Platform.CallDepth; }
TBackendCall::~TBackendCall() { --Platform.CallDepth; }
bool TBackendCall::Active() { return Platform.CallDepth > 0; }

TWindowData* DataOf(HWND Handle) {
  if (Handle == nullptr) return nullptr;
  wchar_t Class[32];
  if (GetClassNameW(Handle, Class, 32) == 0 || lstrcmpW(Class, FormClassName) != 0) return nullptr;
  return reinterpret_cast<TWindowData*>(GetWindowLongPtrA(Handle, GWLP_USERDATA));
}

TWindowData* DataOf(backend::WindowId Window) { return DataOf(HandleOf(Window)); }

void MakeApplicationWindow() {
  RegisterClasses();
  // Zero-sized but visible once shown: a visible, unowned window without
  // WS_EX_TOOLWINDOW is what gets a taskbar entry, and the forms it owns
  // (the tool window among them) then need none of their own. It lies off
  // the screens, where systems that draw it as a pixel (Wine) do not put
  // that pixel into anything measured.
  Platform.ApplicationWindow = CreateWindowExW(
      0, ApplicationClassName, Widen(Platform.ApplicationTitle).c_str(),
      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
      GetSystemMetrics(SM_XVIRTUALSCREEN) - 100, GetSystemMetrics(SM_YVIRTUALSCREEN) - 100, 0, 0,
      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (Platform.ApplicationWindow == nullptr)
    vcl::Fatal("CreateWindowEx (the application window) failed: %s", SystemMessage(GetLastError()).c_str());
}

void ShowApplicationWindow() {
  HWND App = ApplicationWindow();
  if (App == nullptr || IsWindowVisible(App)) return;
  ShowWindow(App, SW_SHOWNOACTIVATE);
  // Lowest of all: a form it owns is then never placed right above it, where
  // Wine keeps the form topmost when asked to make it not topmost.
  SetWindowPos(App, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ReportGeometry(HWND Handle) {
  TWindowData* Data = DataOf(Handle);
  if (Data == nullptr || IsIconic(Handle)) return;
  if (TBackendCall::Active()) {
    // Look again once the call that caused the change has returned.
    PostMessageA(Handle, WM_TAVELO_GEOMETRY, 0, 0);
    return;
  }
  // Both, every time: the component layer decides what changed.
  RECT Now = ClientRectOnScreen(Handle);
  {
    backend::TWindowEvent Event;
    Event.Kind = backend::TEventKind::Resize;
    Event.Width = Now.right - Now.left;
    Event.Height = Now.bottom - Now.top;
    Dispatch(Handle, Event);
  }
  if (DataOf(Handle) != nullptr) {  // the handler may have freed it
    backend::TWindowEvent Event;
    Event.Kind = backend::TEventKind::Move;
    Event.X = Now.left;
    Event.Y = Now.top;
    Dispatch(Handle, Event);
  }
}

std::string SystemMessage(DWORD Code) {
  // The wide call: the narrow one gives the text in the system's code page.
  // https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-formatmessagew
  wchar_t Text[512] = L"";
  DWORD Length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                Code, 0, Text, 512, nullptr);
  std::string Reason = Length > 0 ? Narrow(Text) : std::string();
  while (!Reason.empty() && (Reason.back() == '\n' || Reason.back() == '\r' || Reason.back() == ' '))
    Reason.pop_back();
  std::string Number = "error " + std::to_string(Code);
  return Reason.empty() ? Number : Reason + " (" + Number + ")";
}

void ReportLastError(const char* What) {
  DWORD Code = GetLastError();
  vcl::Warn("%s failed: %s", What, SystemMessage(Code).c_str());
}

std::string Narrow(const wchar_t* Text) {
  int Length = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  if (Length <= 1) return {};
  std::string Result(static_cast<std::size_t>(Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, -1, Result.data(), Length, nullptr, nullptr);
  Result.pop_back();  // the terminating zero
  return Result;
}

void InitialiseCom() {
  if (Platform.ComReady) return;
  // ShellExecute may hand the request to shell extensions that need COM in
  // a single-threaded apartment.
  // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shellexecuteexw
  HRESULT Result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(Result))
    vcl::Fatal("CoInitializeEx (COM, for opening web addresses) failed: %s",
               SystemMessage(static_cast<DWORD>(Result)).c_str());
  Platform.ComReady = true;
}

std::wstring Widen(const std::string& Text) {
  if (Text.empty()) return {};
  int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Wide.data(), Length);
  return Wide;
}

}  // namespace win32

namespace backend {

using namespace win32;

WindowId NewWindow(const TWindowParams& Params) {
  TBackendCall Call;
  HWND Owner = ApplicationWindow();
  auto* Data = new TWindowData;
  Data->Params = Params;
  RECT Outer = ToRECT(Params.ClientBounds);
  DWORD Style = StyleOf(Params), ExStyle = ExStyleOf(Params);
  AdjustWindowRectForDpi(Outer, Style, false, ExStyle, DpiOf(Params));
  HWND Handle =
      CreateWindowExW(ExStyle, FormClassName, Widen(Params.Caption).c_str(), Style, Outer.left,
                      Outer.top, Outer.right - Outer.left, Outer.bottom - Outer.top, Owner, nullptr,
                      GetModuleHandleA(nullptr), nullptr);
  if (Handle == nullptr) {
    ReportLastError("CreateWindowEx (form window)");
    delete Data;
    return 0;
  }
  SetWindowLongPtrA(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Data));
  // The system may have made it another size than asked (a minimum width,
  // say); the component layer learns of that from the loop.
  PostMessageW(Handle, WM_TAVELO_GEOMETRY, 0, 0);
  // It may lie on a display of another density than it was laid out for,
  // where the system sends no WM_DPICHANGED.
  PostMessageW(Handle, WM_TAVELO_DPI, 0, 0);
  if (IsToolWindow(Params.Kind) && Platform.MainWindow == nullptr) Platform.MainWindow = Handle;
  return IdOf(Handle);
}

void FreeWindow(WindowId Window) {
  TBackendCall Call;
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr) return;
  HWND Handle = HandleOf(Window);
  SetWindowLongPtrA(Handle, GWLP_USERDATA, 0);  // no more events for it
  if (Handle == Platform.MainWindow) Platform.MainWindow = nullptr;
  // DestroyWindow destroys the window's menu bar too.
  if (!DestroyWindow(Handle)) ReportLastError("DestroyWindow");
  delete Data;
}

void ShowWindowNow(WindowId Window, bool Show) {
  TBackendCall Call;
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr) return;
  HWND Handle = HandleOf(Window);
  if (Show) {
    if (IsToolWindow(Data->Params.Kind)) ShowApplicationWindow();
    if (!IsWindowVisible(Handle)) {
      HWND Active = GetActiveWindow();
      Data->ActiveBefore = Active != Handle && DataOf(Active) != nullptr ? Active : nullptr;
      Data->ActiveBeforeDisabled = Data->ActiveBefore != nullptr && !IsWindowEnabled(Data->ActiveBefore);
    }
    ShowWindow(Handle, SW_SHOW);
    return;
  }
  HWND Back = Data->ActiveBefore;
  Data->ActiveBefore = nullptr;
  bool WasActive = GetActiveWindow() == Handle;
  if (Back == nullptr || DataOf(Back) == nullptr || !IsWindowVisible(Back)) Back = nullptr;
  // The window a modal one disabled takes input again before that one
  // hides: hiding the active window activates another, and a disabled
  // window cannot be it, so the activation would go to another program.
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-enablewindow
  if (WasActive && Back != nullptr && Data->ActiveBeforeDisabled && !IsWindowEnabled(Back))
    EnableWindow(Back, TRUE);
  ShowWindow(Handle, SW_HIDE);
  if (WasActive && Back != nullptr && IsWindowEnabled(Back)) SetActiveWindow(Back);
}

void SetWindowClientBounds(WindowId Window, const TRect& ClientBounds) {
  TBackendCall Call;
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr) return;
  HWND Handle = HandleOf(Window);
  RECT Want = ToRECT(ClientBounds);
  Data->Params.ClientBounds = ClientBounds;
  // Two passes: a menu bar that wraps, or a frame the system draws wider
  // than AdjustWindowRectEx says, shows only after the first.
  for (int Pass = 0; Pass < 2; ++Pass) {
    RECT Outer = OuterRect(Handle, Want);
    if (Pass == 1) {
      RECT Got = ClientRectOnScreen(Handle), Frame{};
      GetWindowRect(Handle, &Frame);
      if (EqualRect(&Got, &Want)) break;
      Outer = {Frame.left + Want.left - Got.left, Frame.top + Want.top - Got.top,
               Frame.right + Want.right - Got.right, Frame.bottom + Want.bottom - Got.bottom};
    }
    SetWindowPos(Handle, nullptr, Outer.left, Outer.top, Outer.right - Outer.left,
                 Outer.bottom - Outer.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
}

void SetWindowCaption(WindowId Window, const std::string& Caption) {
  TBackendCall Call;
  if (DataOf(Window) == nullptr) return;
  SetWindowTextW(HandleOf(Window), Widen(Caption).c_str());
}

void SetWindowStayOnTop(WindowId Window, bool OnTop) {
  TBackendCall Call;
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr) return;
  Data->Params.StayOnTop = OnTop;
  SetWindowPos(HandleOf(Window), OnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void SetWindowEnabled(WindowId Window, bool Enabled) {
  TBackendCall Call;
  if (DataOf(Window) == nullptr) return;
  EnableWindow(HandleOf(Window), Enabled);
}

void SetWindowCursor(WindowId Window, TCursor Cursor) {
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr) return;
  static const std::pair<TCursor, LPCSTR> SystemCursors[] = {
      {crCross, IDC_CROSS}, {crIBeam, IDC_IBEAM}, {crHourGlass, IDC_WAIT}, {crHandPoint, IDC_HAND}};
  LPCSTR Name = IDC_ARROW;
  for (const auto& [Ours, System] : SystemCursors)
    if (Cursor == Ours) Name = System;
  Data->Cursor = LoadCursorA(nullptr, Name);
  // Show it now if the pointer is over the client area, without waiting for a move.
  POINT P;
  if (GetCursorPos(&P) && WindowFromPoint(P) == HandleOf(Window)) {
    RECT Client = {};
    GetClientRect(HandleOf(Window), &Client);
    ScreenToClient(HandleOf(Window), &P);
    if (PtInRect(&Client, P)) SetCursor(Data->Cursor);
  }
}

TRect FrameInsets(const TWindowParams& Params) {
  RECT Client{0, 0, 100, 100}, Outer = Client;
  AdjustWindowRectForDpi(Outer, StyleOf(Params), false, ExStyleOf(Params), DpiOf(Params));
  return {Client.left - Outer.left, Client.top - Outer.top, Outer.right - Client.right,
          Outer.bottom - Client.bottom};
}

WindowId WindowAtPoint(TPoint ScreenPoint) {
  HWND Handle = WindowFromPoint({ScreenPoint.X, ScreenPoint.Y});
  if (Handle != nullptr) Handle = GetAncestor(Handle, GA_ROOT);
  return DataOf(Handle) != nullptr ? IdOf(Handle) : 0;
}

TPoint ScreenToClient(WindowId Window, TPoint ScreenPoint) {
  POINT P{ScreenPoint.X, ScreenPoint.Y};
  ::ScreenToClient(HandleOf(Window), &P);
  return {P.x, P.y};
}

void SetApplicationTitle(const std::string& Title) {
  Platform.ApplicationTitle = Title;
  if (Platform.ApplicationWindow != nullptr) SetWindowTextW(Platform.ApplicationWindow, Widen(Title).c_str());
}

}  // namespace backend
