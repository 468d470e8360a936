#include "backends/x11/sources/imagecopy_session.h"

#include <errno.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "vcl/diagnostics.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace imagecopy {

namespace {

// One output: its globals and sessions, and the two buffers its frames are
// copied into.
struct TOutput {
  TSession::TImpl* Owner = nullptr;
  int Id = 0;  // the registry's name for the wl_output
  wl_output* Output = nullptr;
  zxdg_output_v1* Xdg = nullptr;
  ext_image_capture_source_v1* Source = nullptr;
  // The standing capture session: the buffers' constraints and the
  // output's end. Frames are never asked of it (see Capture).
  ext_image_copy_capture_session_v1* Capture = nullptr;
  ext_image_copy_capture_cursor_session_v1* Cursor = nullptr;
  // The frame in flight: the first of a capture session of its own (Shot),
  // asked once that session's constraints are in.
  ext_image_copy_capture_session_v1* Shot = nullptr;
  int ShotW = 0, ShotH = 0;
  ext_image_copy_capture_frame_v1* Frame = nullptr;
  TOutputPlace Place;
  // The capture session's constraints as they come, and as taken at "done".
  int OfferedW = 0, OfferedH = 0;
  bool OfferedXrgb = false, OfferedArgb = false;
  std::uint32_t Format = WL_SHM_FORMAT_XRGB8888;
  // The buffers: one mapping holding both; Shown is the newest copied (-1: none).
  void* Memory = nullptr;
  std::size_t Size = 0;
  int Stride = 0, BufW = 0, BufH = 0;
  wl_buffer* Buffers[2] = {nullptr, nullptr};
  int Shown = -1;
  long long Presented = -1;
};

}  // namespace

struct TSession::TImpl {
  TSessionNews News;
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_shm* Shm = nullptr;
  wl_seat* Seat = nullptr;
  wl_pointer* Pointer = nullptr;
  zxdg_output_manager_v1* XdgManager = nullptr;
  ext_output_image_capture_source_manager_v1* Sources = nullptr;
  ext_image_copy_capture_manager_v1* Copies = nullptr;
  std::map<int, std::unique_ptr<TOutput>> Outputs;
  bool Wlroots = false;  // a compositor of the wlroots family (it offers zwlr_* globals)
  bool Bound = false;  // the first roundtrip is over: outputs found later are made at once
  bool Abandoned = false;

  void MakeSessions(TOutput& O);
  void MakeCursor(TOutput& O);
  void EndShot(TOutput& O);
  void EndOutput(TOutput& O);
  void FreeBuffers(TOutput& O);
  bool AllocateBuffers(TOutput& O);
  ~TImpl();
};

namespace {

// --- xdg-output: the logical layout ---
void XdgPosition(void* Data, zxdg_output_v1*, int32_t X, int32_t Y) {
  auto& O = *static_cast<TOutput*>(Data);
  O.Place.X = X;
  O.Place.Y = Y;
}
void XdgSize(void* Data, zxdg_output_v1*, int32_t W, int32_t H) {
  auto& O = *static_cast<TOutput*>(Data);
  O.Place.Width = W;
  O.Place.Height = H;
}
void XdgDone(void*, zxdg_output_v1*) {}  // wl_output.done closes each change (xdg-output 3)
void XdgName(void* Data, zxdg_output_v1*, const char* Name) { static_cast<TOutput*>(Data)->Place.Name = Name; }
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener XdgListener = {XdgPosition, XdgSize, XdgDone, XdgName, XdgDescription};

// --- wl_output: only its "done", which ends each change of the output's facts ---
void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void* Data, wl_output*) {
  auto& O = *static_cast<TOutput*>(Data);
  if (O.Owner->News.PlaceChanged) O.Owner->News.PlaceChanged(O.Id);
}
void OutputScale(void*, wl_output*, int32_t) {}
void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener OutputListener = {OutputGeometry, OutputMode,  OutputDone,
                                           OutputScale,    OutputName, OutputDescription};

