// The ScreenCast portal's handshake (org.freedesktop.portal.ScreenCast) on
// sd-bus, driven from the program's own message loop: every call is sent
// without waiting, and the answers are taken when the bus fd is readable.
//
// CreateSession -> SelectSources (monitors, the pointer as metadata or
// hidden, permission kept until revoked) -> Start (the dialog, the first time) ->
// OpenPipeWireRemote. The connection stays open while streaming: closing it
// ends the session. Nothing waits on the bus: signal matches are installed
// asynchronously, and our unique name is asked once Hello is answered.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backends/x11/sources/screencast_bus.h"
#include "backends/x11/sources/screencast_map.h"

namespace screencast {

struct TPortalStream {
  std::uint32_t Node = 0;
  TStreamGeometry Geometry;
  bool HasPosition = false;
  std::uint32_t SourceType = 0;  // 0: not given
  std::string MappingId;
};

// The portal's source types, as it numbers them.
constexpr std::uint32_t MonitorSource = 1;

// What a session's streams carry of the pointer: its position beside the
// pixels (metadata), or nothing (hidden).
enum class TPointerMode { Metadata, Hidden };

class TPortal {
 public:
  explicit TPortal(TPointerMode Pointer = TPointerMode::Metadata) : FPointer(Pointer) {}
  // Called once the streams are granted, with the PipeWire fd (ours to close).
  std::function<void(int Fd, const std::vector<TPortalStream>& Streams)> OnStarted;
  // Called at most once, with a line saying what happened and what to do.
  std::function<void(const std::string& Why)> OnFailed;
  // The running session was closed by the desktop.
  std::function<void()> OnClosed;
  // The portal would not take the restore token; it asks the user instead.
  std::function<void()> OnTokenRejected;

  ~TPortal();
  // Sends the first request; false (after OnFailed) when there is no session
  // bus. ParentWindow: the dialog's parent as the portal names windows
  // ("x11:<XID in hex>"), or empty.
  bool Begin(const std::string& RestoreToken, const std::string& ParentWindow);
  void Close();
  // Cuts the connection without waiting for anything (the fatal path).
  void Abandon();
  // The connection, for the loop's poll.
  const TBus& Bus() const { return FBus; }
  void Dispatch();
  const std::string& NewRestoreToken() const { return FNewToken; }

 private:
  enum class TStep { Idle, Properties, CreateSession, SelectSources, Start, OpenRemote, Running, Failed };
  void Fail(const std::string& Why);
  bool Call(const char* Method, sd_bus_message* M);
  sd_bus_message* NewCall(const char* Interface, const char* Method);
  std::string NextRequestPath(std::string& Token);
  void Next();
  static int OnReply(sd_bus_message* M, void* Self, sd_bus_error* Error);
  static int OnResponse(sd_bus_message* M, void* Self, sd_bus_error* Error);
  static int OnClosedSignal(sd_bus_message* M, void* Self, sd_bus_error* Error);
  static int OnMatchInstalled(sd_bus_message* M, void* Self, sd_bus_error* Error);
  bool LearnSender();
  bool Subscribe(sd_bus_slot** Slot, const std::string& Path, const char* Interface, const char* Member,
                 sd_bus_message_handler_t Handler);
  void HandleProperties(sd_bus_message* M);
  void CheckRequestPath(sd_bus_message* M);
  void HandleResponse(sd_bus_message* M);
  void HandleRemote(sd_bus_message* M);

  TBus FBus;
  sd_bus_slot* FCallSlot = nullptr;
  sd_bus_slot* FResponseSlot = nullptr;
  sd_bus_slot* FClosedSlot = nullptr;
  TPointerMode FPointer;
  TStep FStep = TStep::Idle;
  int FTokenCount = 0;
  std::string FSender;  // our unique name as request paths spell it
  std::string FPortal;  // the portal's unique name: signals only from it count
  std::string FRequestPath;  // the request whose Response is awaited
  std::uint32_t FVersion = 0;
  std::string FParentWindow;
  std::string FSession;
  std::string FRestoreToken, FNewToken;
  std::vector<TPortalStream> FStreams;
};

}  // namespace screencast
