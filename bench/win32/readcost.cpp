// The cost of a screen read on Windows, the measuring's unit of work:
// GetPixel on the screen's device context (what the program's canvas calls
// outside a measurement, and inside one whose copy failed), a 1x1 BitBlt
// from it into a DIB section for comparison, a whole row in one BitBlt for
// scale; then what the program does within a measurement: one strip copy of
// the primary's row and one of its column (backends/win32/screendc, the
// program's own code), and the worst-case measurement (a flat full screen,
// its reads in the program's order) made each way. Prints
// microseconds per read, milliseconds per measurement, how many pixels the
// strips copied differ from what GetPixel reads (0 where they are exact),
// and first what decides all that: the Windows build, the density of the
// monitor read, the DPI awareness context in force (it carries the
// program's manifest, so it reads physical pixels as the program does) and
// whether the desktop is composed. Asserts nothing.
//   readcost.exe [READS]   (default 5000)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backends/win32/screendc.h"
#include "backends/win32/strips.h"

namespace {

LARGE_INTEGER Frequency;

// Functions of later systems than Windows 7, looked up by name.
template <class F>
F Function(const char* Dll, const char* Name) {
  HMODULE Module = LoadLibraryA(Dll);
  return Module != nullptr
             ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(Module, Name)))
             : nullptr;
}

// The true version: GetVersionEx answers what the manifest declares.
void PrintWindowsBuild() {
  struct TVersion {
    ULONG Size, Major, Minor, Build, Platform;
    WCHAR Service[128];
  } Version{sizeof(TVersion), 0, 0, 0, 0, {}};
  auto RtlGetVersion = Function<LONG(WINAPI*)(TVersion*)>("ntdll.dll", "RtlGetVersion");
  if (RtlGetVersion != nullptr && RtlGetVersion(&Version) == 0)
    std::printf("Windows %lu.%lu build %lu\n", Version.Major, Version.Minor, Version.Build);
  else
    std::printf("Windows version unknown\n");
}

// The awareness context in force on this thread, by name: Windows 10 1607
// compares contexts (a v2 context is not v1's, though both report
// per-monitor awareness); Windows 8.1 has the process's awareness; Vista
// only aware or not.
// https://learn.microsoft.com/windows/win32/hidpi/dpi-awareness-context
const char* AwarenessContextName() {
  auto GetThreadContext = Function<HANDLE(WINAPI*)(void)>("user32.dll", "GetThreadDpiAwarenessContext");
  auto AreEqual = Function<BOOL(WINAPI*)(HANDLE, HANDLE)>("user32.dll", "AreDpiAwarenessContextsEqual");
  if (GetThreadContext != nullptr && AreEqual != nullptr) {
    // The documented pseudo-handles DPI_AWARENESS_CONTEXT_UNAWARE (-1) to
    // _UNAWARE_GDISCALED (-5).
    static const struct {
      INT_PTR Value;
      const char* Name;
    } Contexts[] = {{-1, "unaware"}, {-2, "system aware"}, {-3, "per-monitor aware (v1)"},
                    {-4, "per-monitor aware v2"}, {-5, "unaware, GDI scaled"}};
    HANDLE Current = GetThreadContext();
    for (const auto& C : Contexts)
      if (AreEqual(Current, reinterpret_cast<HANDLE>(C.Value))) return C.Name;
    return "unknown";
  }
  auto ProcessAwareness = Function<HRESULT(WINAPI*)(HANDLE, int*)>("shcore.dll", "GetProcessDpiAwareness");
  int Awareness = -1;
  static const char* const Names[] = {"unaware", "system aware", "per-monitor aware (v1)"};
  if (ProcessAwareness != nullptr && SUCCEEDED(ProcessAwareness(nullptr, &Awareness)) && Awareness >= 0 &&
      Awareness <= 2)
    return Names[Awareness];
  auto IsAware = Function<BOOL(WINAPI*)(void)>("user32.dll", "IsProcessDPIAware");
  if (IsAware != nullptr) return IsAware() ? "system aware" : "unaware";
  return "unknown";
}