// --- the capture session: its buffer constraints, then frames ---
void SessionBufferSize(void* Data, ext_image_copy_capture_session_v1*, uint32_t W, uint32_t H) {
  auto& O = *static_cast<TOutput*>(Data);
  O.OfferedW = static_cast<int>(W);
  O.OfferedH = static_cast<int>(H);
}
void SessionShmFormat(void* Data, ext_image_copy_capture_session_v1*, uint32_t Format) {
  auto& O = *static_cast<TOutput*>(Data);
  if (Format == WL_SHM_FORMAT_XRGB8888) O.OfferedXrgb = true;
  if (Format == WL_SHM_FORMAT_ARGB8888) O.OfferedArgb = true;
}
void SessionDmabufDevice(void*, ext_image_copy_capture_session_v1*, wl_array*) {}
void SessionDmabufFormat(void*, ext_image_copy_capture_session_v1*, uint32_t, wl_array*) {}
void SessionDone(void* Data, ext_image_copy_capture_session_v1*) {
  auto& O = *static_cast<TOutput*>(Data);
  TSession::TImpl& S = *O.Owner;
  if (!O.OfferedXrgb && !O.OfferedArgb) {
    vcl::Warn("the compositor offers output %s's pixels in no format Tavelo reads (XRGB8888 or ARGB8888): the "
              "readout cannot measure there",
              O.Place.Name.c_str());
    return;
  }
  O.Format = O.OfferedXrgb ? WL_SHM_FORMAT_XRGB8888 : WL_SHM_FORMAT_ARGB8888;
  bool Resized = O.OfferedW != O.BufW || O.OfferedH != O.BufH || !O.Buffers[0];
  O.OfferedXrgb = O.OfferedArgb = false;  // the next constraints come whole
  if (Resized && O.Shot) {  // its buffer is about to go; the frame is asked for again
    S.EndShot(O);
    if (S.News.FrameFailed) S.News.FrameFailed(O.Id);
  }
  if (Resized && !S.AllocateBuffers(O)) return;
  O.Place.BufferWidth = O.BufW;
  O.Place.BufferHeight = O.BufH;
  if (S.News.PlaceChanged) S.News.PlaceChanged(O.Id);
  if (S.News.FramesReady) S.News.FramesReady(O.Id);
}
void SessionStopped(void* Data, ext_image_copy_capture_session_v1*) {
  // The output went (or was turned off): its sessions end with it.
  auto& O = *static_cast<TOutput*>(Data);
  TSession::TImpl& S = *O.Owner;
  int Id = O.Id;
  S.EndOutput(O);
  if (S.News.OutputGone) S.News.OutputGone(Id);
}
const ext_image_copy_capture_session_v1_listener SessionListener = {
    SessionBufferSize, SessionShmFormat, SessionDmabufDevice, SessionDmabufFormat, SessionDone, SessionStopped};

void FrameTransform(void*, ext_image_copy_capture_frame_v1*, uint32_t) {}
void FrameDamage(void*, ext_image_copy_capture_frame_v1*, int32_t, int32_t, int32_t, int32_t) {}
void FramePresented(void* Data, ext_image_copy_capture_frame_v1*, uint32_t SecHi, uint32_t SecLo, uint32_t Nsec) {
  auto& O = *static_cast<TOutput*>(Data);
  long long Sec = static_cast<long long>((static_cast<std::uint64_t>(SecHi) << 32) | SecLo);
  O.Presented = Sec * 1000000000LL + Nsec;
}
void FrameReady(void* Data, ext_image_copy_capture_frame_v1*) {
  auto& O = *static_cast<TOutput*>(Data);
  O.Owner->EndShot(O);
  O.Shown = O.Shown == 0 ? 1 : 0;  // the one copied into
  long long Presented = O.Presented;
  O.Presented = -1;
  if (O.Owner->News.FrameReady) O.Owner->News.FrameReady(O.Id, Presented);
}
void FrameFailed(void* Data, ext_image_copy_capture_frame_v1*, uint32_t Reason) {
  auto& O = *static_cast<TOutput*>(Data);
  O.Owner->EndShot(O);
  O.Presented = -1;
  // buffer_constraints: the standing session's new constraints follow (and
  // its "done" sizes the buffers again); stopped: its "stopped" follows.
  if (Reason == EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_UNKNOWN)
    vcl::Warn("the compositor could not copy output %s's pixels once; Tavelo asks again", O.Place.Name.c_str());
  if (O.Owner->News.FrameFailed) O.Owner->News.FrameFailed(O.Id);
}
const ext_image_copy_capture_frame_v1_listener FrameListener = {FrameTransform, FrameDamage, FramePresented,
                                                                FrameReady, FrameFailed};

