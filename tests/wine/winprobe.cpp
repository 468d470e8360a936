// Reports, for the Wine tests, what the system knows about the program's
// windows: run in the same prefix, it sees them as any other program would.
//
//   winprobe window TITLE   key=value lines about the visible form window
//                           captioned TITLE (exit status 1 if there is none)
//   winprobe url FILE URL   appends URL to FILE: a stand-in web browser
//   winprobe close TITLE    asks the form window captioned TITLE and its
//                           owner (the taskbar entry) to close, in every way
//                           a user can: WM_CLOSE and the system's Close command
//   winprobe cancel-journal TITLE
//                           posts WM_CANCELJOURNAL to the threads of the
//                           program showing the form captioned TITLE, as the
//                           system does to the thread that installed the
//                           journal hook when the user cancels it (Ctrl+Esc)
//   winprobe flat           a white full-screen window until killed: a scene
//                           of one colour, the longest measurement there is
//   winprobe boxes          the same with two flat boxes side by side: red
//                           200x120 at (100,360), blue 300x80 at (300,380)
//   winprobe wedge          the same, black right of the line x = 300 + y/2:
//                           the row's run through a point left of it grows
//                           by one every second row
//   winprobe shades         the same in many colours, each pixel's its own
//                           (the screen's depth merges some): what strips
//                           copied of the screen must match GetPixel on
//   winprobe elevated LEFT TOP RIGHT BOTTOM
//                           a green window captioned "elevated" there, until
//                           killed: the test build takes it for a window of
//                           a higher integrity level
//   winprobe drop-hook TITLE
//                           posts the test build's "drop your hook" message
//                           to every thread of the program that shows the
//                           form captioned TITLE: its hook is then removed
//                           as Windows removes a hook that answered late
//   winprobe session TITLE lock|unlock
//                           posts WM_WTSSESSION_CHANGE (the session locked or
//                           unlocked) to the owner of the form captioned
//                           TITLE, the program's application window, as
//                           Windows does to a window registered for it
//   winprobe move X1 Y1 X2 Y2 COUNT PAUSE_MS
//                           moves the pointer COUNT times with SendInput,
//                           alternating between the two points, and prints
//                           how long each call took to return (ms)
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TSearch {
  const char* Title;
  HWND Found;
};

BOOL CALLBACK MatchWindow(HWND Window, LPARAM Param) {
  auto* Search = reinterpret_cast<TSearch*>(Param);
  char Class[64] = "", Title[256] = "";
  GetClassNameA(Window, Class, sizeof Class);
  GetWindowTextA(Window, Title, sizeof Title);
  if (std::strcmp(Class, "TaveloForm") == 0 && std::strcmp(Title, Search->Title) == 0 &&
      IsWindowVisible(Window)) {
    Search->Found = Window;
    return FALSE;
  }
  return TRUE;
}

void PrintRect(const char* Name, const RECT& R) {
  std::printf("%s_left=%ld\n%s_top=%ld\n%s_right=%ld\n%s_bottom=%ld\n", Name, R.left, Name, R.top,
              Name, R.right, Name, R.bottom);
}

