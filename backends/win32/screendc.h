// The screen's device context as the strip reader sees it (strips.h): its
// monitors, a strip copied in one BitBlt into a 32-bit top-down DIB
// section, a pixel read with GetPixel. Only <windows.h> and strips.h, so the
// benchmark readcost.exe uses it as the program does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "backends/win32/strips.h"

namespace win32 {

class TScreenDC final : public TScreenAccess {
 public:
  explicit TScreenDC(HDC Screen) : Screen(Screen) {}
  ~TScreenDC() override;
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;

  HDC Handle() const { return Screen; }
  std::vector<TScreenRect> Monitors() override;
  bool Transfer(const TStrip& Strip, TColour* Colours) override;
  TColour ReadPixel(long X, long Y) override;
  // What the last refused transfer was, and the system's error.
  const std::string& LastFailure() const { return Failure; }
  // Every transfer refused, as on a secure desktop (the Wine tests' build).
  bool RefuseTransfers = false;

 private:
  // A DIB section one strip long, row- or column-shaped, grown as needed.
  struct TDib {
    HBITMAP Bitmap = nullptr;
    const DWORD* Bits = nullptr;
    long Capacity = 0;
  };
  bool Fit(TDib& Dib, TStrip::TLine Line, long Length);
  bool Fail(const TStrip& Strip, const char* Step);

  HDC Screen;
  HDC Memory = nullptr;
  HGDIOBJ Original = nullptr;  // the memory DC's own bitmap, selected back before it is freed
  TDib Row, Column;
  std::string Failure;
};

}  // namespace win32