// --- a frame's own capture session: its constraints, then the frame ---
void ShotBufferSize(void* Data, ext_image_copy_capture_session_v1*, uint32_t W, uint32_t H) {
  auto& O = *static_cast<TOutput*>(Data);
  O.ShotW = static_cast<int>(W);
  O.ShotH = static_cast<int>(H);
}
void ShotShmFormat(void*, ext_image_copy_capture_session_v1*, uint32_t) {}
void ShotDone(void* Data, ext_image_copy_capture_session_v1* Shot) {
  auto& O = *static_cast<TOutput*>(Data);
  if (O.Frame) return;  // constraints sent again while the frame is in flight
  if (O.ShotW != O.BufW || O.ShotH != O.BufH || !O.Buffers[0]) {
    // A new size the standing session has not told yet: asked again once it has.
    O.Owner->EndShot(O);
    if (O.Owner->News.FrameFailed) O.Owner->News.FrameFailed(O.Id);
    return;
  }
  int Into = O.Shown == 0 ? 1 : 0;
  O.Frame = ext_image_copy_capture_session_v1_create_frame(Shot);
  ext_image_copy_capture_frame_v1_add_listener(O.Frame, &FrameListener, &O);
  ext_image_copy_capture_frame_v1_attach_buffer(O.Frame, O.Buffers[Into]);
  // Every pixel of our buffer is stale: it holds an older frame.
  ext_image_copy_capture_frame_v1_damage_buffer(O.Frame, 0, 0, O.BufW, O.BufH);
  ext_image_copy_capture_frame_v1_capture(O.Frame);
}
void ShotStopped(void* Data, ext_image_copy_capture_session_v1*) {
  // The output is going: the standing session's "stopped" says so.
  auto& O = *static_cast<TOutput*>(Data);
  O.Owner->EndShot(O);
  if (O.Owner->News.FrameFailed) O.Owner->News.FrameFailed(O.Id);
}
const ext_image_copy_capture_session_v1_listener ShotListener = {
    ShotBufferSize, ShotShmFormat, SessionDmabufDevice, SessionDmabufFormat, ShotDone, ShotStopped};

// --- the cursor session ---
void CursorEnter(void* Data, ext_image_copy_capture_cursor_session_v1*) {
  auto& O = *static_cast<TOutput*>(Data);
  if (O.Owner->News.Enter) O.Owner->News.Enter(O.Id);
}
void CursorLeave(void* Data, ext_image_copy_capture_cursor_session_v1*) {
  auto& O = *static_cast<TOutput*>(Data);
  if (O.Owner->News.Leave) O.Owner->News.Leave(O.Id);
}
void CursorPosition(void* Data, ext_image_copy_capture_cursor_session_v1*, int32_t X, int32_t Y) {
  auto& O = *static_cast<TOutput*>(Data);
  if (O.Owner->News.Position) O.Owner->News.Position(O.Id, X, Y);
}
void CursorHotspot(void*, ext_image_copy_capture_cursor_session_v1*, int32_t, int32_t) {}
const ext_image_copy_capture_cursor_session_v1_listener CursorListener = {CursorEnter, CursorLeave, CursorPosition,
                                                                          CursorHotspot};

