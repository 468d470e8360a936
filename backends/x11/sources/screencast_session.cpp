/*
 * Ties a portal connection to the PipeWire streams it granted and controls who closes the granted
 * descriptor. Keep stores it, TakeGranted passes it on, and the destructor closes one never taken.
 */
#include "backends/x11/sources/screencast_session.h"

#include <unistd.h>

namespace screencast {

TSharingSession::TSharingSession(TSession Kind)
    : Kind(Kind), Portal(Kind == TSession::Pixels ? TPointerMode::Hidden : TPointerMode::Metadata) {}

// The streams go before the portal: closing its connection ends the session.
TSharingSession::~TSharingSession() {
  Streams.reset();
  if (GrantedFd >= 0) close(GrantedFd);
}

void TSharingSession::Keep(int Fd, std::vector<TPortalStream> Kept) {
  if (GrantedFd >= 0) close(GrantedFd);
  GrantedFd = Fd;
  Granted = std::move(Kept);
}

// Clearing GrantedFd stops the destructor from closing what the caller now owns; -1 comes back if
// nothing was kept.
int TSharingSession::TakeGranted(std::vector<TPortalStream>& Kept) {
  Kept = std::move(Granted);
  Granted.clear();
  int Fd = GrantedFd;
  GrantedFd = -1;
  return Fd;
}

TFrameView TSharingSession::Frame(int Stream) const { return Streams ? Streams->Frame(Stream) : TFrameView{}; }

int AddBusFd(const TBus& Bus, pollfd* Fds, int Room, int& TimeoutMs) {
  if (Bus.Fd() < 0 || Room <= 0) return 0;
  Fds[0] = {Bus.Fd(), Bus.Events(), 0};
  TakeSooner(TimeoutMs, Bus.TimeoutMs());
  return 1;
}

// The bus takes the first entry, so with Room at 1 and the bus open the streams are left out.
int TSharingSession::PollFds(pollfd* Fds, int Room, int& TimeoutMs) const {
  int Count = AddBusFd(Portal.Bus(), Fds, Room, TimeoutMs);
  if (Streams && Streams->Fd() >= 0 && Count < Room) Fds[Count++] = {Streams->Fd(), POLLIN, 0};
  return Count;
}

void TSharingSession::Dispatch() { Portal.Dispatch(); }

void TSharingSession::Abandon() { Portal.Abandon(); }

}  // namespace screencast
