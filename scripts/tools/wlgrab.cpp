// Takes one frame of a PipeWire video stream (a monitor that mutter's
// screen cast records) and writes it as a binary PPM: the way to take a
// picture of a Wayland desktop, where X programs see only their own windows.
//   wlgrab NODE_ID OUT.ppm [SECONDS]
// The stream is found by the node's object serial, as the session manager
// matches targets; it fails with a message when no frame comes in time.
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TGrab {
  pw_main_loop* Loop = nullptr;
  pw_core* Core = nullptr;
  pw_registry* Registry = nullptr;
  spa_hook CoreListener{}, RegistryListener{}, StreamListener{};
  pw_stream* Stream = nullptr;
  uint32_t Node = 0;
  std::string Serial;
  int ListedSeq = 0;
  spa_video_info_raw Format{};
  bool HasFormat = false;
  const char* Out = nullptr;
  int Status = 1;
};

void Quit(TGrab& G, int Status, const char* Message) {
  if (Message) std::fprintf(stderr, "wlgrab: %s\n", Message);
  G.Status = Status;
  pw_main_loop_quit(G.Loop);
}

// One pixel of the stream's byte order as RGB.
void ToRgb(const uint8_t* P, spa_video_format F, uint8_t* Rgb) {
  bool Bgr = F == SPA_VIDEO_FORMAT_BGRx || F == SPA_VIDEO_FORMAT_BGRA;
  Rgb[0] = Bgr ? P[2] : P[0];
  Rgb[1] = P[1];
  Rgb[2] = Bgr ? P[0] : P[2];
}

void OnParamChanged(void* Data, uint32_t Id, const spa_pod* Param) {
  auto& G = *static_cast<TGrab*>(Data);
  if (!Param || Id != SPA_PARAM_Format) return;
  if (spa_format_video_raw_parse(Param, &G.Format) < 0)
    return Quit(G, 1, "the stream's format is not raw video");
  G.HasFormat = true;
  uint8_t Buffer[512];
  spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
  const spa_pod* Params[1];
  Params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(3, 2, 4), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
      SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  pw_stream_update_params(G.Stream, Params, 1);
}

void OnProcess(void* Data) {
  auto& G = *static_cast<TGrab*>(Data);
  pw_buffer* B = pw_stream_dequeue_buffer(G.Stream);
  if (!B) return;
  spa_data& D = B->buffer->datas[0];
  uint32_t W = G.Format.size.width, H = G.Format.size.height;
  // A buffer with the pointer alone carries no picture: wait for one that does.
  bool Whole = G.HasFormat && D.data && D.chunk && D.chunk->size > 0 && W > 0 && H > 0 &&
               static_cast<uint64_t>(D.chunk->stride) * H <= D.chunk->size + D.chunk->offset;
  if (Whole) {
    std::vector<uint8_t> Rgb(static_cast<size_t>(W) * H * 3);
    const auto* Base = static_cast<const uint8_t*>(D.data) + D.chunk->offset;
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X)
        ToRgb(Base + static_cast<size_t>(Y) * D.chunk->stride + X * 4, G.Format.format,
              &Rgb[(Y * W + X) * 3]);
    FILE* F = std::fopen(G.Out, "wb");
    bool Written = F && std::fprintf(F, "P6\n%u %u\n255\n", W, H) > 0 &&
                   std::fwrite(Rgb.data(), 1, Rgb.size(), F) == Rgb.size();
    if (F && std::fclose(F) != 0) Written = false;
    pw_stream_queue_buffer(G.Stream, B);
    if (!Written) return Quit(G, 1, "could not write the picture");
    return Quit(G, 0, nullptr);
  }
  pw_stream_queue_buffer(G.Stream, B);
}

void OnStateChanged(void* Data, pw_stream_state, pw_stream_state State, const char* Error) {
  auto& G = *static_cast<TGrab*>(Data);
  if (State == PW_STREAM_STATE_ERROR) Quit(G, 1, Error ? Error : "the stream failed");
}