// --- the seat: its pointer, which the cursor sessions follow ---
void SeatCapabilities(void* Data, wl_seat* Seat, uint32_t Caps) {
  auto& S = *static_cast<TSession::TImpl*>(Data);
  bool Has = (Caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (Has && !S.Pointer) {
    S.Pointer = wl_seat_get_pointer(Seat);
    for (auto& [Id, O] : S.Outputs) S.MakeCursor(*O);
  } else if (!Has && S.Pointer) {
    for (auto& [Id, O] : S.Outputs)
      if (O->Cursor) {
        ext_image_copy_capture_cursor_session_v1_destroy(O->Cursor);
        O->Cursor = nullptr;
      }
    wl_pointer_release(S.Pointer);
    S.Pointer = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

// --- the registry ---
void Global(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t Version) {
  auto& S = *static_cast<TSession::TImpl*>(Data);
  auto Is = [Interface](const wl_interface& I) { return std::strcmp(Interface, I.name) == 0; };
  if (std::strncmp(Interface, "zwlr_", 5) == 0) S.Wlroots = true;
  if (Is(wl_output_interface)) {
    auto O = std::make_unique<TOutput>();
    O->Owner = &S;
    O->Id = static_cast<int>(Name);
    O->Output = static_cast<wl_output*>(wl_registry_bind(Registry, Name, &wl_output_interface, std::min(Version, 2u)));
    wl_output_add_listener(O->Output, &OutputListener, O.get());
    TOutput& Made = *O;
    S.Outputs[O->Id] = std::move(O);
    if (S.Bound) S.MakeSessions(Made);
  } else if (Is(wl_shm_interface)) {
    S.Shm = static_cast<wl_shm*>(wl_registry_bind(Registry, Name, &wl_shm_interface, 1));
  } else if (Is(wl_seat_interface) && !S.Seat) {
    S.Seat = static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, std::min(Version, 5u)));
    wl_seat_add_listener(S.Seat, &SeatListener, &S);
  } else if (Is(zxdg_output_manager_v1_interface)) {
    S.XdgManager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(Registry, Name, &zxdg_output_manager_v1_interface, std::min(Version, 3u)));
  } else if (Is(ext_output_image_capture_source_manager_v1_interface)) {
    S.Sources = static_cast<ext_output_image_capture_source_manager_v1*>(
        wl_registry_bind(Registry, Name, &ext_output_image_capture_source_manager_v1_interface, 1));
  } else if (Is(ext_image_copy_capture_manager_v1_interface)) {
    S.Copies = static_cast<ext_image_copy_capture_manager_v1*>(
        wl_registry_bind(Registry, Name, &ext_image_copy_capture_manager_v1_interface, 1));
  }
}
void GlobalRemove(void* Data, wl_registry*, uint32_t Name) {
  auto& S = *static_cast<TSession::TImpl*>(Data);
  auto I = S.Outputs.find(static_cast<int>(Name));
  if (I == S.Outputs.end()) return;
  S.EndOutput(*I->second);
  wl_output_destroy(I->second->Output);
  S.Outputs.erase(I);
  if (S.News.OutputGone) S.News.OutputGone(static_cast<int>(Name));
}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

}  // namespace

void TSession::TImpl::MakeCursor(TOutput& O) {
  if (!Pointer || !O.Source || O.Cursor) return;
  O.Cursor = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(Copies, O.Source, Pointer);
  ext_image_copy_capture_cursor_session_v1_add_listener(O.Cursor, &CursorListener, &O);
}

void TSession::TImpl::MakeSessions(TOutput& O) {
  if (XdgManager && !O.Xdg) {
    O.Xdg = zxdg_output_manager_v1_get_xdg_output(XdgManager, O.Output);
    zxdg_output_v1_add_listener(O.Xdg, &XdgListener, &O);
  }
  O.Source = ext_output_image_capture_source_manager_v1_create_source(Sources, O.Output);
  // Options 0: the cursor is not painted into the frames.
  O.Capture = ext_image_copy_capture_manager_v1_create_session(Copies, O.Source, 0);
  ext_image_copy_capture_session_v1_add_listener(O.Capture, &SessionListener, &O);
  MakeCursor(O);
}

void TSession::TImpl::FreeBuffers(TOutput& O) {
  for (wl_buffer*& B : O.Buffers)
    if (B) {
      wl_buffer_destroy(B);
      B = nullptr;
    }
  if (O.Memory) munmap(O.Memory, O.Size);
  O.Memory = nullptr;
  O.Size = 0;
  O.Shown = -1;
  O.BufW = O.BufH = O.Stride = 0;
}

