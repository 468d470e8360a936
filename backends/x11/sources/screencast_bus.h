// A session-bus connection served from the program's own poll, as the
// portal (screencast_portal) and the desktop's monitor names
// (screencast_displays) use it: sd-bus gives one fd and a non-blocking
// sd_bus_process, so nothing here waits. And the poll's wait, worked out in
// one place for every source of timeouts.
#pragma once

#include <systemd/sd-bus.h>

namespace screencast {

// The loop's wait: TimeoutMs lowered to Ms where Ms is sooner (-1 for no limit).
void TakeSooner(int& TimeoutMs, int Ms);
// The ms from Now until At (CLOCK_MONOTONIC ns), rounded up, 0 when past,
// at most a minute.
int MsUntil(long long At, long long Now);
// CLOCK_MONOTONIC, in ns: the clock of the policy's events.
long long MonotonicNow();

class TBus {
 public:
  TBus() = default;
  TBus(const TBus&) = delete;
  TBus& operator=(const TBus&) = delete;
  ~TBus() { Close(); }
  // Connects to the session bus; 0, or a negative errno.
  int Open();
  sd_bus* Get() const { return FBus; }
  explicit operator bool() const { return FBus != nullptr; }
  // Closes and lets go (closing ends what the connection holds, such as a
  // portal session).
  void Close();
  // sd_bus_close(3): cuts the connection without flushing what is queued
  // (the fatal path: the process ends right after).
  void Abandon();
  int Fd() const;
  short Events() const;
  // How long the loop may wait before sd-bus must be served (a call's
  // timeout), in ms; -1 for no limit.
  int TimeoutMs() const;
  // Processes all that came; 0, or a negative errno when the connection
  // failed. A handler may close the bus: it is looked at again after each
  // message.
  int Dispatch();

 private:
  sd_bus* FBus = nullptr;
};

}  // namespace screencast
