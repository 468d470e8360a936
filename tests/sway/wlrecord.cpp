// Another program's screen recording with the pointer drawn in, for the
// sway cases: every output's frames copied one after another through
// zwlr_screencopy_manager_v1 with overlay_cursor set (as wf-recorder does),
// which turns the compositor's hardware cursor off while it runs.
//   wlrecord SECONDS
// Says "ok" on stdout once its first frame is copied; ends after SECONDS.
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace {

// Copies each output's picture into throwaway shared memory, round after round, until the deadline
// passes. main makes one TFrame per capture and hands its address to the listener; Buffer notes
// the geometry, BufferDone allocates the memory and asks for the copy, and Ready or Failed sets
// Done, which ends main's dispatch loop. The handlers run inside wl_display_dispatch on the same
// thread, so nothing is locked. Shm, Manager and Outputs must be bound by the first roundtrip,
// because the later code uses them unchecked.
wl_shm* Shm = nullptr;
zwlr_screencopy_manager_v1* Manager = nullptr;
std::vector<wl_output*> Outputs;

// Lives on main's stack for a single capture, so the frame object that holds its address is
// destroyed before it goes out of scope.
struct TFrame {
  bool Done = false, Failed = false;
  unsigned Format = 0, Width = 0, Height = 0, Stride = 0;
  wl_buffer* Buffer = nullptr;
};

void Global(void*, wl_registry* R, uint32_t Name, const char* Interface, uint32_t Version) {
  // The buffer_done event, whose handler starts the copy, exists from version 3 on. An older
  // manager stays unbound, and main then exits with status 1 instead of waiting for an event that
  // cannot come.
  if (!std::strcmp(Interface, wl_shm_interface.name))
    Shm = static_cast<wl_shm*>(wl_registry_bind(R, Name, &wl_shm_interface, 1));
  else if (!std::strcmp(Interface, zwlr_screencopy_manager_v1_interface.name) && Version >= 3)
    Manager = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(R, Name, &zwlr_screencopy_manager_v1_interface, 3));
  else if (!std::strcmp(Interface, wl_output_interface.name))
    Outputs.push_back(static_cast<wl_output*>(wl_registry_bind(R, Name, &wl_output_interface, 1)));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

void Buffer(void* Data, zwlr_screencopy_frame_v1*, uint32_t Format, uint32_t W, uint32_t H, uint32_t Stride) {
  auto& F = *static_cast<TFrame*>(Data);
  F.Format = Format, F.Width = W, F.Height = H, F.Stride = Stride;
}
void Flags(void*, zwlr_screencopy_frame_v1*, uint32_t) {}
void Ready(void* Data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) { static_cast<TFrame*>(Data)->Done = true; }
void Failed(void* Data, zwlr_screencopy_frame_v1*) {
  auto& F = *static_cast<TFrame*>(Data);
  // Done is set on failure too, or main would go on waiting for this frame.
  F.Done = F.Failed = true;
}
void Damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void Dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void BufferDone(void* Data, zwlr_screencopy_frame_v1* Frame) {
  auto& F = *static_cast<TFrame*>(Data);
  // Widened before multiplying, so the product is not cut to 32 bits: a stride of 7680 and 1080
  // rows give 8294400 bytes.
  std::size_t Size = static_cast<std::size_t>(F.Stride) * F.Height;
  int Fd = memfd_create("wlrecord", MFD_CLOEXEC);
  if (Fd < 0 || ftruncate(Fd, static_cast<off_t>(Size)) != 0) {
    std::perror("wlrecord: memfd");
    std::exit(1);
  }
  wl_shm_pool* Pool = wl_shm_create_pool(Shm, Fd, static_cast<int32_t>(Size));
  F.Buffer = wl_shm_pool_create_buffer(Pool, 0, static_cast<int32_t>(F.Width), static_cast<int32_t>(F.Height),
                                       static_cast<int32_t>(F.Stride), F.Format);
  // The buffer keeps the pool's memory alive and the library sends its own duplicate of Fd, so
  // both can go before the copy is done.
  wl_shm_pool_destroy(Pool);
  close(Fd);
  zwlr_screencopy_frame_v1_copy(Frame, F.Buffer);
}
const zwlr_screencopy_frame_v1_listener FrameListener = {Buffer, Flags, Ready, Failed, Damage, Dmabuf, BufferDone};

double Now() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec + T.tv_nsec / 1e9;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: wlrecord SECONDS\n");
    return 2;
  }
  // The deadline includes connecting, and is looked at between rounds, so a round once begun
  // covers all outputs.
  double End = Now() + std::atof(Argv[1]);
  wl_display* D = wl_display_connect(nullptr);
  if (!D) {
    std::fprintf(stderr, "wlrecord: no Wayland compositor at WAYLAND_DISPLAY\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(D), &RegistryListener, nullptr);
  wl_display_roundtrip(D);
  if (!Shm || !Manager || Outputs.empty()) {
    std::fprintf(stderr, "wlrecord: the compositor offers no zwlr_screencopy_manager_v1 (version 3) or no output\n");
    return 1;
  }
  bool Said = false;
  while (Now() < End) {
    for (wl_output* O : Outputs) {
      TFrame F;
      zwlr_screencopy_frame_v1* Frame = zwlr_screencopy_manager_v1_capture_output(Manager, 1, O);
      zwlr_screencopy_frame_v1_add_listener(Frame, &FrameListener, &F);
      while (!F.Done)
        if (wl_display_dispatch(D) < 0) return 1;
      zwlr_screencopy_frame_v1_destroy(Frame);
      // Still null when the frame failed before BufferDone ran.
      if (F.Buffer) wl_buffer_destroy(F.Buffer);
      if (F.Failed) {
        std::fprintf(stderr, "wlrecord: a frame could not be copied\n");
        return 1;
      }
      if (!Said) {
        std::printf("ok\n");
        // A pipe is fully buffered: without the flush a waiting reader would see nothing until
        // exit.
        std::fflush(stdout);
        Said = true;
      }
    }
  }
  wl_display_disconnect(D);
  return 0;
}