bool TSession::TImpl::AllocateBuffers(TOutput& O) {
  FreeBuffers(O);
  if (O.OfferedW <= 0 || O.OfferedH <= 0 || !Shm) return false;
  int Stride = O.OfferedW * 4;
  std::size_t One = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(O.OfferedH);
  int Fd = memfd_create("tavelo-frames", MFD_CLOEXEC);
  if (Fd < 0 || ftruncate(Fd, static_cast<off_t>(2 * One)) != 0) {
    vcl::Warn("no memory for output %s's frames (%dx%d): %s", O.Place.Name.c_str(), O.OfferedW, O.OfferedH,
              std::strerror(errno));
    if (Fd >= 0) close(Fd);
    return false;
  }
  void* Memory = mmap(nullptr, 2 * One, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  if (Memory == MAP_FAILED) {
    vcl::Warn("no memory for output %s's frames (%dx%d): %s", O.Place.Name.c_str(), O.OfferedW, O.OfferedH,
              std::strerror(errno));
    close(Fd);
    return false;
  }
  wl_shm_pool* Pool = wl_shm_create_pool(Shm, Fd, static_cast<int32_t>(2 * One));
  for (int I = 0; I < 2; ++I)
    O.Buffers[I] = wl_shm_pool_create_buffer(Pool, static_cast<int32_t>(I * One), O.OfferedW, O.OfferedH, Stride,
                                             O.Format);
  wl_shm_pool_destroy(Pool);
  close(Fd);
  O.Memory = Memory;
  O.Size = 2 * One;
  O.Stride = Stride;
  O.BufW = O.OfferedW;
  O.BufH = O.OfferedH;
  return true;
}

void TSession::TImpl::EndShot(TOutput& O) {
  if (O.Frame) ext_image_copy_capture_frame_v1_destroy(O.Frame);
  if (O.Shot) ext_image_copy_capture_session_v1_destroy(O.Shot);
  O.Frame = nullptr;
  O.Shot = nullptr;
}

void TSession::TImpl::EndOutput(TOutput& O) {
  EndShot(O);
  if (O.Cursor) ext_image_copy_capture_cursor_session_v1_destroy(O.Cursor);
  if (O.Capture) ext_image_copy_capture_session_v1_destroy(O.Capture);
  if (O.Source) ext_image_capture_source_v1_destroy(O.Source);
  if (O.Xdg) zxdg_output_v1_destroy(O.Xdg);
  O.Cursor = nullptr;
  O.Capture = nullptr;
  O.Source = nullptr;
  O.Xdg = nullptr;
  FreeBuffers(O);
}

TSession::TImpl::~TImpl() {
  if (!Display) return;
  if (!Abandoned) {
    for (auto& [Id, O] : Outputs) {
      EndOutput(*O);
      if (O->Output) wl_output_destroy(O->Output);
    }
    if (Pointer) wl_pointer_release(Pointer);
    if (Seat) wl_seat_destroy(Seat);
    if (Copies) ext_image_copy_capture_manager_v1_destroy(Copies);
    if (Sources) ext_output_image_capture_source_manager_v1_destroy(Sources);
    if (XdgManager) zxdg_output_manager_v1_destroy(XdgManager);
    if (Shm) wl_shm_destroy(Shm);
    if (Registry) wl_registry_destroy(Registry);
    wl_display_flush(Display);
  } else {
    for (auto& [Id, O] : Outputs)
      if (O->Memory) munmap(O->Memory, O->Size);
  }
  wl_display_disconnect(Display);
}

// The connection's globals after one roundtrip, with what is missing in words.
static std::unique_ptr<TSession::TImpl> Connect(std::string& Why) {
  auto S = std::make_unique<TSession::TImpl>();
  S->Display = wl_display_connect(nullptr);
  if (!S->Display) {
    Why = "";  // no Wayland compositor here
    return nullptr;
  }
  S->Registry = wl_display_get_registry(S->Display);
  wl_registry_add_listener(S->Registry, &RegistryListener, S.get());
  if (wl_display_roundtrip(S->Display) < 0) {
    Why = "the Wayland connection failed at once";
    return nullptr;
  }
  if (!S->Copies || !S->Sources) {
    // Other desktops (GNOME, KDE) are served by the screen cast; a wlroots
    // compositor without the protocol is too old to be served at all.
    Why = S->Wlroots ? "this compositor gives other programs no pointer position (it lacks ext-image-copy-capture-v1's "
                       "cursor sessions): on sway, Tavelo measures from sway 1.11 on; on Hyprland from 0.54"
                     : "";
    return nullptr;
  }
  if (!S->Shm || !S->XdgManager) {
    Why = "this compositor offers ext-image-copy-capture-v1 but not wl_shm and xdg-output";
    return nullptr;
  }
  return S;
}

bool Offered(std::string& Why) {
  Why.clear();
  return Connect(Why) != nullptr;
}

TSession::TSession(std::unique_ptr<TImpl> Impl) : FImpl(std::move(Impl)) {}
TSession::~TSession() = default;

std::unique_ptr<TSession> TSession::Open(TSessionNews News, std::string& Why) {
  std::unique_ptr<TImpl> S = Connect(Why);
  if (!S) return nullptr;
  S->News = std::move(News);
  for (auto& [Id, O] : S->Outputs) S->MakeSessions(*O);
  S->Bound = true;
  wl_display_flush(S->Display);
  return std::unique_ptr<TSession>(new TSession(std::move(S)));
}

int TSession::Fd() const { return wl_display_get_fd(FImpl->Display); }

static bool Lost(wl_display* Display, std::string& Why) {
  int Error = wl_display_get_error(Display);
  if (!Error) return false;
  Why = std::string("the Wayland connection to the compositor was lost (") + std::strerror(Error) + ")";
  return true;
}

bool TSession::Flush(std::string& Why) {
  if (wl_display_flush(FImpl->Display) < 0 && errno != EAGAIN) return !Lost(FImpl->Display, Why);
  return !Lost(FImpl->Display, Why);
}

bool TSession::Dispatch(std::string& Why) {
  wl_display* D = FImpl->Display;
  while (wl_display_prepare_read(D) != 0)
    if (wl_display_dispatch_pending(D) < 0) return !Lost(D, Why);
  wl_display_flush(D);
  pollfd P = {wl_display_get_fd(D), POLLIN, 0};
  if (poll(&P, 1, 0) > 0 && (P.revents & POLLIN)) {
    if (wl_display_read_events(D) < 0) return !Lost(D, Why);
  } else {
    wl_display_cancel_read(D);
  }
  if (wl_display_dispatch_pending(D) < 0) return !Lost(D, Why);
  return Flush(Why);
}

// Each frame is the first of a capture session of its own. ext-image-copy-
// capture-v1's capture request: "Unless this is the first successful captured
// frame performed in this session, the compositor may wait an indefinite
// amount of time for the source content to change before performing the
// copy"; wlroots (types/wlr_ext_image_copy_capture_v1.c) starts a session
// with the whole source as damage, so its first frame is copied at the
// output's next commit, and a later one only once the output has new damage,
// which a screen that did not change never has. So a frame asked for after a
// movement always comes, from after it, with no guess at how long to wait.
void TSession::Capture(int Output) {
  auto I = FImpl->Outputs.find(Output);
  if (I == FImpl->Outputs.end()) return;
  TOutput& O = *I->second;
  if (!O.Capture || O.Shot || !O.Buffers[0]) return;
  O.ShotW = O.ShotH = 0;
  // Options 0: the cursor is not painted into the frames.
  O.Shot = ext_image_copy_capture_manager_v1_create_session(FImpl->Copies, O.Source, 0);
  ext_image_copy_capture_session_v1_add_listener(O.Shot, &ShotListener, &O);
}

const TOutputPlace* TSession::Place(int Output) const {
  auto I = FImpl->Outputs.find(Output);
  return I == FImpl->Outputs.end() ? nullptr : &I->second->Place;
}

screencast::TFrameView TSession::Frame(int Output) const {
  auto I = FImpl->Outputs.find(Output);
  if (I == FImpl->Outputs.end() || I->second->Shown < 0 || !I->second->Memory) return {};
  const TOutput& O = *I->second;
  const auto* Base = static_cast<const std::uint8_t*>(O.Memory);
  // XRGB8888 and ARGB8888 are little-endian words: blue first in memory.
  return {Base + static_cast<std::size_t>(O.Shown) * static_cast<std::size_t>(O.Stride) * O.BufH, O.BufW, O.BufH,
          O.Stride, screencast::TPixelLayout::BGRx};
}

void TSession::Abandon() { FImpl->Abandoned = true; }

}  // namespace imagecopy
