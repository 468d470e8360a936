// A native Wayland window for the sway cases: an xdg-toplevel of one flat
// colour, drawn through wl_shm.
//   wlwindow TITLE RRGGBB WIDTH HEIGHT
// Says "ok" on stdout once its first buffer is committed; the window goes
// when stdin closes. The compositor picks its place and size (sway tiles
// it): the test floats and places it by its title.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

wl_compositor* Compositor = nullptr;
wl_shm* Shm = nullptr;
xdg_wm_base* WmBase = nullptr;
wl_surface* Surface = nullptr;
unsigned Colour = 0;
int Width = 0, Height = 0;  // asked for; the compositor's configure wins
bool Shown = false;
wl_buffer* Buffer = nullptr;

void Global(void*, wl_registry* R, uint32_t Name, const char* Interface, uint32_t) {
  if (!std::strcmp(Interface, wl_compositor_interface.name))
    Compositor = static_cast<wl_compositor*>(wl_registry_bind(R, Name, &wl_compositor_interface, 4));
  else if (!std::strcmp(Interface, wl_shm_interface.name))
    Shm = static_cast<wl_shm*>(wl_registry_bind(R, Name, &wl_shm_interface, 1));
  else if (!std::strcmp(Interface, xdg_wm_base_interface.name))
    WmBase = static_cast<xdg_wm_base*>(wl_registry_bind(R, Name, &xdg_wm_base_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

void Ping(void*, xdg_wm_base* B, uint32_t Serial) { xdg_wm_base_pong(B, Serial); }
const xdg_wm_base_listener WmListener = {Ping};

// A buffer of the current size, all of it the colour.
void Draw() {
  int Stride = Width * 4, Size = Stride * Height;
  int Fd = memfd_create("wlwindow", MFD_CLOEXEC);
  if (Fd < 0 || ftruncate(Fd, Size) != 0) {
    std::perror("wlwindow: memfd");
    std::exit(1);
  }
  auto* Pixels = static_cast<uint32_t*>(mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0));
  for (int I = 0; I < Width * Height; ++I) Pixels[I] = 0xff000000u | Colour;
  munmap(Pixels, Size);
  wl_shm_pool* Pool = wl_shm_create_pool(Shm, Fd, Size);
  if (Buffer) wl_buffer_destroy(Buffer);
  Buffer = wl_shm_pool_create_buffer(Pool, 0, Width, Height, Stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(Pool);
  close(Fd);
  wl_surface_attach(Surface, Buffer, 0, 0);
  wl_surface_damage(Surface, 0, 0, Width, Height);
  wl_surface_commit(Surface);
}

void SurfaceConfigure(void*, xdg_surface* S, uint32_t Serial) {
  xdg_surface_ack_configure(S, Serial);
  Draw();
  Shown = true;
}
const xdg_surface_listener SurfaceListener = {SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, int32_t W, int32_t H, wl_array*) {
  if (W > 0 && H > 0) Width = W, Height = H;
}
void ToplevelClose(void*, xdg_toplevel*) {}
const xdg_toplevel_listener ToplevelListener = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 5) {
    std::fprintf(stderr, "usage: wlwindow TITLE RRGGBB WIDTH HEIGHT\n");
    return 2;
  }
  Colour = static_cast<unsigned>(std::strtoul(Argv[2], nullptr, 16));
  Width = std::atoi(Argv[3]);
  Height = std::atoi(Argv[4]);
  wl_display* D = wl_display_connect(nullptr);
  if (!D) {
    std::fprintf(stderr, "wlwindow: no Wayland compositor at WAYLAND_DISPLAY\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(D), &RegistryListener, nullptr);
  wl_display_roundtrip(D);
  if (!Compositor || !Shm || !WmBase) {
    std::fprintf(stderr, "wlwindow: the compositor offers no wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  xdg_wm_base_add_listener(WmBase, &WmListener, nullptr);
  Surface = wl_compositor_create_surface(Compositor);
  xdg_surface* XS = xdg_wm_base_get_xdg_surface(WmBase, Surface);
  xdg_surface_add_listener(XS, &SurfaceListener, nullptr);
  xdg_toplevel* T = xdg_surface_get_toplevel(XS);
  xdg_toplevel_add_listener(T, &ToplevelListener, nullptr);
  xdg_toplevel_set_title(T, Argv[1]);
  xdg_toplevel_set_app_id(T, "wlwindow");
  wl_surface_commit(Surface);
  while (!Shown)
    if (wl_display_dispatch(D) < 0) return 1;
  wl_display_roundtrip(D);
  std::printf("ok\n");
  std::fflush(stdout);
  // Until stdin closes, serving the compositor (configures, pings).
  pollfd Fds[2] = {{0, POLLIN, 0}, {wl_display_get_fd(D), POLLIN, 0}};
  for (;;) {
    wl_display_flush(D);
    if (poll(Fds, 2, -1) < 0) return 1;
    if (Fds[0].revents) {
      char Byte[64];
      if (read(0, Byte, sizeof Byte) <= 0) break;
    }
    if (Fds[1].revents && wl_display_dispatch(D) < 0) return 1;
  }
  wl_display_disconnect(D);
  return 0;
}
