// The simulated screen: pixels, metrics and the pointer.
#include <cstdio>
#include <cstdlib>

#include "backends/headless/state.h"

namespace headless {

namespace state {
// Built at the first call, so code that runs before main can use it too. Reset assigns over this
// same object: a TDesktop reference stays good, while references to what its containers held do
// not.
TDesktop& Desktop() {
  static TDesktop D;
  return D;
}

void Refuse(const std::string& Fault) {
  std::fprintf(stderr, "headless: %s\n", Fault.c_str());
  std::abort();
}

TDesktop& Started(const char* Call) {
  TDesktop& D = Desktop();
  if (!D.Started)
    Refuse(std::string(Call) + " called before backend::StartUp (a real back end would fail)");
  return D;
}

COLORREF* PixelAt(int X, int Y) {
  TDesktop& D = Desktop();
  if (!D.Desk.Contains({X, Y})) return nullptr;
  // Rows are stored top to bottom, counted from the desk's corner so that negative coordinates
  // work: with Left -800, Top 0 and width 1824, point (-790, 2) is slot 2 * 1824 + 10 = 3658.
  std::size_t Row = static_cast<std::size_t>(Y - D.Desk.Top);
  std::size_t Column = static_cast<std::size_t>(X - D.Desk.Left);
  return &D.Pixels[Row * static_cast<std::size_t>(D.Desk.Width()) + Column];
}
}  // namespace state

using state::Desktop;

// A device context for the whole screen; the only one GetPixel reads.
static HDC const ScreenDC = reinterpret_cast<HDC>(std::intptr_t{0x5C});

// The back end stays started or not: the component layer, which started it,
// knows no reset.
void Reset() {
  bool Started = Desktop().Started;
  Desktop() = state::TDesktop{};
  Desktop().Started = Started;
}

const std::vector<std::string>& ApiLog() { return Desktop().ApiLog; }

void SetScreenSize(int Width, int Height) {
  Desktop().Width = Width;
  Desktop().Height = Height;
  SetDesktopBounds(0, 0, Width, Height);
}

// The primary display's Width and Height stay as they were, so GetSystemMetrics does not see the
// wider desktop. Every pixel turns white, those already painted included, so bounds must be set
// before painting.
void SetDesktopBounds(int Left, int Top, int Width, int Height) {
  auto& D = Desktop();
  D.Desk = Bounds(Left, Top, Width, Height);
  D.Pixels.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0xFFFFFF);
}

void SetPixel(int X, int Y, COLORREF Color) { FillScreenRect(X, Y, X + 1, Y + 1, Color); }

void FillScreenRect(int Left, int Top, int Right, int Bottom, COLORREF Color) {
  for (int Y = Top; Y < Bottom; ++Y)
    for (int X = Left; X < Right; ++X)
      if (COLORREF* Slot = state::PixelAt(X, Y)) *Slot = Color;
}

void SetPixelsPerInch(int PixelsPerInch) { Desktop().PixelsPerInch = PixelsPerInch; }

const std::vector<TTraceEntry>& Trace() { return Desktop().Trace; }

std::vector<TTraceEntry> PixelReads() {
  std::vector<TTraceEntry> Reads;
  for (const TTraceEntry& E : Desktop().Trace)
    if (E.Kind == TTraceEntry::Pixel) Reads.push_back(E);
  return Reads;
}

void ClearTrace() { Desktop().Trace.clear(); }

void OnPixelRead(std::function<void(int X, int Y)> Callback) {
  Desktop().PixelReadCallback = std::move(Callback);
}

void SetCursorPos(int X, int Y) { Desktop().Cursor = {X, Y}; }
TPoint CursorPos() { return Desktop().Cursor; }

}  // namespace headless

using headless::state::Desktop;
using headless::state::Started;

HDC WINAPI GetDC(HWND hWnd) {
  Started("GetDC").ApiLog.push_back("GetDC");
  return hWnd == nullptr ? headless::ScreenDC : nullptr; }

int WINAPI ReleaseDC(HWND, HDC hDC) {
  Started("ReleaseDC");
  return hDC == headless::ScreenDC ? 1 : 0;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto& D = Started("GetPixel");
  if (D.PixelReadCallback) D.PixelReadCallback(x, y);
  COLORREF Value = CLR_INVALID;
  const COLORREF* Slot = headless::state::PixelAt(x, y);
  if (hdc == headless::ScreenDC && Slot != nullptr) Value = *Slot;
  D.Trace.push_back({headless::TTraceEntry::Pixel, x, y, 0, Value});
  return Value;
}

int WINAPI GetSystemMetrics(int nIndex) {
  auto& D = Started("GetSystemMetrics");
  int Value = nIndex == SM_CXSCREEN ? D.Width : nIndex == SM_CYSCREEN ? D.Height : 0;
  D.Trace.push_back({headless::TTraceEntry::Metrics, 0, 0, nIndex, static_cast<COLORREF>(Value)});
  return Value;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  Started("GetCursorPos");
  if (lpPoint == nullptr) return 0;
  lpPoint->x = Desktop().Cursor.X;
  lpPoint->y = Desktop().Cursor.Y;
  return 1;
}

int backend::ScreenPixelsPerInch() { return Started("ScreenPixelsPerInch").PixelsPerInch; }
