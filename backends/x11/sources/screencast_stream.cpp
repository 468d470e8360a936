#include "backends/x11/sources/screencast_stream.h"

#include "backends/x11/sources/screencast_buffers.h"
#include "backends/x11/sources/screencast_texts.h"
#include "backends/x11/trace.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace screencast {

struct TStream {
  TStreams::TImpl* Owner = nullptr;
  int Index = 0;
  pw_stream* Stream = nullptr;
  spa_hook Listener{};
  spa_video_info_raw Format{};
  TPixelLayout Layout = TPixelLayout::BGRx;
  // The format last negotiated.
  bool HasFormat = false;
  int Width = 0, Height = 0;
  spa_video_format PixelFormat = SPA_VIDEO_FORMAT_UNKNOWN;
  // The newest frame's pixels. Copied out, not held past the dispatch: a
  // buffer kept from the compositor left it one short, and every round of
  // its buffers one pointer-only update went missing.
  std::vector<std::uint8_t> Copy;
  int CopyStride = 0;
  bool HasFrame = false, HadFrame = false;  // a frame now, and ever
  long FramesKept = 0;                       // frames copied, for the trace
  bool Streaming = false;
  // The buffers dequeued during this dispatch, oldest first, all given back
  // at its end.
  std::vector<pw_buffer*> Batch;
};

struct TStreams::TImpl {
  TStreams* Self = nullptr;
  pw_loop* Loop = nullptr;
  pw_context* Context = nullptr;
  pw_core* Core = nullptr;
  spa_hook CoreListener{};
  pw_registry* Registry = nullptr;
  spa_hook RegistryListener{};
  int ListedSeq = -1;
  std::vector<std::uint32_t> Nodes;
  std::vector<std::string> Serials;  // each node's object serial, once listed
  std::vector<bool> Dropped;         // each node's producer went away
  std::vector<std::unique_ptr<TStream>> Streams;
  bool Failed = false;
  bool KeepFrames = true;
  // The buffers taken now were recorded before the streams were started again.
  bool TakingStale = false;
  long Frames = 0, PointerOnly = 0, Corrupted = 0, Copies = 0;

  void Fail(const std::string& Why) {
    if (Failed) return;
    Failed = true;
    if (Self->OnEnded) Self->OnEnded(Why);
  }
  void Gone() {
    if (Failed) return;
    Failed = true;
    if (Self->OnGone) Self->OnGone();
  }
  // Node N's producer went away: the end of the streams with the last one.
  void StreamGone(std::size_t N) {
    if (Failed || N >= Dropped.size() || Dropped[N]) return;
    Dropped[N] = true;
    if (N < Streams.size()) {
      Streams[N]->HasFrame = false;
      Streams[N]->Copy.clear();
      Streams[N]->Copy.shrink_to_fit();
    }
    if (std::count(Dropped.begin(), Dropped.end(), false) == 0) return Gone();
    if (Self->OnStreamGone) Self->OnStreamGone(static_cast<int>(N));
  }
};

// The byte orders offered: the ones whose names mean the same to every
// compositor (the x/A variants read alike).
static bool LayoutOf(spa_video_format F, TPixelLayout& L) {
  switch (F) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      L = TPixelLayout::BGRx;
      return true;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      L = TPixelLayout::RGBx;
      return true;
    default:
      return false;
  }
}

// Room for the pointer's metadata with a bitmap of up to W x H.
static constexpr int CursorMetaSize(int W, int H) {
  return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + W * H * 4;
}

static void OnParamChanged(void* Data, uint32_t Id, const spa_pod* Param) {
  TStream& S = *static_cast<TStream*>(Data);
  if (!Param || Id != SPA_PARAM_Format) return;
  uint32_t MediaType, MediaSubtype;
  if (spa_format_parse(Param, &MediaType, &MediaSubtype) < 0 || MediaType != SPA_MEDIA_TYPE_video ||
      MediaSubtype != SPA_MEDIA_SUBTYPE_raw)
    return;
  if (spa_format_video_raw_parse(Param, &S.Format) < 0 || !LayoutOf(S.Format.format, S.Layout)) {
    S.Owner->Fail(text::UnreadableFormat);
    return;
  }
  int W = static_cast<int>(S.Format.size.width), H = static_cast<int>(S.Format.size.height);
  TStreams& Owner = *S.Owner->Self;
  bool Changed = !S.HasFormat || W != S.Width || H != S.Height || S.Format.format != S.PixelFormat;
  if (Changed) {
    // The old frame is not read with the new size or byte order.
    S.HasFrame = false;
    S.Copy.clear();
    S.Copy.shrink_to_fit();
  }
  // A size settled before any frame came is the start's negotiation, not
  // a change of the monitor.
  bool Resized = S.HadFrame && (W != S.Width || H != S.Height);
  S.HasFormat = true;
  S.Width = W;
  S.Height = H;
  S.PixelFormat = S.Format.format;
  if (Resized && Owner.OnSizeChanged) Owner.OnSizeChanged(S.Index, W, H);
  if (Owner.OnFrameSize) Owner.OnFrameSize(S.Index, W, H);

  // Buffers in shared memory we can read directly, 3 of them (2 to 4: one
  // being drawn, one on its way, one with us), their size and stride the
  // compositor's; the pointer as metadata, with a size range (a fixed size
  // gets no pointer position from mutter). Fewer buffers cost something:
  // mutter skips an update when it finds none free (bench/wayland).
  uint8_t Buffer[1024];
  spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
  const spa_pod* Params[3];
  Params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(3, 2, 4), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  Params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
  Params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &B, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
      SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(CursorMetaSize(64, 64), CursorMetaSize(1, 1), CursorMetaSize(512, 512))));
  pw_stream_update_params(S.Stream, Params, 3);
}