// The density of the monitor the reads are made on (the one holding the
// row read), as the system gives it where it can: the monitor's effective
// DPI (Windows 8.1), else the system's.
void PrintDisplaySettings(HDC Screen, POINT Read) {
  auto GetDpiForMonitor = Function<HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*)>("shcore.dll", "GetDpiForMonitor");
  HMONITOR Monitor = MonitorFromPoint(Read, MONITOR_DEFAULTTOPRIMARY);
  UINT X = 0, Y = 0;
  // MDT_EFFECTIVE_DPI (0): https://learn.microsoft.com/windows/win32/api/shellscalingapi/nf-shellscalingapi-getdpiformonitor
  if (GetDpiForMonitor != nullptr && Monitor != nullptr && SUCCEEDED(GetDpiForMonitor(Monitor, 0, &X, &Y)))
    std::printf("DPI %u of the monitor read", Y);
  else
    std::printf("DPI %d (the system's; no per-monitor densities here)", GetDeviceCaps(Screen, LOGPIXELSY));
  std::printf(", DPI awareness context: %s", AwarenessContextName());
  // Composition is always on from Windows 8; on 7 the user may turn it off.
  auto Composed = Function<HRESULT(WINAPI*)(BOOL*)>("dwmapi.dll", "DwmIsCompositionEnabled");
  BOOL On = FALSE;
  if (Composed != nullptr && SUCCEEDED(Composed(&On)))
    std::printf(", desktop composition %s\n", On ? "on" : "off");
  else
    std::printf(", desktop composition unknown (no DWM)\n");
}

double Now() {
  LARGE_INTEGER T;
  QueryPerformanceCounter(&T);
  return static_cast<double>(T.QuadPart) / static_cast<double>(Frequency.QuadPart);
}

// The reads walk along a row, as a measurement does, wrapping at its end.
template <class F>
double MicrosecondsPerRead(int Reads, int Width, F Read) {
  volatile COLORREF Sink = 0;
  double Start = Now();
  for (int I = 0; I < Reads; ++I) Sink = Sink ^ Read(I % Width, 100);
  return (Now() - Start) * 1e6 / Reads;
}

// The reads of the worst-case measurement, in the order SpanWidth and
// SpanHeight make them on a screen of one colour, from its bottom-right
// corner (the longest walk back): the start pixel, back to column 0,
// forward to the far edge; then the column. 2 x (width + height) reads.
template <class F>
void WorstCaseReads(long Width, long Height, F Read) {
  const long X = Width - 1, Y = Height - 1;
  Read(X, Y);
  for (long I = X; I > 0; --I) Read(I - 1, Y);
  for (long I = 0; I < Width; ++I) Read(I, Y);
  Read(X, Y);
  for (long I = Y; I > 0; --I) Read(X, I - 1);
  for (long I = 0; I < Height; ++I) Read(X, I);
}

// Milliseconds of the fastest and the slowest of Runs measurements.
struct TSpread {
  double Least, Most;
};
template <class F>
TSpread MeasurementMs(int Runs, F Measure) {
  std::vector<double> Ms;
  for (int I = 0; I < Runs; ++I) {
    double Start = Now();
    Measure();
    Ms.push_back((Now() - Start) * 1000);
  }
  return {*std::min_element(Ms.begin(), Ms.end()), *std::max_element(Ms.begin(), Ms.end())};
}

// Microseconds per copy of the strip, over Copies of them.
double MicrosecondsPerStrip(win32::TScreenDC& Access, const win32::TStrip& Strip, int Copies, bool& Failed) {
  std::vector<win32::TColour> Colours(static_cast<std::size_t>(Strip.Length()));
  double Start = Now();
  for (int I = 0; I < Copies; ++I) Failed = !Access.Transfer(Strip, Colours.data()) || Failed;
  return (Now() - Start) * 1e6 / Copies;
}

// How many pixels of the strip, copied at once, differ from GetPixel's
// reads of them one by one (the screen still meanwhile).
int StripPixelsDiffering(win32::TScreenDC& Access, const win32::TStrip& Strip) {
  std::vector<win32::TColour> Colours(static_cast<std::size_t>(Strip.Length()));
  if (!Access.Transfer(Strip, Colours.data())) return -1;
  int Differ = 0;
  win32::TScreenRect B = Strip.Bounds();
  for (long I = 0; I < Strip.Length(); ++I) {
    long X = Strip.Line == win32::TStrip::Row ? B.Left + I : B.Left;
    long Y = Strip.Line == win32::TStrip::Row ? B.Top : B.Top + I;
    if (Access.ReadPixel(X, Y) != Colours[static_cast<std::size_t>(I)]) ++Differ;
  }
  return Differ;
}

}  // namespace

