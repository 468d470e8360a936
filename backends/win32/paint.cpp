// Painting: the Paint event on a memory bitmap, solid fills, and text in GDI fonts.
#include <windows.h>

#include <map>
#include <set>
#include <tuple>

#include "backends/win32/win32.h"

namespace win32 {
namespace {

// Fonts are made once per name, height, style and charset and kept for the run.
HFONT FontFor(const backend::TFontSpec& Font) {
  // Font.Color is left out of the key because a GDI font carries no colour: specs that differ only
  // in colour share one handle, and PaintText sets the colour on the DC.
  TFontKey Key{Font.Name, Font.Height, Font.Style.ToBits(), Font.Charset};
  auto Found = Platform.Fonts.find(Key);
  if (Found != Platform.Fonts.end()) return Found->second;

  LOGFONTW Log{};
  // GDI reads a positive height as the cell's and a negative one as the character's, so 16 and -16
  // are two sizes and two cache entries.
  Log.lfHeight = Font.Height;
  Log.lfWeight = Font.Style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  Log.lfItalic = Font.Style.Contains(fsItalic);
  Log.lfUnderline = Font.Style.Contains(fsUnderline);
  Log.lfStrikeOut = Font.Style.Contains(fsStrikeOut);
  Log.lfCharSet = static_cast<BYTE>(Font.Charset);
  Log.lfOutPrecision = OUT_DEFAULT_PRECIS;
  Log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  Log.lfQuality = DEFAULT_QUALITY;
  Log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  std::wstring Face = Widen(Font.Name);
  // Copies at most LF_FACESIZE - 1 characters and ends them with a null; a longer name is cut here
  // but stays whole in the key.
  lstrcpynW(Log.lfFaceName, Face.c_str(), LF_FACESIZE);
  HFONT Handle = CreateFontIndirectW(&Log);
  if (Handle == nullptr) {
    ReportLastError(("CreateFontIndirect for \"" + Font.Name + "\"").c_str());
    // The stock font is cached under the key as well, so a spec that fails is reported once and
    // not tried again.
    Handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  Platform.Fonts.emplace(Key, Handle);
  return Handle;
}

// The system always finds some font; say so once when it is not the one asked for.
void CheckFace(HDC DC, const std::string& Name) {
  if (!Platform.FacesChecked.insert(Name).second) return;
  wchar_t Face[LF_FACESIZE] = L"";
  // Reads the face of the font selected in DC, so the caller must select it first, as PaintText
  // does.
  GetTextFaceW(DC, LF_FACESIZE, Face);
  if (lstrcmpiW(Face, Widen(Name).c_str()) != 0)
    vcl::Warn("font \"%s\" is not installed; drawing with \"%s\"", Name.c_str(), Narrow(Face).c_str());
}

HDC MeasuringDC() { return Platform.MeasuringDC; }

}  // namespace

void MakeMeasuringDC() {
  // A null argument makes a memory DC compatible with the screen, which lets TextExtent and
  // FontMetrics work when no window is being painted.
  Platform.MeasuringDC = CreateCompatibleDC(nullptr);
  if (Platform.MeasuringDC == nullptr)
    vcl::Fatal("CreateCompatibleDC (for measuring text) failed: %s", SystemMessage(GetLastError()).c_str());
}

void PaintWindow(HWND Handle, TWindowData& Data) {
  PAINTSTRUCT Paint;
  HDC WindowDC = BeginPaint(Handle, &Paint);
  const RECT& R = Paint.rcPaint;
  int Width = R.right - R.left, Height = R.bottom - R.top;
  // With nothing to draw no bitmap is made, but EndPaint must still pair with BeginPaint.
  if (WindowDC == nullptr || Width <= 0 || Height <= 0) {
    EndPaint(Handle, &Paint);
    return;
  }
  // Drawn off screen and copied in one step, so a repaint never shows the
  // background alone (the readout repaints on every pointer movement).
  HDC MemoryDC = CreateCompatibleDC(WindowDC);
  // Made from WindowDC because a new memory DC holds a monochrome bitmap, and one compatible with
  // that would lose the colours.
  HBITMAP Bitmap = CreateCompatibleBitmap(WindowDC, Width, Height);
  HGDIOBJ OldBitmap = SelectObject(MemoryDC, Bitmap);
  // The bitmap covers just the update rectangle, while drawing uses client coordinates. For a
  // rectangle from (40, 10) to (100, 30) the bitmap is 60 by 20, and client point (40, 10) lands
  // on its pixel (0, 0).
  SetViewportOrgEx(MemoryDC, -R.left, -R.top, nullptr);
  HBRUSH Background = CreateSolidBrush(ColorToRGB(Data.Params.Color));
  ::FillRect(MemoryDC, &R, Background);
  DeleteObject(Background);

  // FillRect and PaintText draw only while this is set, so it must span the dispatch and be
  // cleared before the DC is deleted.
  Data.PaintDC = MemoryDC;
  backend::TWindowEvent Event;
  Event.Kind = backend::TEventKind::Paint;
  Event.PaintRect = {R.left, R.top, R.right, R.bottom};
  Dispatch(Handle, Event);
  Data.PaintDC = nullptr;

  // The source point is R's corner, not (0, 0), because MemoryDC's shifted origin applies to it
  // too.
  BitBlt(WindowDC, R.left, R.top, Width, Height, MemoryDC, R.left, R.top, SRCCOPY);
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(MemoryDC, OldBitmap);
  DeleteObject(Bitmap);
  DeleteDC(MemoryDC);
  EndPaint(Handle, &Paint);
}

}  // namespace win32

namespace backend {

using namespace win32;

void InvalidateRect(WindowId Window, const TRect& Rect) {
  if (DataOf(Window) == nullptr) return;
  RECT R{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  ::InvalidateRect(HandleOf(Window), &R, FALSE);
}

void UpdateWindowNow(WindowId Window) {
  if (DataOf(Window) == nullptr) return;
  ::UpdateWindow(HandleOf(Window));
}

void FillRect(WindowId Window, const TRect& Rect, TColor Color) {
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr || Data->PaintDC == nullptr) return;
  RECT R{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  HBRUSH Brush = CreateSolidBrush(ColorToRGB(Color));
  ::FillRect(Data->PaintDC, &R, Brush);
  DeleteObject(Brush);
}

// Does nothing outside a Paint event. X and Y place the top left corner of the text, and Clip cuts
// it without moving it.
void PaintText(WindowId Window, int X, int Y, const TRect& Clip, const std::string& Text,
               const TFontSpec& Font) {
  TWindowData* Data = DataOf(Window);
  if (Data == nullptr || Data->PaintDC == nullptr) return;
  HDC DC = Data->PaintDC;
  HGDIOBJ Old = SelectObject(DC, FontFor(Font));
  CheckFace(DC, Font.Name);
  SetTextColor(DC, ColorToRGB(Font.Color));
  // Keeps the background already filled behind the glyphs.
  SetBkMode(DC, TRANSPARENT);
  SetTextAlign(DC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  RECT R{Clip.Left, Clip.Top, Clip.Right, Clip.Bottom};
  std::wstring Wide = Widen(Text);
  ExtTextOutW(DC, X, Y, ETO_CLIPPED, &R, Wide.c_str(), static_cast<UINT>(Wide.size()), nullptr);
  SelectObject(DC, Old);
}

TSize TextExtent(const TFontSpec& Font, const std::string& Text) {
  HDC DC = MeasuringDC();
  HGDIOBJ Old = SelectObject(DC, FontFor(Font));
  std::wstring Wide = Widen(Text);
  SIZE Size{0, 0};
  GetTextExtentPoint32W(DC, Wide.c_str(), static_cast<int>(Wide.size()), &Size);
  // Empty text still gets the height of one line, with width 0.
  if (Wide.empty()) {
    TEXTMETRICW Metrics{};
    GetTextMetricsW(DC, &Metrics);
    Size.cy = Metrics.tmHeight;
  }
  SelectObject(DC, Old);
  return {Size.cx, Size.cy};
}

TTextMetrics FontMetrics(const TFontSpec& Font) {
  HDC DC = MeasuringDC();
  HGDIOBJ Old = SelectObject(DC, FontFor(Font));
  TEXTMETRICW Metrics{};
  GetTextMetricsW(DC, &Metrics);
  SelectObject(DC, Old);
  TTextMetrics Result;
  Result.Ascent = Metrics.tmAscent;
  Result.Descent = Metrics.tmDescent;
  // tmHeight is ascent plus descent; the font's external leading is not in it.
  Result.LineHeight = Metrics.tmHeight;
  return Result;
}

}  // namespace backend
