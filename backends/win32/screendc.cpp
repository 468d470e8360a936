/*
 * Copies one-pixel-wide lines of the screen into memory and hands their pixels on as COLORREFs.
 * Transfer makes the memory DC on first use, has Fit supply a large enough bitmap, copies the
 * strip into it and converts the result. The DC and the two bitmaps, one per direction, are kept
 * between transfers. A step that fails goes through Fail, which records the text LastFailure gives
 * and makes Transfer return false.
 */
#include "backends/win32/screendc.h"

#include <cstdio>

namespace win32 {
namespace {

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT R, LPARAM Into) {
  reinterpret_cast<std::vector<TScreenRect>*>(Into)->push_back({R->left, R->top, R->right, R->bottom});
  return TRUE;
}

}  // namespace

// The DC's own bitmap is selected back first, since GDI does not delete a bitmap that is still
// selected. The screen DC is not released here.
TScreenDC::~TScreenDC() {
  if (Memory != nullptr) {
    if (Original != nullptr) SelectObject(Memory, Original);
    DeleteDC(Memory);
  }
  for (TDib* Dib : {&Row, &Column})
    if (Dib->Bitmap != nullptr) DeleteObject(Dib->Bitmap);
}

std::vector<TScreenRect> TScreenDC::Monitors() {
  std::vector<TScreenRect> Rects;
  // With no DC the rectangle given is the monitor's, in virtual-screen
  // coordinates: https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-enumdisplaymonitors
  if (!EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&Rects))) Rects.clear();
  if (Rects.empty()) Failure = "EnumDisplayMonitors found no monitor (error " + std::to_string(GetLastError()) + ")";
  return Rects;
}

TColour TScreenDC::ReadPixel(long X, long Y) { return ::GetPixel(Screen, static_cast<int>(X), static_cast<int>(Y)); }

bool TScreenDC::Fail(const TStrip& Strip, const char* Step) {
  // Read before anything else, as later calls could overwrite the thread's error code.
  DWORD Error = GetLastError();
  char Text[160];
  bool Row = Strip.Line == TStrip::Row;
  // Strip.To is excluded, so the text names To - 1: a strip from 0 to 1920 is reported as "0 to
  // 1919".
  std::snprintf(Text, sizeof Text, "%s, for the %s %ld (%s %ld to %ld): error %lu", Step, Row ? "row" : "column",
                Strip.At, Row ? "x" : "y", Strip.From, Strip.To - 1, Error);
  Failure = Text;
  return false;
}

bool TScreenDC::Fit(TDib& Dib, TStrip::TLine Line, long Length) {
  // Bitmaps only grow: after a strip of 1920 pixels one of 1080 reuses the bitmap, and one of 2560
  // replaces it.
  if (Dib.Bitmap != nullptr && Dib.Capacity >= Length) return true;
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  // Top-down (negative height), 32 bits: pixel I of the strip is DWORD I,
  // a column's rows being one DWORD each.
  Info.bmiHeader.biWidth = Line == TStrip::Row ? Length : 1;
  Info.bmiHeader.biHeight = -(Line == TStrip::Row ? 1 : Length);
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  HBITMAP Bitmap = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  if (Bitmap == nullptr || Bits == nullptr) return false;
  if (Memory != nullptr && Original != nullptr && Dib.Bitmap != nullptr) SelectObject(Memory, Original);  // free to delete
  if (Dib.Bitmap != nullptr) DeleteObject(Dib.Bitmap);
  // Bits points into memory the bitmap owns, so the two are replaced together.
  Dib = {Bitmap, static_cast<const DWORD*>(Bits), Length};
  return true;
}

bool TScreenDC::Transfer(const TStrip& Strip, TColour* Colours) {
  if (RefuseTransfers) {
    // Gives Fail an error code to report, as no system call has failed here.
    SetLastError(ERROR_ACCESS_DENIED);
    return Fail(Strip, "BitBlt, refused by the test build");
  }
  if (Memory == nullptr && (Memory = CreateCompatibleDC(Screen)) == nullptr)
    return Fail(Strip, "CreateCompatibleDC");
  TDib& Dib = Strip.Line == TStrip::Row ? Row : Column;
  if (!Fit(Dib, Strip.Line, Strip.Length())) return Fail(Strip, "CreateDIBSection");
  HGDIOBJ Before = SelectObject(Memory, Dib.Bitmap);
  if (Before == nullptr || Before == HGDI_ERROR) return Fail(Strip, "SelectObject");
  // Kept from the first selection only; a later one may return the other strip's bitmap instead of
  // the DC's own.
  if (Original == nullptr) Original = Before;
  TScreenRect R = Strip.Bounds();
  if (!BitBlt(Memory, 0, 0, R.Right - R.Left, R.Bottom - R.Top, Screen, R.Left, R.Top, SRCCOPY))
    return Fail(Strip, "BitBlt");
  // The copy may still be queued in GDI's batch: done before its bits are read.
  // https://learn.microsoft.com/windows/win32/api/wingdi/nf-wingdi-createdibsection (remarks)
  GdiFlush();
  // Only the first Length() pixels belong to this strip, as the bitmap may be longer. The
  // conversion swaps red and blue: 0x00112233 becomes 0x00332211.
  for (long I = 0; I < Strip.Length(); ++I) Colours[I] = ColourOfDibPixel(Dib.Bits[I]);
  return true;
}

}  // namespace win32
