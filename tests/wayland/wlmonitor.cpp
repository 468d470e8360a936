// Keeps a monitor plugged in for the Wayland tests: the consumer of a stream
// of mutter's RecordVirtual, whose virtual monitor exists while a consumer
// takes the stream, at the size the consumer asks for.
//   wlmonitor NODE_ID WIDTHxHEIGHT
// Says "ok" on stdout once the stream runs (the monitor is there); the
// monitor goes when stdin closes. Fails with a message when the stream
// fails or ends.
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/lib/pwnode.h"

namespace {

struct TMonitor {
  pwnode::TClient Client{"wlmonitor"};
  pw_stream* Stream = nullptr;
  spa_hook StreamListener{};
  spa_rectangle Size{0, 0};
  bool Said = false;
};

void OnParamChanged(void* Data, uint32_t Id, const spa_pod* Param) {
  auto& M = *static_cast<TMonitor*>(Data);
  if (!Param || Id != SPA_PARAM_Format) return;
  uint8_t Buffer[256];
  spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
  const spa_pod* Params[1];
  Params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(3, 2, 4), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  pw_stream_update_params(M.Stream, Params, 1);
}

// Frames are taken and given back: the producer keeps sending.
void OnProcess(void* Data) {
  auto& M = *static_cast<TMonitor*>(Data);
  if (pw_buffer* B = pw_stream_dequeue_buffer(M.Stream)) pw_stream_queue_buffer(M.Stream, B);
}

void OnStateChanged(void* Data, pw_stream_state, pw_stream_state State, const char* Error) {
  auto& M = *static_cast<TMonitor*>(Data);
  if (State == PW_STREAM_STATE_ERROR) return M.Client.Quit(1, Error ? Error : "the stream failed");
  if (State == PW_STREAM_STATE_UNCONNECTED) return M.Client.Quit(1, "the stream ended");
  if (State == PW_STREAM_STATE_STREAMING && !M.Said) {
    M.Said = true;
    std::printf("ok\n");
    std::fflush(stdout);
  }
}

void Connect(TMonitor& M) {
  uint32_t Target = 0;
  const pw_stream_events& Events = pwnode::CaptureEvents<OnStateChanged, OnParamChanged, OnProcess>();
  M.Stream = M.Client.NewCaptureStream(Events, M.StreamListener, &M, Target);
  if (!M.Stream) return M.Client.Quit(1, "could not make a stream");
  // One size only: mutter makes the virtual monitor the size the consumer
  // takes (meta-screen-cast-virtual-stream-src.c, ensure_virtual_monitor).
  spa_fraction MinRate{0, 1}, DefRate{30, 1}, MaxRate{1000, 1};
  uint8_t Buffer[1024];
  spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
  const spa_pod* Format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
      SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&M.Size), SPA_FORMAT_VIDEO_framerate,
      SPA_POD_CHOICE_RANGE_Fraction(&DefRate, &MinRate, &MaxRate)));
  auto Flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
  if (pw_stream_connect(M.Stream, PW_DIRECTION_INPUT, Target, Flags, &Format, 1) < 0)
    M.Client.Quit(1, "could not connect to the stream");
}

void OnInput(void* Data, int Fd, uint32_t) {
  char Buffer[64];
  if (read(Fd, Buffer, sizeof Buffer) <= 0) static_cast<TMonitor*>(Data)->Client.Quit(0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned W = 0, H = 0;
  if (argc != 3 || std::sscanf(argv[2], "%ux%u", &W, &H) != 2 || !W || !H) {
    std::fprintf(stderr, "usage: wlmonitor NODE_ID WIDTHxHEIGHT\n");
    return 2;
  }
  pw_init(&argc, &argv);
  int Status = 1;
  {
    TMonitor M;
    M.Size = {W, H};
    M.Client.OnListed = [&M] { Connect(M); };
    if (M.Client.Open(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)))) {
      pw_loop_add_io(M.Client.Loop(), STDIN_FILENO, SPA_IO_IN | SPA_IO_HUP, false, OnInput, &M);
      Status = M.Client.Run();
    }
    if (M.Stream) pw_stream_destroy(M.Stream);
  }
  pw_deinit();
  return Status;
}
