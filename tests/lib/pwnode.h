// What the test tools that take a PipeWire video stream by its node id
// share (tests/wayland/wlmonitor.cpp, scripts/tools/wlgrab.cpp): a main loop
// connected to PipeWire, the node's object serial looked up in the registry
// (the session manager matches a stream's target by it), and the stream's
// properties aimed at that node. Each tool makes its own stream, with its
// own events and format, once OnListed is called.
#pragma once

#include <pipewire/pipewire.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace pwnode {

// A capture stream's events: its state, its format, its buffers.
template <auto OnStateChanged, auto OnParamChanged, auto OnProcess>
const pw_stream_events& CaptureEvents() {
  static const pw_stream_events Events = [] {
    pw_stream_events E{};
    E.version = PW_VERSION_STREAM_EVENTS;
    E.state_changed = OnStateChanged;
    E.param_changed = OnParamChanged;
    E.process = OnProcess;
    return E;
  }();
  return Events;
}

class TClient {
 public:
  explicit TClient(const char* Tool) : FTool(Tool) {}
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;
  ~TClient() { Close(); }

  // Called once the registry has been listed: the node's serial is known
  // (or the node is not there); make the stream now.
  std::function<void()> OnListed;

  // Connects to PipeWire and asks for the registry; false with a message.
  bool Open(uint32_t Node) {
    FNode = Node;
    FLoop = pw_main_loop_new(nullptr);
    FContext = FLoop ? pw_context_new(pw_main_loop_get_loop(FLoop), nullptr, 0) : nullptr;
    FCore = FContext ? pw_context_connect(FContext, nullptr, 0) : nullptr;
    if (!FCore) {
      std::fprintf(stderr, "%s: no PipeWire to connect to\n", FTool);
      return false;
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
    pw_core_add_listener(FCore, &FCoreListener, &CoreEvents, this);
    FRegistry = pw_core_get_registry(FCore, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(FRegistry, &FRegistryListener, &RegistryEvents, this);
    FListedSeq = pw_core_sync(FCore, PW_ID_CORE, 0);
    return true;
  }

  // A video capture stream aimed at the node, listened to with the tool's
  // Events, and the target id to connect it to.
  pw_stream* NewCaptureStream(const pw_stream_events& Events, spa_hook& Listener, void* Data,
                              uint32_t& Target) const {
    pw_stream* Stream = pw_stream_new(FCore, FTool, CaptureProperties(Target));
    if (Stream) pw_stream_add_listener(Stream, &Listener, &Events, Data);
    return Stream;
  }

 private:
  pw_properties* CaptureProperties(uint32_t& Target) const {
    pw_properties* Props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Screen", nullptr);
    Target = FNode;
    if (!FSerial.empty()) {
      pw_properties_set(Props, PW_KEY_TARGET_OBJECT, FSerial.c_str());
      Target = PW_ID_ANY;
    }
    return Props;
  }


 public:
  pw_loop* Loop() const { return pw_main_loop_get_loop(FLoop); }

  // Ends Run with Status, saying Message (if any) on stderr.
  void Quit(int Status, const char* Message) {
    if (Message) std::fprintf(stderr, "%s: %s\n", FTool, Message);
    FStatus = Status;
    pw_main_loop_quit(FLoop);
  }

  // Runs the loop until Quit; the status given there (1 if none was).
  int Run() {
    pw_main_loop_run(FLoop);
    return FStatus;
  }

  // Frees what Open made; the tool destroys its stream first.
  void Close() {
    if (FRegistry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(FRegistry));
    if (FCore) pw_core_disconnect(FCore);
    if (FContext) pw_context_destroy(FContext);
    if (FLoop) pw_main_loop_destroy(FLoop);
    FRegistry = nullptr;
    FCore = nullptr;
    FContext = nullptr;
    FLoop = nullptr;
  }

 private:
  static void OnGlobal(void* Data, uint32_t Id, uint32_t, const char* Type, uint32_t, const spa_dict* Props) {
    auto& C = *static_cast<TClient*>(Data);
    if (Id != C.FNode || !Type || std::strcmp(Type, PW_TYPE_INTERFACE_Node) != 0 || !Props) return;
    if (const char* Serial = spa_dict_lookup(Props, PW_KEY_OBJECT_SERIAL)) C.FSerial = Serial;
  }

  static void OnCoreDone(void* Data, uint32_t Id, int Seq) {
    auto& C = *static_cast<TClient*>(Data);
    if (Id != PW_ID_CORE || Seq != C.FListedSeq || C.FListed) return;
    C.FListed = true;
    if (C.OnListed) C.OnListed();
  }

  static void OnCoreError(void* Data, uint32_t Id, int, int, const char* Message) {
    if (Id == PW_ID_CORE) static_cast<TClient*>(Data)->Quit(1, Message);
  }

  const char* FTool;
  pw_main_loop* FLoop = nullptr;
  pw_context* FContext = nullptr;
  pw_core* FCore = nullptr;
  pw_registry* FRegistry = nullptr;
  spa_hook FCoreListener{}, FRegistryListener{};
  uint32_t FNode = 0;
  std::string FSerial;
  int FListedSeq = 0;
  bool FListed = false;
  int FStatus = 1;
};

}  // namespace pwnode