static void OnStateChanged(void* Data, pw_stream_state, pw_stream_state State, const char* Error) {
  TStream& S = *static_cast<TStream*>(Data);
  x11::Trace("screen cast: %s stream %d %s", S.Owner->Self->TraceName.c_str(), S.Index,
             pw_stream_state_as_string(State));
  if (State == PW_STREAM_STATE_STREAMING && !S.Streaming) {
    S.Streaming = true;
    if (S.Owner->Self->OnStreaming) S.Owner->Self->OnStreaming(S.Index);
  }
  if (State == PW_STREAM_STATE_ERROR)
    S.Owner->Fail(text::StreamFailed(Error));
  else if (State == PW_STREAM_STATE_UNCONNECTED && S.Streaming)
    S.Owner->StreamGone(static_cast<std::size_t>(S.Index));
}

// Only the buffers are taken here; what they hold is used once the
// dispatch has dequeued all that came (TStreams::Dispatch).
static void OnProcess(void* Data) {
  TStream& S = *static_cast<TStream*>(Data);
  while (pw_buffer* B = pw_stream_dequeue_buffer(S.Stream)) S.Batch.push_back(B);
}

// A buffer taken back by the stream (a renegotiation) is no longer ours to use.
static void OnRemoveBuffer(void* Data, pw_buffer* B) {
  TStream& S = *static_cast<TStream*>(Data);
  std::erase(S.Batch, B);
}

