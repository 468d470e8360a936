// One sharing session, made together and ended together: its portal
// session (the bus connection, whose close ends it), the PipeWire
// connection and streams it granted, what they show (their layout and the
// primary among them, each stream's mapping_id, the pointer's stream) and,
// for the pixel session, which of its streams shows each monitor of the
// first. The source owns one slot per session kind (screencast.cpp);
// ending a session is letting it go.
#pragma once

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/x11/sources/screencast_map.h"
#include "backends/x11/sources/screencast_portal.h"
#include "backends/x11/sources/screencast_sharing.h"
#include "backends/x11/sources/screencast_stream.h"

namespace screencast {

class TSharingSession {
 public:
  explicit TSharingSession(TSession Kind);
  TSharingSession(const TSharingSession&) = delete;
  TSharingSession& operator=(const TSharingSession&) = delete;
  ~TSharingSession();

  // Which session this is; the Added one becomes the first once adopted.
  TSession Kind;
  TPortal Portal;
  // Granted and kept aside, not yet connected (the Added session until it
  // is adopted): the PipeWire fd, ours to close, and the streams.
  int GrantedFd = -1;
  std::vector<TPortalStream> Granted;
  // Connected.
  std::unique_ptr<TStreams> Streams;
  // What the streams show (the first session), each stream's mapping_id
  // (if given), and which stream has the pointer.
  TScreenMap Map;
  std::vector<std::string> MonitorIds;
  TPointerTracker Tracker;
  // The pixel session: for each stream of the first session, its own
  // stream of the same monitor.
  std::vector<int> StreamOf;

  // Keeps what was granted for later (ours to close if never connected).
  void Keep(int Fd, std::vector<TPortalStream> Streams);
  // What was kept, handed over: the fd is then the caller's.
  int TakeGranted(std::vector<TPortalStream>& Streams);
  // The frame of one of its streams; an empty view without one.
  TFrameView Frame(int Stream) const;
  // What the loop polls for it: the bus (with its timeout) and the streams.
  int PollFds(pollfd* Fds, int Room, int& TimeoutMs) const;
  void Dispatch();
  // Lets go at once on the fatal path, waiting for nothing (the process
  // ends right after, and its exit closes the PipeWire socket).
  void Abandon();
};

// Adds a bus connection to the poll set, lowering TimeoutMs to its own.
int AddBusFd(const TBus& Bus, pollfd* Fds, int Room, int& TimeoutMs);

}  // namespace screencast
