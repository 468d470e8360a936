// The screen cast behind the X11 back end's screen-source table. Input is
// pointer movements only: a screen cast carries no keys or buttons, and the
// hook procedure measures only movements anyway.
#include "backends/x11/wayland/adapter.h"

#include "backends/x11/wayland/source.h"

namespace x11 {
namespace {

// The compositor sends a monitor's frames only when its picture changes:
// repainting our own windows makes it send one.
void RepaintOwnWindows() {
  for (auto& [Id, W] : X.Wins)
    if (W->Mapped && !W->Gone) AddDamage(*W, {0, 0, W->W, W->H});
}

bool Start(std::string&) {
  // Failures (no portal, the dialog cancelled) are reported by the source
  // itself, which then stays silent: the hook is still installed.
  wayland::Start(RepaintOwnWindows);
  return true;
}

bool Next(EVENTMSG& Message) {
  POINT P;
  DWORD Time = 0;
  if (!wayland::TakeMovement(P, Time)) return false;
  Message = {};
  Message.message = WM_MOUSEMOVE;
  Message.paramL = static_cast<UINT>(P.x);  // already in screen coordinates
  Message.paramH = static_cast<UINT>(P.y);
  Message.time = Time;
  return true;
}

bool CursorPos(int& PointerX, int& PointerY) {
  POINT P;
  if (!wayland::CursorPos(P)) return XCursorPos(PointerX, PointerY);  // none streamed yet
  PointerX = P.x;
  PointerY = P.y;
  return true;
}

void ScreenSize(int& Width, int& Height) {
  if (!wayland::PrimarySize(Width, Height)) XScreenSize(Width, Height);
}

}  // namespace

const TScreenSource WaylandSource = {
    .Name = "Wayland screen cast",
    .Start = Start,
    .Stop = wayland::Stop,
    .Drop = wayland::Stop,
    .PollFds = wayland::PollFds,
    .Read = wayland::Dispatch,
    .Pending = wayland::MovementPending,
    .Next = Next,
    // Serves the stream once more, so the measurement reads the newest frame.
    .BeginMeasurement = wayland::Dispatch,
    .CursorPos = CursorPos,
    .ReadPixel = wayland::ReadPixel,
    .ScreenSize = ScreenSize,
};

}  // namespace x11
