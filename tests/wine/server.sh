#!/usr/bin/env bash
# One wineserver for a whole suite: Wine's own processes (services, devices,
# RPC), each costing seconds to start under emulation, start once, not once
# per test.   server.sh start|stop   (environment as for make-prefix.sh)
set -euo pipefail
export WINEDEBUG=-all
source "$(dirname "$0")/launcher.sh"
case $1 in
  # It outlives the gaps between tests, and ends itself 10 s after the
  # last Wine program if nothing stops it. (wineserver -w waits that long.)
  start)
    rm -f "$WINEPREFIX/tavelo-desktop-size"  # the desktop is made anew (lib.sh)
    "$WINESERVER" -p10 </dev/null >/dev/null 2>&1 ;;
  stop) "$WINESERVER" -k 2>/dev/null || true ;;
esac
