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

#include "tests/lib/pwnode.h"

namespace {

// The state the stream's callbacks share: each gets this object's address as Data. The stream's
// listener list links to StreamListener inside it, so the object has to stay in place until main
// destroys the stream.
struct TGrab {
  pwnode::TClient Client{"wlgrab"};
  pw_stream* Stream = nullptr;
  spa_hook StreamListener{};
  spa_video_info_raw Format{};
  // Set once a raw video format has been parsed; until then OnProcess takes no frame, since the
  // size and byte order are unknown.
  bool HasFormat = false;
  const char* Out = nullptr;
};

// One pixel of the stream's byte order as RGB.
void ToRgb(const uint8_t* P, spa_video_format F, uint8_t* Rgb) {
  // Connect offers only four-byte formats with green at byte 1, so red and blue alone can trade
  // places: BGRx bytes 10 20 30 0 give 30 20 10. The fourth byte is dropped.
  bool Bgr = F == SPA_VIDEO_FORMAT_BGRx || F == SPA_VIDEO_FORMAT_BGRA;
  Rgb[0] = Bgr ? P[2] : P[0];
  Rgb[1] = P[1];
  Rgb[2] = Bgr ? P[0] : P[2];
}

void OnParamChanged(void* Data, uint32_t Id, const spa_pod* Param) {
  auto& G = *static_cast<TGrab*>(Data);
  // Other parameters are reported here too, and a null one means the format was cleared.
  if (!Param || Id != SPA_PARAM_Format) return;
  if (spa_format_video_raw_parse(Param, &G.Format) < 0)
    return G.Client.Quit(1, "the stream's format is not raw video");
  G.HasFormat = true;
  uint8_t Buffer[512];
  spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
  const spa_pod* Params[1];
  // One block a buffer lets OnProcess look at datas[0] alone. The data types are a bit mask,
  // limited to memory the processor can read.
  Params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(3, 2, 4), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
      SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  pw_stream_update_params(G.Stream, Params, 1);
}

void OnProcess(void* Data) {
  auto& G = *static_cast<TGrab*>(Data);
  // Each buffer taken here must be queued again on either path below, or the stream runs short of
  // them.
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
    // Source rows start a stride apart and may end in padding, while the picture's rows are
    // packed: at width 1920, pixel X 2, Y 1 lands at byte (1920 + 2) * 3 = 5766.
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X)
        ToRgb(Base + static_cast<size_t>(Y) * D.chunk->stride + X * 4, G.Format.format,
              &Rgb[(Y * W + X) * 3]);
    FILE* F = std::fopen(G.Out, "wb");
    bool Written = F && std::fprintf(F, "P6\n%u %u\n255\n", W, H) > 0 &&
                   std::fwrite(Rgb.data(), 1, Rgb.size(), F) == Rgb.size();
    // Closing flushes what stdio still holds, so a full disk may show only here.
    if (F && std::fclose(F) != 0) Written = false;
    pw_stream_queue_buffer(G.Stream, B);
    if (!Written) return G.Client.Quit(1, "could not write the picture");
    return G.Client.Quit(0, nullptr);
  }
  // An incomplete frame goes back and the loop runs on, until a whole one comes or OnTimeout ends
  // it.
  pw_stream_queue_buffer(G.Stream, B);
}

void OnStateChanged(void* Data, pw_stream_state, pw_stream_state State, const char* Error) {
  auto& G = *static_cast<TGrab*>(Data);
  if (State == PW_STREAM_STATE_ERROR) G.Client.Quit(1, Error ? Error : "the stream failed");
}

void Connect(TGrab& G) {
  uint32_t Target = 0;
  const pw_stream_events& Events = pwnode::CaptureEvents<OnStateChanged, OnParamChanged, OnProcess>();
  // Sets Target as well: PW_ID_ANY when the serial is known and named in the properties, else the
  // node id itself.
  G.Stream = G.Client.NewCaptureStream(Events, G.StreamListener, &G, Target);
  if (!G.Stream) return G.Client.Quit(1, "could not make a stream");
  spa_rectangle MinSize{1, 1}, DefSize{1920, 1080}, MaxSize{16384, 16384};
  // A minimum rate of 0/1 also admits streams of variable rate.
  spa_fraction MinRate{0, 1}, DefRate{30, 1}, MaxRate{1000, 1};
  uint8_t Buffer[1024];
  spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
  // The first of the five format values is the default, so BGRx appears twice; the other four are
  // the choices, all known to ToRgb.
  const spa_pod* Format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&DefSize, &MinSize, &MaxSize),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&DefRate, &MinRate, &MaxRate)));
  // Mapping the buffers is what gives OnProcess a readable data pointer for memory passed as a
  // file descriptor.
  auto Flags =
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
  if (pw_stream_connect(G.Stream, PW_DIRECTION_INPUT, Target, Flags, &Format, 1) < 0)
    G.Client.Quit(1, "could not connect to the stream");
}

void OnTimeout(void* Data, uint64_t) {
  static_cast<TGrab*>(Data)->Client.Quit(1, "no frame came in time");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wlgrab NODE_ID OUT.ppm [SECONDS]\n");
    return 2;
  }
  pw_init(&argc, &argv);
  int Status = 1;
  {
    // The inner block ends G's life, and with it the PipeWire connection, before pw_deinit.
    TGrab G;
    G.Out = argv[2];
    long Seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 10;
    G.Client.OnListed = [&G] { Connect(G); };
    if (G.Client.Open(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)))) {
      spa_source* Timer = pw_loop_add_timer(G.Client.Loop(), OnTimeout, &G);
      timespec Value{Seconds, 0};
      // With no interval the timer fires once. It is armed before Run, where OnListed gets called,
      // so the limit covers the registry listing and connecting too.
      pw_loop_update_timer(G.Client.Loop(), Timer, &Value, nullptr, false);
      Status = G.Client.Run();
    }
    // Must come before G goes, as its client disconnects the core the stream was made on. Null if
    // Connect never ran.
    if (G.Stream) pw_stream_destroy(G.Stream);
  }
  pw_deinit();
  return Status;
}