void Connect(TGrab& G) {
  pw_properties* Props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                           "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr);
  uint32_t Target = G.Node;
  if (!G.Serial.empty()) {
    pw_properties_set(Props, PW_KEY_TARGET_OBJECT, G.Serial.c_str());
    Target = PW_ID_ANY;
  }
  G.Stream = pw_stream_new(G.Core, "wlgrab", Props);
  static const pw_stream_events Events = [] {
    pw_stream_events E{};
    E.version = PW_VERSION_STREAM_EVENTS;
    E.state_changed = OnStateChanged;
    E.param_changed = OnParamChanged;
    E.process = OnProcess;
    return E;
  }();
  pw_stream_add_listener(G.Stream, &G.StreamListener, &Events, &G);
  spa_rectangle MinSize{1, 1}, DefSize{1920, 1080}, MaxSize{16384, 16384};
  spa_fraction MinRate{0, 1}, DefRate{30, 1}, MaxRate{1000, 1};
  uint8_t Buffer[1024];
  spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
  const spa_pod* Format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&DefSize, &MinSize, &MaxSize),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&DefRate, &MinRate, &MaxRate)));
  auto Flags =
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
  if (pw_stream_connect(G.Stream, PW_DIRECTION_INPUT, Target, Flags, &Format, 1) < 0)
    Quit(G, 1, "could not connect to the stream");
}

void OnGlobal(void* Data, uint32_t Id, uint32_t, const char* Type, uint32_t,
              const spa_dict* Props) {
  auto& G = *static_cast<TGrab*>(Data);
  if (Id != G.Node || !Type || std::strcmp(Type, PW_TYPE_INTERFACE_Node) != 0 || !Props) return;
  if (const char* Serial = spa_dict_lookup(Props, PW_KEY_OBJECT_SERIAL)) G.Serial = Serial;
}

void OnCoreDone(void* Data, uint32_t Id, int Seq) {
  auto& G = *static_cast<TGrab*>(Data);
  if (Id == PW_ID_CORE && Seq == G.ListedSeq && !G.Stream) Connect(G);
}

void OnCoreError(void* Data, uint32_t, int, int, const char* Message) {
  Quit(*static_cast<TGrab*>(Data), 1, Message);
}

void OnTimeout(void* Data, uint64_t) {
  Quit(*static_cast<TGrab*>(Data), 1, "no frame came in time");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wlgrab NODE_ID OUT.ppm [SECONDS]\n");
    return 2;
  }
  pw_init(&argc, &argv);
  TGrab G;
  G.Node = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  G.Out = argv[2];
  long Seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 10;
  G.Loop = pw_main_loop_new(nullptr);
  pw_loop* Loop = pw_main_loop_get_loop(G.Loop);
  pw_context* Context = pw_context_new(Loop, nullptr, 0);
  G.Core = Context ? pw_context_connect(Context, nullptr, 0) : nullptr;
  if (!G.Core) {
    std::fprintf(stderr, "wlgrab: no PipeWire to connect to\n");
    return 1;
  }
  static const pw_core_events CoreEvents = [] {
    pw_core_events E{};
    E.version = PW_VERSION_CORE_EVENTS;
    E.done = OnCoreDone;
    E.error = OnCoreError;
    return E;
  }();
  static const pw_registry_events RegistryEvents = [] {
    pw_registry_events E{};
    E.version = PW_VERSION_REGISTRY_EVENTS;
    E.global = OnGlobal;
    return E;
  }();
  pw_core_add_listener(G.Core, &G.CoreListener, &CoreEvents, &G);
  G.Registry = pw_core_get_registry(G.Core, PW_VERSION_REGISTRY, 0);
  pw_registry_add_listener(G.Registry, &G.RegistryListener, &RegistryEvents, &G);
  G.ListedSeq = pw_core_sync(G.Core, PW_ID_CORE, 0);
  spa_source* Timer = pw_loop_add_timer(Loop, OnTimeout, &G);
  timespec Value{Seconds, 0};
  pw_loop_update_timer(Loop, Timer, &Value, nullptr, false);
  pw_main_loop_run(G.Loop);
  if (G.Stream) pw_stream_destroy(G.Stream);
  pw_proxy_destroy(reinterpret_cast<pw_proxy*>(G.Registry));
  pw_core_disconnect(G.Core);
  pw_context_destroy(Context);
  pw_main_loop_destroy(G.Loop);
  pw_deinit();
  return G.Status;
}
