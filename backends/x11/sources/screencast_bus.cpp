/*
 * Lets an outside poll loop serve an sd-bus connection: Fd, Events and TimeoutMs say what to wait
 * for, and Dispatch then handles what came. Without a connection they give -1, 0 and -1, which ask
 * the loop for nothing.
 */
#include "backends/x11/sources/screencast_bus.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace screencast {

void TakeSooner(int& TimeoutMs, int Ms) {
  if (Ms >= 0 && (TimeoutMs < 0 || Ms < TimeoutMs)) TimeoutMs = Ms;
}

int MsUntil(long long At, long long Now) {
  if (At <= Now) return 0;
  // Rounding down would wake the loop just before the time and make it spin; 1 ns left gives 1 ms.
  return static_cast<int>(std::min((At - Now + 999999) / 1000000, 60000LL));
}

long long MonotonicNow() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000000000LL + T.tv_nsec;
}

int TBus::Open() {
  Close();
  int R = sd_bus_open_user(&FBus);
  if (R < 0) FBus = nullptr;
  return R;
}

void TBus::Close() {
  if (FBus) FBus = sd_bus_close_unref(FBus);
}

void TBus::Abandon() {
  if (FBus) sd_bus_close(FBus);
}

int TBus::Fd() const { return FBus ? sd_bus_get_fd(FBus) : -1; }

short TBus::Events() const {
  if (!FBus) return 0;
  int E = sd_bus_get_events(FBus);
  return static_cast<short>(E < 0 ? POLLIN : E);
}

// sd_bus_get_timeout(3): an absolute CLOCK_MONOTONIC time in us, or
// UINT64_MAX for none.
int TBus::TimeoutMs() const {
  std::uint64_t Until = 0;
  if (!FBus || sd_bus_get_timeout(FBus, &Until) < 0 || Until == UINT64_MAX) return -1;
  // Capped before the us become ns, so that the product fits a signed 64-bit value.
  return MsUntil(static_cast<long long>(std::min<std::uint64_t>(Until, INT64_MAX / 1000)) * 1000, MonotonicNow());
}

int TBus::Dispatch() {
  while (FBus) {
    int R = sd_bus_process(FBus, nullptr);
    if (R <= 0) return R;
  }
  return 0;
}

}  // namespace screencast