int main(int argc, char** argv) {
  int Reads = argc > 1 ? std::atoi(argv[1]) : 5000;
  if (Reads <= 0) Reads = 5000;
  QueryPerformanceFrequency(&Frequency);
  HDC Screen = GetDC(nullptr);
  if (Screen == nullptr) {
    std::fprintf(stderr, "readcost: GetDC(0) failed (error %lu)\n", GetLastError());
    return 1;
  }
  int Width = GetSystemMetrics(SM_CXSCREEN);

  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Width;
  Info.bmiHeader.biHeight = -1;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  HDC Memory = CreateCompatibleDC(Screen);
  HBITMAP Bitmap = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  if (Memory == nullptr || Bitmap == nullptr) {
    std::fprintf(stderr, "readcost: no memory bitmap (error %lu)\n", GetLastError());
    return 1;
  }
  HGDIOBJ Old = SelectObject(Memory, Bitmap);
  const auto* Pixels = static_cast<const volatile DWORD*>(Bits);

  double PerGetPixel = MicrosecondsPerRead(Reads, Width, [&](int X, int Y) { return GetPixel(Screen, X, Y); });
  double PerBitBlt = MicrosecondsPerRead(Reads, Width, [&](int X, int Y) {
    BitBlt(Memory, 0, 0, 1, 1, Screen, X, Y, SRCCOPY);
    GdiFlush();
    return static_cast<COLORREF>(Pixels[0]);
  });
  int Rows = Reads / Width + 1;
  double Start = Now();
  for (int I = 0; I < Rows; ++I) {
    BitBlt(Memory, 0, 0, Width, 1, Screen, 0, 100, SRCCOPY);
    GdiFlush();
  }
  double PerRowPixel = (Now() - Start) * 1e6 / (static_cast<double>(Rows) * Width);

  PrintWindowsBuild();
  PrintDisplaySettings(Screen, {0, 100});
  std::printf("screen %dx%d, %d reads each\n", Width, GetSystemMetrics(SM_CYSCREEN), Reads);
  std::printf("GetPixel on the screen DC:   %8.2f us per read\n", PerGetPixel);
  std::printf("BitBlt 1x1 from the screen:  %8.2f us per read\n", PerBitBlt);
  std::printf("BitBlt of a whole row:       %8.3f us per pixel\n", PerRowPixel);

  // What a measurement does on Windows: a strip of the row and one of the
  // column, copied as the program copies them.
  int Height = GetSystemMetrics(SM_CYSCREEN);
  win32::TScreenDC Access(Screen);
  const win32::TStrip RowStrip{win32::TStrip::Row, Height / 2, 0, Width};
  const win32::TStrip ColumnStrip{win32::TStrip::Column, Width / 2, 0, Height};
  int Copies = std::max(1, Reads / 100);
  bool Failed = false;
  double PerRow = MicrosecondsPerStrip(Access, RowStrip, Copies, Failed);
  double PerColumn = MicrosecondsPerStrip(Access, ColumnStrip, Copies, Failed);
  std::printf("strip of the primary's row (%dx1):    %8.1f us per copy\n", Width, PerRow);
  std::printf("strip of the primary's column (1x%d): %8.1f us per copy\n", Height, PerColumn);
  if (Failed) std::printf("  (copies failed: %s)\n", Access.LastFailure().c_str());

  long Count = 0;
  WorstCaseReads(Width, Height, [&](long, long) { ++Count; });
  volatile COLORREF Sink = 0;
  TSpread ByPixel = MeasurementMs(3, [&] {
    WorstCaseReads(Width, Height, [&](long X, long Y) { Sink = Sink ^ GetPixel(Screen, X, Y); });
  });
  win32::TStripReader Reader;
  win32::TMeasurementCost Cost;
  TSpread ByStrips = MeasurementMs(20, [&] {
    Reader.BeginMeasurement();
    WorstCaseReads(Width, Height, [&](long X, long Y) { Sink = Sink ^ Reader.Read(Access, X, Y); });
    Cost = Reader.Cost();
    Reader.EndMeasurement();
  });
  std::printf("a flat full-screen measurement (%ld reads), one GetPixel a read: %.1f-%.1f ms\n", Count,
              ByPixel.Least, ByPixel.Most);
  std::printf("the same by strips (%d transfers, %d GetPixel): %.2f-%.2f ms\n", Cost.Transfers,
              Cost.PixelReads, ByStrips.Least, ByStrips.Most);
  int RowDiffer = StripPixelsDiffering(Access, RowStrip), ColumnDiffer = StripPixelsDiffering(Access, ColumnStrip);
  std::printf("strip pixels that differ from GetPixel's: %d of the row's %d, %d of the column's %d\n", RowDiffer,
              Width, ColumnDiffer, Height);

  SelectObject(Memory, Old);
  DeleteObject(Bitmap);
  DeleteDC(Memory);
  ReleaseDC(nullptr, Screen);
  return 0;
}
