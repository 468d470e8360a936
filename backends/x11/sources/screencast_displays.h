// The desktop's own names for its monitors, as its display settings show
// them: GNOME's come from mutter's org.gnome.Mutter.DisplayConfig (its
// display-name, which GNOME's settings and its screen-sharing dialog show).
// Read on sd-bus without waiting: asked when the screen cast starts and
// again on every change of X's outputs. Where the desktop has no such
// service (KDE), the list stays empty and X's names serve
// (screencast::DescribeMonitor).
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <vector>

#include "backends/x11/sources/screencast_bus.h"
#include "backends/x11/sources/screencast_map.h"

namespace screencast {

class TDesktopDisplays {
 public:
  // The list became fresh: the newest question was answered, or never will be.
  std::function<void()> OnFresh;

  TDesktopDisplays() = default;
  TDesktopDisplays(const TDesktopDisplays&) = delete;
  TDesktopDisplays& operator=(const TDesktopDisplays&) = delete;
  ~TDesktopDisplays();
  // Connects and asks; without a session bus the list stays empty.
  void Open();
  // Asks again: the answer to an earlier question no longer counts.
  void Refresh();
  // The list answers the newest question, or never will (no bus, no
  // service): names can be taken from it now.
  bool Fresh() const;
  // Cuts the connection without waiting (the fatal path).
  void Abandon();
  // The connection, for the loop's poll.
  const TBus& Bus() const { return FBus; }
  void Dispatch();
  // The desktop's logical monitors, each named by its (first) monitor.
  const std::vector<TDesktopMonitor>& Monitors() const { return FMonitors; }

 private:
  static int OnState(sd_bus_message* M, void* Self, sd_bus_error* Error);
  void Read(sd_bus_message* M);
  void Close();
  void Answered();

  TBus FBus;
  sd_bus_slot* FCall = nullptr;
  bool FAbsent = false;  // no DisplayConfig on this desktop
  std::vector<TDesktopMonitor> FMonitors;
};

}  // namespace screencast
