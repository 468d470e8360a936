// A pointer for the sway cases: a virtual pointer device
// (zwlr_virtual_pointer_v1), kept for the whole run (with no input device
// sway's seat has no pointer, draws none, and no cursor session starts).
// Reads commands on stdin, one a line, and answers each with "ok" once the
// compositor has it:
//   move X Y     the pointer to X, Y of the compositor's logical layout
// The device goes when stdin closes.
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

struct TRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

wl_seat* Seat = nullptr;
zwlr_virtual_pointer_manager_v1* Manager = nullptr;
zxdg_output_manager_v1* XdgManager = nullptr;
std::map<wl_output*, TRect> Outputs;
std::map<uint32_t, wl_output*> Names;  // the registry's names of the outputs
bool Started = false;  // outputs found after the first roundtrip get their xdg-output at once
unsigned Bound = 0;     // outputs bound so far

void Position(void* Data, zxdg_output_v1*, int32_t X, int32_t Y) {
  auto& R = Outputs[static_cast<wl_output*>(Data)];
  R.X = X, R.Y = Y;
}
void Size(void* Data, zxdg_output_v1*, int32_t W, int32_t H) {
  auto& R = Outputs[static_cast<wl_output*>(Data)];
  R.W = W, R.H = H;
}
void Done(void*, zxdg_output_v1*) {}
void Name(void*, zxdg_output_v1*, const char*) {}
void Description(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener XdgListener = {Position, Size, Done, Name, Description};

void Global(void*, wl_registry* R, uint32_t Name, const char* Interface, uint32_t) {
  if (!std::strcmp(Interface, wl_seat_interface.name) && !Seat)
    Seat = static_cast<wl_seat*>(wl_registry_bind(R, Name, &wl_seat_interface, 1));
  else if (!std::strcmp(Interface, zwlr_virtual_pointer_manager_v1_interface.name))
    Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(R, Name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (!std::strcmp(Interface, zxdg_output_manager_v1_interface.name))
    XdgManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(R, Name, &zxdg_output_manager_v1_interface, 2));
  else if (!std::strcmp(Interface, wl_output_interface.name)) {
    auto* O = static_cast<wl_output*>(wl_registry_bind(R, Name, &wl_output_interface, 1));
    Outputs[O];
    Names[Name] = O;
    ++Bound;
    if (Started) zxdg_output_v1_add_listener(zxdg_output_manager_v1_get_xdg_output(XdgManager, O), &XdgListener, O);
  }
}
// An output unplugged leaves the layout box, which is read at each move.
void GlobalRemove(void*, wl_registry*, uint32_t Name) {
  auto I = Names.find(Name);
  if (I == Names.end()) return;
  Outputs.erase(I->second);
  Names.erase(I);
}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

}  // namespace

int main() {
  wl_display* D = wl_display_connect(nullptr);
  if (!D) {
    std::fprintf(stderr, "wlpointer: no Wayland compositor at WAYLAND_DISPLAY\n");
    return 1;
  }
  wl_registry* Registry = wl_display_get_registry(D);
  wl_registry_add_listener(Registry, &RegistryListener, nullptr);
  wl_display_roundtrip(D);
  if (!Manager || !XdgManager) {
    std::fprintf(stderr, "wlpointer: the compositor offers no zwlr_virtual_pointer_manager_v1 or xdg-output\n");
    return 1;
  }
  // Outputs bound before the xdg-output manager: their xdg-outputs now.
  Started = true;
  for (auto& [O, R] : Outputs)
    zxdg_output_v1_add_listener(zxdg_output_manager_v1_get_xdg_output(XdgManager, O), &XdgListener, O);
  zwlr_virtual_pointer_v1* Pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(Manager, Seat);
  wl_display_roundtrip(D);
  std::cout << "ok" << std::endl;
  std::string Line;
  unsigned Time = 0;
  while (std::getline(std::cin, Line)) {
    std::istringstream In(Line);
    std::string Command;
    In >> Command;
    if (Command == "move") {
      int X = 0, Y = 0;
      In >> X >> Y;
      // Outputs added or moved since. An output announced during a roundtrip
      // is bound then, and its xdg-output's place comes only after that
      // roundtrip's answer: one more roundtrip for it, or it is not in the box.
      for (unsigned Before = Bound + 1; Before != Bound;) {
        Before = Bound;
        wl_display_roundtrip(D);
      }
      // wlroots maps an absolute position onto the layout's bounding box.
      int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
      for (auto& [O, R] : Outputs) {
        if (R.W <= 0) continue;
        Left = std::min(Left, R.X), Top = std::min(Top, R.Y);
        Right = std::max(Right, R.X + R.W), Bottom = std::max(Bottom, R.Y + R.H);
      }
      if (Left == INT_MAX || X < Left || Y < Top || X >= Right || Y >= Bottom) {
        std::cout << "off the layout" << std::endl;
        continue;
      }
      Time += 10;
      zwlr_virtual_pointer_v1_motion_absolute(Pointer, Time, static_cast<uint32_t>(X - Left),
                                              static_cast<uint32_t>(Y - Top), static_cast<uint32_t>(Right - Left),
                                              static_cast<uint32_t>(Bottom - Top));
      zwlr_virtual_pointer_v1_frame(Pointer);
      wl_display_roundtrip(D);
      std::cout << "ok" << std::endl;
    } else {
      std::cout << "unknown command" << std::endl;
    }
  }
  zwlr_virtual_pointer_v1_destroy(Pointer);
  wl_display_roundtrip(D);
  wl_display_disconnect(D);
  return 0;
}
