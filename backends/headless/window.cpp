// Simulated windows: their state is recorded for tests to read.
#include <stdexcept>

#include "backends/headless/state.h"

namespace headless {

using state::Desktop;

std::vector<backend::WindowId> WindowIds() {
  std::vector<backend::WindowId> Ids;
  // The map is ordered by id and NewWindow hands ids out in rising order, so this is creation
  // order.
  for (const auto& [Id, W] : Desktop().Windows) Ids.push_back(Id);
  return Ids;
}

// A destroyed window is still found; an id not handed out, such as 0, throws. The reference
// survives later NewWindow calls, because map entries do not move, but not a Reset.
TWindowState& Window(backend::WindowId Id) {
  auto It = Desktop().Windows.find(Id);
  if (It == Desktop().Windows.end()) throw std::out_of_range("headless: no window " + std::to_string(Id));
  return It->second;
}

backend::WindowId FindWindowByCaption(const std::string& Caption) {
  auto& Windows = Desktop().Windows;
  // Highest id first, so the newest of several windows with one caption wins; hidden ones count,
  // destroyed ones do not.
  for (auto It = Windows.rbegin(); It != Windows.rend(); ++It)
    if (It->second.Alive && It->second.Params.Caption == Caption) return It->first;
  return 0;
}

}  // namespace headless

using headless::Window;
using headless::state::Desktop;
using headless::state::Started;

namespace backend {

WindowId NewWindow(const TWindowParams& Params) {
  Started("NewWindow");
  WindowId Id = Desktop().NextWindowId++;
  headless::TWindowState State;
  State.Params = Params;
  State.Log.push_back(Params.StayOnTop ? "created on top" : "created");
  Desktop().ApiLog.push_back("NewWindow " + Params.Caption);
  Desktop().Windows[Id] = State;
  return Id;
}

void FreeWindow(WindowId W) {
  Started("FreeWindow");
  Window(W).Alive = false;
  Window(W).Log.push_back("destroyed");
  Desktop().ApiLog.push_back("FreeWindow " + Window(W).Params.Caption);
}

void ShowWindowNow(WindowId W, bool Show) {
  Started("ShowWindowNow");
  auto& S = Window(W);
  if (S.Visible == Show) return;
  S.Visible = Show;
  S.Log.push_back(Show ? "shown" : "hidden");
  Desktop().ApiLog.push_back((Show ? "ShowWindow " : "HideWindow ") + S.Params.Caption);
  if (Show) S.Dirty = true;
}

// As a real system does, the new place and size come back later, from the
// loop, as Resize and Move events.
void SetWindowClientBounds(WindowId W, const TRect& ClientBounds) {
  Started("SetWindowClientBounds");
  Window(W).Params.ClientBounds = ClientBounds;
  TWindowEvent Size;
  Size.Kind = TEventKind::Resize;
  Size.Width = ClientBounds.Width();
  Size.Height = ClientBounds.Height();
  headless::PostWindowEvent(W, Size);
  TWindowEvent Place;
  Place.Kind = TEventKind::Move;
  Place.X = ClientBounds.Left;
  Place.Y = ClientBounds.Top;
  headless::PostWindowEvent(W, Place);
}
void SetWindowCaption(WindowId W, const std::string& Caption) {
  Started("SetWindowCaption");
  Window(W).Params.Caption = Caption;
}

void SetWindowStayOnTop(WindowId W, bool OnTop) {
  Started("SetWindowStayOnTop");
  Window(W).Params.StayOnTop = OnTop;
  Window(W).Log.push_back(OnTop ? "on top" : "not on top");
}

void SetWindowEnabled(WindowId W, bool Enabled) {
  Started("SetWindowEnabled");
  Window(W).Enabled = Enabled;
  Window(W).Log.push_back(Enabled ? "enabled" : "disabled");
}

void SetWindowMenuBar(WindowId W, const std::vector<std::string>& Captions) {
  Started("SetWindowMenuBar");
  Window(W).MenuBar = Captions;
}
void SetWindowCursor(WindowId W, TCursor Cursor) {
  Started("SetWindowCursor");
  Window(W).Cursor = Cursor;
}

int MenuBarHeight() {
  Started("MenuBarHeight");
  return 20;
}

// A frame like a classic Windows one: 4-pixel borders and a caption bar,
// small for tool windows.
TRect FrameInsets(const TWindowParams& Params) {
  Started("FrameInsets");
  int Caption = IsToolWindow(Params.Kind) ? 18 : 22;
  return {4, 4 + Caption, 4, 4};
}

WindowId WindowAtPoint(TPoint P) {
  Started("WindowAtPoint");
  auto& Windows = Desktop().Windows;
  for (auto It = Windows.rbegin(); It != Windows.rend(); ++It)
    if (It->second.Alive && It->second.Visible && It->second.Params.ClientBounds.Contains(P)) return It->first;
  return 0;
}

TPoint ScreenToClient(WindowId W, TPoint P) {
  Started("ScreenToClient");
  const TRect& B = Window(W).Params.ClientBounds;
  return {P.X - B.Left, P.Y - B.Top};
}

void SetApplicationTitle(const std::string&) { Started("SetApplicationTitle"); }

}  // namespace backend
