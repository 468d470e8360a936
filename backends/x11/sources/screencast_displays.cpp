/*
 * Asks Mutter over the session bus for the monitors' state and turns the answer into a list of
 * names and positions. Open connects and calls Refresh, which sends the call without waiting; the
 * answer reaches OnState from within Dispatch, goes through Read, and is announced by OnFresh.
 * FCall is set while an answer is awaited, and FAbsent, once set, ends all further asking.
 */
#include "backends/x11/sources/screencast_displays.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "backends/x11/trace.h"

namespace screencast {

static const char* const DisplayConfig = "org.gnome.Mutter.DisplayConfig";
static const char* const DisplayConfigPath = "/org/gnome/Mutter/DisplayConfig";

TDesktopDisplays::~TDesktopDisplays() { Close(); }

void TDesktopDisplays::Close() {
  // Dropping the slot cancels the pending call, so OnState cannot be called with an object that is
  // gone.
  FCall = sd_bus_slot_unref(FCall);
  FBus.Close();
}

void TDesktopDisplays::Abandon() { FBus.Abandon(); }

void TDesktopDisplays::Answered() {
  if (OnFresh) OnFresh();
}

void TDesktopDisplays::Open() {
  // FAbsent is not reset anywhere, so one failed connection or error answer is final for this
  // object.
  if (FBus || FAbsent) return;
  if (int R = FBus.Open(); R < 0) {
    FAbsent = true;
    x11::Trace("screen cast: no session bus for the monitors' names (%s)", std::strerror(-R));
    return;
  }
  Refresh();
}

void TDesktopDisplays::Refresh() {
  if (!FBus || FAbsent) return;
  FCall = sd_bus_slot_unref(FCall);  // its answer would be older than the change
  int R = sd_bus_call_method_async(FBus.Get(), &FCall, DisplayConfig, DisplayConfigPath, DisplayConfig, "GetCurrentState",
                                   OnState, this, "");
  if (R < 0) {
    FCall = nullptr;
    x11::Trace("screen cast: could not ask for the monitors' names (%s)", std::strerror(-R));
  }
}

bool TDesktopDisplays::Fresh() const { return !FBus || FAbsent || !FCall; }

int TDesktopDisplays::OnState(sd_bus_message* M, void* Self, sd_bus_error*) {
  auto& D = *static_cast<TDesktopDisplays*>(Self);
  // Cleared before Answered runs, so that Fresh already gives true inside OnFresh.
  D.FCall = sd_bus_slot_unref(D.FCall);
  if (sd_bus_message_is_method_error(M, nullptr)) {
    const sd_bus_error* E = sd_bus_message_get_error(M);
    // Not GNOME: names come from X; nothing to ask any more.
    D.FAbsent = true;
    D.FMonitors.clear();
    x11::Trace("screen cast: no monitor names from the desktop (%s)", E && E->name ? E->name : "an error");
  } else {
    D.Read(M);
  }
  D.Answered();
  return 0;
}

// GetCurrentState: (u serial, a((ssss) connector/vendor/product/serial, a(siiddada{sv}) modes, a{sv}
// properties) monitors, a(iiduba(ssss)a{sv}) logical monitors, a{sv}).
void TDesktopDisplays::Read(sd_bus_message* M) {
  // The logical monitors come later in the message and refer to the physical ones by connector, so
  // the names are gathered first.
  std::vector<std::pair<std::string, std::string>> Names;  // connector, display-name
  std::vector<TDesktopMonitor> Logical;
  // Each step hangs on Ok: after the first failed read nothing more is read, and the end of the
  // function drops the result.
  bool Ok = sd_bus_message_skip(M, "u") >= 0 &&
            sd_bus_message_enter_container(M, 'a', "((ssss)a(siiddada{sv})a{sv})") > 0;
  while (Ok && sd_bus_message_enter_container(M, 'r', "(ssss)a(siiddada{sv})a{sv}") > 0) {
    const char *Connector = nullptr, *Vendor = nullptr, *Product = nullptr, *Serial = nullptr;
    Ok = sd_bus_message_read(M, "(ssss)", &Connector, &Vendor, &Product, &Serial) >= 0 &&
         sd_bus_message_skip(M, "a(siiddada{sv})") >= 0 && sd_bus_message_enter_container(M, 'a', "{sv}") > 0;
    // The connector serves as the name unless a display-name that is not empty follows.
    std::string Name = Connector ? Connector : "";
    while (Ok && sd_bus_message_enter_container(M, 'e', "sv") > 0) {
      const char* Key = nullptr;
      const char* Value = nullptr;
      Ok = sd_bus_message_read(M, "s", &Key) >= 0;
      if (Ok && Key && std::strcmp(Key, "display-name") == 0)
        Ok = sd_bus_message_read(M, "v", "s", &Value) >= 0;
      else if (Ok)
        Ok = sd_bus_message_skip(M, "v") >= 0;
      // Value points into the message, so the text is copied here.
      if (Value && *Value) Name = Value;
      Ok = Ok && sd_bus_message_exit_container(M) >= 0;
    }
    // Inner container first: the properties, then the monitor's struct.
    Ok = Ok && sd_bus_message_exit_container(M) >= 0 && sd_bus_message_exit_container(M) >= 0;
    if (Connector) Names.emplace_back(Connector, Name);
  }
  Ok = Ok && sd_bus_message_exit_container(M) >= 0 &&
       sd_bus_message_enter_container(M, 'a', "(iiduba(ssss)a{sv})") > 0;
  while (Ok && sd_bus_message_enter_container(M, 'r', "iiduba(ssss)a{sv}") > 0) {
    int X = 0, Y = 0, Primary = 0;
    double Scale = 1;
    std::uint32_t Transform = 0;
    TDesktopMonitor L;
    Ok = sd_bus_message_read(M, "iidub", &X, &Y, &Scale, &Transform, &Primary) >= 0 &&
         sd_bus_message_enter_container(M, 'a', "(ssss)") > 0;
    const char *Connector = nullptr, *Vendor = nullptr, *Product = nullptr, *Serial = nullptr;
    // Goes on after the name is found, because sd-bus refuses to leave an array that has unread
    // entries. With mirrored monitors the first connector that has a name gives it.
    while (Ok && sd_bus_message_read(M, "(ssss)", &Connector, &Vendor, &Product, &Serial) > 0)
      if (L.Name.empty() && Connector)
        for (const auto& [C, N] : Names)
          if (C == Connector) L.Name = N;
    Ok = Ok && sd_bus_message_exit_container(M) >= 0 && sd_bus_message_skip(M, "a{sv}") >= 0 &&
         sd_bus_message_exit_container(M) >= 0;
    L.X = X;
    L.Y = Y;
    Logical.push_back(L);
  }
  // A list read halfway is dropped whole, since DescribeMonitor pairs names with monitors by their
  // number and order.
  if (!Ok) {
    x11::Trace("screen cast: the desktop's monitor list could not be read");
    FMonitors.clear();
    return;
  }
  FMonitors = std::move(Logical);
  for (const TDesktopMonitor& L : FMonitors) x11::Trace("screen cast: monitor \"%s\" at %d,%d", L.Name.c_str(), L.X, L.Y);
}

void TDesktopDisplays::Dispatch() {
  if (int R = FBus.Dispatch(); R < 0) {
    // Only names are lost: the monitors are then named by X.
    x11::Trace("screen cast: the bus for the monitors' names failed (%s)", std::strerror(-R));
    // Noted before Close, which clears FCall; an owner waiting for an answer must still hear that
    // none will come.
    bool Waited = FCall != nullptr;
    Close();
    FAbsent = true;
    if (Waited) Answered();
  }
}

}  // namespace screencast
