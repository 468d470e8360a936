// Where the compositor's outputs sit on the screen, for the image-copy
// source: each output's place and size in the compositor's logical layout
// (xdg-output) and its buffer's size in pixels (the capture session's), the
// primary among them, and the one conversion between an output's buffer
// pixels and screen coordinates. The rules are the screen cast's
// (screencast_map.h): the primary's buffer pixels are the unit, its corner
// the origin, other outputs placed through the logical layout. No Wayland
// here, so that the headless build tests it.
#pragma once

#include <map>
#include <vector>
#include <string>

#include "backends/x11/sources/screencast_map.h"

namespace imagecopy {

struct TOutputPlace {
  std::string Name;          // the compositor's name for it, as XWayland names the X output
  int X = 0, Y = 0;          // logical position
  int Width = 0, Height = 0; // logical size; 0 until known
  int BufferWidth = 0, BufferHeight = 0;  // 0 until the capture session says
};

class TLayout {
 public:
  // An output's facts, new or changed; Remove when it goes. Each change
  // chooses the primary again from the X primary last given.
  void Set(int Output, const TOutputPlace& Place);
  void Remove(int Output);
  // The primary as XWayland flags it (its output's name; none flagged: the
  // output at the layout's origin).
  void SetXPrimary(const screencast::TXPrimary& Primary);

  // The primary output; -1 without outputs.
  int Primary() const;
  // The screen's size: the primary's buffer size (0 until known).
  int Width() const;
  int Height() const;
  // An output's buffer pixel as a screen point; false outside its buffer.
  bool ToScreen(int Output, int BufferX, int BufferY, POINT& P) const;
  // The output and buffer pixel showing a screen point; false off every output.
  bool ToBuffer(int ScreenX, int ScreenY, int& Output, int& BufferX, int& BufferY) const;
  bool Empty() const { return FOutputs.empty(); }

 private:
  void Rebuild();
  std::map<int, TOutputPlace> FOutputs;
  std::vector<int> FOrder;  // the map's streams' outputs, in order
  screencast::TXPrimary FXPrimary;
  screencast::TScreenMap FMap;
};

}  // namespace imagecopy