static TBufferFacts FactsOf(const spa_buffer* B) {
  TBufferFacts F;
  auto* Header =
      static_cast<spa_meta_header*>(spa_buffer_find_meta_data(B, SPA_META_Header, sizeof(spa_meta_header)));
  F.HeaderCorrupted = Header && (Header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
  if (B->n_datas >= 1 && B->datas[0].data && B->datas[0].chunk) {
    const spa_data& D = B->datas[0];
    F.HasMemory = true;
    F.ChunkCorrupted = D.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED;
    F.MaxSize = D.maxsize;
    F.Offset = D.chunk->offset;
    F.Size = D.chunk->size;
    F.Stride = D.chunk->stride;
  }
  auto* Cursor =
      static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(B, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  if (Cursor && spa_meta_cursor_is_valid(Cursor)) {
    F.HasPointer = true;
    F.PointerX = Cursor->position.x;
    F.PointerY = Cursor->position.y;
  }
  return F;
}

// The batch's newest frame is copied, its newest pointer reported (after
// the frame is in place), and every buffer goes back.
static void TakeBatch(TStream& S) {
  std::vector<TBufferFacts> Facts;
  for (pw_buffer* B : S.Batch) {
    Facts.push_back(FactsOf(B->buffer));
    Facts.back().BeforeResume = S.Owner->TakingStale;
  }
  int W = static_cast<int>(S.Format.size.width), H = static_cast<int>(S.Format.size.height);
  TBatchPlan Plan = PlanBatch(Facts, W, H);
  TStreams::TImpl& I = *S.Owner;
  I.Frames += Plan.Frames;
  I.PointerOnly += Plan.PointerOnly;
  I.Corrupted += Plan.Corrupted;
  if (Plan.Frame >= 0 && I.KeepFrames && !I.Dropped[static_cast<std::size_t>(S.Index)]) {
    const spa_data& D = S.Batch[Plan.Frame]->buffer->datas[0];
    const auto* From = static_cast<const std::uint8_t*>(D.data) + Plan.Span.Offset;
    std::size_t Bytes = static_cast<std::size_t>(Plan.Span.Stride) * (H - 1) + static_cast<std::size_t>(W) * 4;
    S.Copy.assign(From, From + Bytes);
    S.CopyStride = Plan.Span.Stride;
    bool New = !S.HasFrame;
    ++S.FramesKept;
    x11::Trace("screen cast: %s stream %d: frame %ld%s", I.Self->TraceName.c_str(), S.Index, S.FramesKept,
               S.HasFrame ? "" : ", the first since it started");
    S.HasFrame = S.HadFrame = true;
    ++I.Copies;
    if (New && I.Self->OnFrame) I.Self->OnFrame(S.Index);
  }
  for (pw_buffer* B : S.Batch) pw_stream_queue_buffer(S.Stream, B);
  S.Batch.clear();
  if (Plan.Pointer >= 0 && I.Self->OnPointer)
    I.Self->OnPointer(S.Index, Facts[Plan.Pointer].PointerX, Facts[Plan.Pointer].PointerY);
}

static const pw_stream_events StreamEvents = [] {
  pw_stream_events E{};
  E.version = PW_VERSION_STREAM_EVENTS;
  E.state_changed = OnStateChanged;
  E.param_changed = OnParamChanged;
  E.process = OnProcess;
  E.remove_buffer = OnRemoveBuffer;
  return E;
}();

static void OnCoreError(void* Data, uint32_t Id, int, int Res, const char* Message) {
  auto& I = *static_cast<TStreams::TImpl*>(Data);
  if (Id == PW_ID_CORE)
    I.Fail(text::PipeWireLost(Message ? Message : std::strerror(-Res)));
}

static bool ConnectStreams(TStreams::TImpl& I);

// The portal names nodes by id, but a stream's target is found by object
// serial (an id is matched against serials, and may hit another node): the
// registry lists each node's serial, and once it has listed them all the
// streams connect.
static void OnGlobal(void* Data, uint32_t Id, uint32_t, const char* Type, uint32_t, const spa_dict* Props) {
  auto& I = *static_cast<TStreams::TImpl*>(Data);
  if (!Type || std::strcmp(Type, PW_TYPE_INTERFACE_Node) != 0 || !Props) return;
  const char* Serial = spa_dict_lookup(Props, PW_KEY_OBJECT_SERIAL);
  for (std::size_t N = 0; N < I.Nodes.size(); ++N)
    if (I.Nodes[N] == Id && Serial) I.Serials[N] = Serial;
}

// A shared monitor's node removed: its producer went away (mutter ended the
// stream, as when the person stops sharing, or KWin that of an output
// unplugged; the stream itself may stay "paused" and say nothing).
static void OnGlobalRemove(void* Data, uint32_t Id) {
  auto& I = *static_cast<TStreams::TImpl*>(Data);
  for (std::size_t N = 0; N < I.Nodes.size(); ++N)
    if (I.Nodes[N] == Id) I.StreamGone(N);
}

static const pw_registry_events RegistryEvents = [] {
  pw_registry_events E{};
  E.version = PW_VERSION_REGISTRY_EVENTS;
  E.global = OnGlobal;
  E.global_remove = OnGlobalRemove;
  return E;
}();

static void OnCoreDone(void* Data, uint32_t Id, int Seq) {
  auto& I = *static_cast<TStreams::TImpl*>(Data);
  if (Id != PW_ID_CORE || Seq != I.ListedSeq || !I.Streams.empty()) return;
  ConnectStreams(I);
}

static const pw_core_events CoreEvents = [] {
  pw_core_events E{};
  E.version = PW_VERSION_CORE_EVENTS;
  E.error = OnCoreError;
  E.done = OnCoreDone;
  return E;
}();

static bool ConnectStreams(TStreams::TImpl& I) {
  spa_rectangle MinSize{1, 1}, DefSize{1920, 1080}, MaxSize{16384, 16384};
  spa_fraction MinRate{0, 1}, DefRate{60, 1}, MaxRate{1000, 1};
  for (std::size_t N = 0; N < I.Nodes.size(); ++N) {
    auto S = std::make_unique<TStream>();
    S->Owner = &I;
    S->Index = static_cast<int>(I.Streams.size());
    pw_properties* Props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Screen", nullptr);
    std::uint32_t Target = I.Nodes[N];
    if (!I.Serials[N].empty()) {
      pw_properties_set(Props, PW_KEY_TARGET_OBJECT, I.Serials[N].c_str());
      Target = PW_ID_ANY;
    }
    S->Stream = pw_stream_new(I.Core, "Tavelo", Props);
    if (!S->Stream) {
      I.Fail(text::NoStream);
      return false;
    }
    pw_stream_add_listener(S->Stream, &S->Listener, &StreamEvents, S.get());
    uint8_t Buffer[1024];
    spa_pod_builder B = SPA_POD_BUILDER_INIT(Buffer, sizeof Buffer);
    const spa_pod* Format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &B, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&DefSize, &MinSize, &MaxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&DefRate, &MinRate, &MaxRate)));
    auto Flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
    if (pw_stream_connect(S->Stream, PW_DIRECTION_INPUT, Target, Flags, &Format, 1) < 0) {
      I.Fail(text::NoStreamConnection);
      return false;
    }
    I.Streams.push_back(std::move(S));
  }
  return true;
}