HWND FindForm(const char* Title) {
  TSearch Search{Title, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

int DescribeWindow(const char* Title) {
  HWND Window = FindForm(Title);
  if (Window == nullptr) return 1;
  LONG_PTR Style = GetWindowLongPtrA(Window, GWL_STYLE);
  LONG_PTR ExStyle = GetWindowLongPtrA(Window, GWL_EXSTYLE);
  std::printf("enabled=%d\n", IsWindowEnabled(Window) ? 1 : 0);
  std::printf("foreground=%d\n", GetForegroundWindow() == Window ? 1 : 0);
  std::printf("topmost=%d\n", (ExStyle & WS_EX_TOPMOST) ? 1 : 0);
  std::printf("toolwindow=%d\n", (ExStyle & WS_EX_TOOLWINDOW) ? 1 : 0);
  std::printf("sizeable=%d\n", (Style & WS_THICKFRAME) ? 1 : 0);
  std::printf("sysmenu=%d\n", (Style & WS_SYSMENU) ? 1 : 0);
  std::printf("minimizebox=%d\n", (Style & WS_MINIMIZEBOX) ? 1 : 0);
  std::printf("maximizebox=%d\n", (Style & WS_MAXIMIZEBOX) ? 1 : 0);

  RECT Outer, Client;
  GetWindowRect(Window, &Outer);
  GetClientRect(Window, &Client);
  MapWindowPoints(Window, HWND_DESKTOP, reinterpret_cast<POINT*>(&Client), 2);
  PrintRect("window", Outer);
  PrintRect("client", Client);

  // Under Wine menus belong to their process, so only the bar's place is
  // known here: the band right above the client area.
  if (GetMenu(Window) != nullptr)
    std::printf("menubar_y=%ld\n", Client.top - GetSystemMetrics(SM_CYMENU) / 2);

  // The close box's centre: the rightmost button of the caption, inside the frame.
  bool Tool = (ExStyle & WS_EX_TOOLWINDOW) != 0, Sizeable = (Style & WS_THICKFRAME) != 0;
  int FrameX = GetSystemMetrics(Sizeable ? SM_CXSIZEFRAME : SM_CXFIXEDFRAME);
  int FrameY = GetSystemMetrics(Sizeable ? SM_CYSIZEFRAME : SM_CYFIXEDFRAME);
  int Button = GetSystemMetrics(Tool ? SM_CXSMSIZE : SM_CXSIZE);
  int Caption = GetSystemMetrics(Tool ? SM_CYSMCAPTION : SM_CYCAPTION);
  std::printf("closebox_x=%ld\nclosebox_y=%ld\n", Outer.right - FrameX - Button / 2 - 1,
              Outer.top + FrameY + Caption / 2);

  HWND Owner = GetWindow(Window, GW_OWNER);
  if (Owner != nullptr) {
    char OwnerTitle[256] = "";
    GetWindowTextA(Owner, OwnerTitle, sizeof OwnerTitle);
    std::printf("owner_title=%s\n", OwnerTitle);
    std::printf("owner_visible=%d\n", IsWindowVisible(Owner) ? 1 : 0);
    std::printf("owner_toolwindow=%d\n",
                (GetWindowLongPtrA(Owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) ? 1 : 0);
    std::printf("owner_has_owner=%d\n", GetWindow(Owner, GW_OWNER) != nullptr ? 1 : 0);
  }
  return 0;
}

int RecordUrl(const char* File, const char* Url) {
  FILE* Out = std::fopen(File, "a");
  if (Out == nullptr) return 1;
  std::fprintf(Out, "%s\n", Url);
  std::fclose(Out);
  return 0;
}

int CloseWindow(const char* Title) {
  HWND Window = FindForm(Title);
  if (Window == nullptr) return 1;
  HWND Owner = GetWindow(Window, GW_OWNER);
  for (HWND Target : {Window, Owner}) {
    if (Target == nullptr) continue;
    PostMessageA(Target, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4, the window menu, the taskbar
    PostMessageA(Target, WM_CLOSE, 0, 0);
  }
  return 0;
}

enum class TScene { Flat, Boxes, Wedge, Elevated, Shades };

// Each pixel's colour differs from its neighbours' in every channel's low
// bits and in the high ones across the screen.
void PaintShades(HDC DC, RECT R) {
  LONG Width = R.right, Height = R.bottom;
  std::vector<DWORD> Pixels(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
  for (LONG Y = 0; Y < Height; ++Y)
    for (LONG X = 0; X < Width; ++X)
      Pixels[static_cast<std::size_t>(Y * Width + X)] =
          (static_cast<DWORD>(X * 3 + Y) & 0xFF) << 16 | (static_cast<DWORD>(Y * 5 + X / 7) & 0xFF) << 8 |
          (static_cast<DWORD>(X + Y * 11) & 0xFF);
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Width;
  Info.bmiHeader.biHeight = -Height;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(DC, 0, 0, static_cast<DWORD>(Width), static_cast<DWORD>(Height), 0, 0, 0,
                    static_cast<UINT>(Height), Pixels.data(), &Info, DIB_RGB_COLORS);
}
TScene GScene = TScene::Flat;

void Fill(HDC DC, RECT R, COLORREF Colour) {
  HBRUSH Brush = CreateSolidBrush(Colour);
  FillRect(DC, &R, Brush);
  DeleteObject(Brush);
}

LRESULT CALLBACK FlatProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_ERASEBKGND) {
    HDC DC = reinterpret_cast<HDC>(WParam);
    RECT R;
    GetClientRect(Window, &R);
    Fill(DC, R, RGB(255, 255, 255));
    if (GScene == TScene::Boxes) {
      Fill(DC, {100, 360, 300, 480}, RGB(255, 0, 0));
      Fill(DC, {300, 380, 600, 460}, RGB(0, 0, 255));
    } else if (GScene == TScene::Elevated) {
      Fill(DC, R, RGB(0, 160, 0));
    } else if (GScene == TScene::Shades) {
      PaintShades(DC, R);
    } else if (GScene == TScene::Wedge) {
      for (LONG Y = 0; Y < R.bottom; ++Y) Fill(DC, {300 + Y / 2, Y, R.right, Y + 1}, RGB(0, 0, 0));
    }
    return 1;
  }
  return DefWindowProcA(Window, Msg, WParam, LParam);
}

int ShowScene(TScene Scene, RECT Bounds = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}) {
  GScene = Scene;
  WNDCLASSA Class{};
  Class.lpfnWndProc = FlatProc;
  Class.hInstance = GetModuleHandleA(nullptr);
  Class.lpszClassName = "WinprobeFlat";
  Class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&Class);
  HWND Window = CreateWindowExA(0, Class.lpszClassName, Scene == TScene::Elevated ? "elevated" : "flat",
                                WS_POPUP | WS_VISIBLE, Bounds.left, Bounds.top, Bounds.right - Bounds.left,
                                Bounds.bottom - Bounds.top, nullptr, nullptr, Class.hInstance, nullptr);
  if (Window == nullptr) return 1;
  UpdateWindow(Window);  // painted before it says so
  std::printf("ready\n");
  std::fflush(stdout);
  MSG Msg;
  while (GetMessageA(&Msg, nullptr, 0, 0) > 0) DispatchMessageA(&Msg);
  return 0;
}

// Posts the message to every thread of the process that owns the form.
int PostToProgramThreads(const char* Title, UINT Message) {
  HWND Window = FindForm(Title);
  if (Window == nullptr) return 1;
  DWORD Process = 0;
  GetWindowThreadProcessId(Window, &Process);
  HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (Snapshot == INVALID_HANDLE_VALUE) return 1;
  THREADENTRY32 Entry{};
  Entry.dwSize = sizeof Entry;
  int Posted = 0;
  for (BOOL More = Thread32First(Snapshot, &Entry); More; More = Thread32Next(Snapshot, &Entry))
    if (Entry.th32OwnerProcessID == Process && PostThreadMessageA(Entry.th32ThreadID, Message, 0, 0))
      ++Posted;
  CloseHandle(Snapshot);
  return Posted > 0 ? 0 : 1;
}

int TellSession(const char* Title, const char* What) {
  HWND Window = FindForm(Title);
  HWND Owner = Window != nullptr ? GetWindow(Window, GW_OWNER) : nullptr;
  if (Owner == nullptr) return 1;
  // WTS_SESSION_LOCK 7, WTS_SESSION_UNLOCK 8 (wtsapi32.h)
  WPARAM Code = std::strcmp(What, "lock") == 0 ? 7 : 8;
  return PostMessageA(Owner, WM_WTSSESSION_CHANGE, Code, 1) ? 0 : 1;
}

int MovePointer(char** Args) {
  const POINT Points[2] = {{std::atoi(Args[0]), std::atoi(Args[1])},
                           {std::atoi(Args[2]), std::atoi(Args[3])}};
  int Count = std::atoi(Args[4]), Pause = std::atoi(Args[5]);
  int Width = GetSystemMetrics(SM_CXSCREEN), Height = GetSystemMetrics(SM_CYSCREEN);
  LARGE_INTEGER Frequency, Start, End;
  QueryPerformanceFrequency(&Frequency);
  std::vector<double> Took;
  for (int I = 0; I < Count; ++I) {
    const POINT& P = Points[I % 2];
    INPUT Input{};
    Input.type = INPUT_MOUSE;
    Input.mi.dx = static_cast<LONG>(P.x * 65535LL / (Width - 1));
    Input.mi.dy = static_cast<LONG>(P.y * 65535LL / (Height - 1));
    Input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    QueryPerformanceCounter(&Start);
    if (SendInput(1, &Input, sizeof Input) != 1) return 1;
    QueryPerformanceCounter(&End);
    Took.push_back(1000.0 * static_cast<double>(End.QuadPart - Start.QuadPart) /
                   static_cast<double>(Frequency.QuadPart));
    Sleep(static_cast<DWORD>(Pause));
  }
  for (double Ms : Took) std::printf("%.2f\n", Ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "window") == 0) return DescribeWindow(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "url") == 0) return RecordUrl(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return CloseWindow(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "cancel-journal") == 0)
    return PostToProgramThreads(argv[2], WM_CANCELJOURNAL);
  if (argc == 2 && std::strcmp(argv[1], "flat") == 0) return ShowScene(TScene::Flat);
  if (argc == 2 && std::strcmp(argv[1], "boxes") == 0) return ShowScene(TScene::Boxes);
  if (argc == 2 && std::strcmp(argv[1], "wedge") == 0) return ShowScene(TScene::Wedge);
  if (argc == 2 && std::strcmp(argv[1], "shades") == 0) return ShowScene(TScene::Shades);
  if (argc == 6 && std::strcmp(argv[1], "elevated") == 0)
    return ShowScene(TScene::Elevated, {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])});
  if (argc == 3 && std::strcmp(argv[1], "drop-hook") == 0)
    return PostToProgramThreads(argv[2], RegisterWindowMessageA("TaveloTestDropHook"));
  if (argc == 8 && std::strcmp(argv[1], "move") == 0) return MovePointer(argv + 2);
  if (argc == 4 && std::strcmp(argv[1], "session") == 0) return TellSession(argv[2], argv[3]);
  std::fprintf(stderr, "usage: winprobe window TITLE | url FILE URL | close TITLE | flat |"
                       " boxes | wedge | shades | elevated L T R B | cancel-journal TITLE | drop-hook TITLE |"
                       " move X1 Y1 X2 Y2 COUNT PAUSE_MS | session TITLE lock|unlock\n");
  return 2;
}