TStreams::TStreams() : FImpl(std::make_unique<TImpl>()) { FImpl->Self = this; }

TStreams::~TStreams() {
  TImpl& I = *FImpl;
  for (auto& S : I.Streams) {
    for (pw_buffer* B : S->Batch) pw_stream_queue_buffer(S->Stream, B);
    spa_hook_remove(&S->Listener);
    pw_stream_destroy(S->Stream);
  }
  I.Streams.clear();
  if (I.Registry) {
    spa_hook_remove(&I.RegistryListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(I.Registry));
  }
  if (I.Core) {
    spa_hook_remove(&I.CoreListener);
    pw_core_disconnect(I.Core);
  }
  if (I.Context) pw_context_destroy(I.Context);
  if (I.Loop) {
    pw_loop_leave(I.Loop);
    pw_loop_destroy(I.Loop);
  }
}

bool TStreams::Connect(int Fd, const std::vector<std::uint32_t>& Nodes) {
  TImpl& I = *FImpl;
  I.Loop = pw_loop_new(nullptr);
  if (!I.Loop) {
    close(Fd);
    I.Fail(text::NoLoop);
    return false;
  }
  pw_loop_enter(I.Loop);  // served from our message loop, on this thread only
  I.Context = pw_context_new(I.Loop, nullptr, 0);
  if (!I.Context) {
    close(Fd);
    I.Fail(text::NoContext);
    return false;
  }
  I.Core = pw_context_connect_fd(I.Context, Fd, nullptr, 0);
  if (!I.Core) {
    I.Fail(text::NoPipeWire(std::strerror(errno)));
    return false;
  }
  pw_core_add_listener(I.Core, &I.CoreListener, &CoreEvents, &I);

  I.Nodes = Nodes;
  I.Serials.assign(Nodes.size(), "");
  I.Dropped.assign(Nodes.size(), false);
  I.Registry = pw_core_get_registry(I.Core, PW_VERSION_REGISTRY, 0);
  if (!I.Registry) {
    I.Fail(text::NoRegistry);
    return false;
  }
  pw_registry_add_listener(I.Registry, &I.RegistryListener, &RegistryEvents, &I);
  I.ListedSeq = pw_core_sync(I.Core, PW_ID_CORE, 0);
  return true;
}

void StartPipeWire() { pw_init(nullptr, nullptr); }

int TStreams::Fd() const { return FImpl->Loop ? pw_loop_get_fd(FImpl->Loop) : -1; }

void TStreams::Dispatch() {
  if (!FImpl->Loop) return;
  pw_loop_iterate(FImpl->Loop, 0);
  for (auto& S : FImpl->Streams)
    if (!S->Batch.empty()) TakeBatch(*S);
}

void TStreams::KeepFrames(bool Keep) {
  FImpl->KeepFrames = Keep;
  if (Keep) return;
  for (auto& S : FImpl->Streams) {
    S->HasFrame = false;
    S->Copy.clear();
    S->Copy.shrink_to_fit();
  }
}

void TStreams::SetActive(bool Active) {
  if (Active && FImpl->Loop) {
    // What has come meanwhile was recorded before: its pointer counts, its
    // pixels do not.
    FImpl->TakingStale = true;
    Dispatch();
    FImpl->TakingStale = false;
  }
  for (auto& S : FImpl->Streams) {
    pw_stream_set_active(S->Stream, Active);
    if (!Active) S->HasFrame = false;  // the copy's memory is kept for the next frame
  }
}

TFrameView TStreams::Frame(int Stream) const {
  TFrameView V;
  if (Stream < 0 || Stream >= static_cast<int>(FImpl->Streams.size())) return V;
  const TStream& S = *FImpl->Streams[Stream];
  if (!S.HasFrame) return V;
  V.Data = S.Copy.data();
  V.Width = static_cast<int>(S.Format.size.width);
  V.Height = static_cast<int>(S.Format.size.height);
  V.Stride = S.CopyStride;
  V.Layout = S.Layout;
  V.Number = S.FramesKept;
  if (static_cast<long long>(V.Stride) * (V.Height - 1) + V.Width * 4LL > static_cast<long long>(S.Copy.size()))
    return TFrameView{};
  return V;
}

void TStreams::Counts(long& Frames, long& PointerOnly, long& Corrupted, long& Copies) const {
  Frames = FImpl->Frames;
  PointerOnly = FImpl->PointerOnly;
  Corrupted = FImpl->Corrupted;
  Copies = FImpl->Copies;
}

}  // namespace screencast
