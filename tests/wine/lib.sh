# Shared by the Wine tests: a display of our own, the program under Wine in
# the test prefix, and ways to read what it shows. Sourced by test-*.sh.
set -euo pipefail
: "${WINEPREFIX:?the test prefix (make-prefix.sh makes it)}"
: "${WINEPROBE:?winprobe.exe}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/launcher.sh"  # WINE, WINEARCH, WINESERVER: 64-bit, or 32-bit under QEMU
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavelo-wine.XXXXXX")
PIDS=()  # what we started, stopped at exit, the last started first
# A readout check passes only on a new measurement: the test build
# (tavelo_lowlevel) counts its measurements ("measured X,Y MS" lines on its
# stdout), and one must have been made at the point since the pointer was
# moved there; the product counts none, so its readout must differ from the
# one shown before (the check fails at once where the point's run equals it:
# a point of another run goes between). point_at marks the moment; tests that
# move the pointer otherwise call mark_readout first.
COUNTED=     # the program counts its measurements
SHOWN_LAST=  # the readout the last check saw
MARK_COUNT=0 MARK_SHOWN=

cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill "${PIDS[i]}" 2>/dev/null || true
    wait "${PIDS[i]}" 2>/dev/null || true
  done
  wine_emulation_stop
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP  # the EXIT trap still cleans up
wine_emulation_start

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$WORK/program.err" ]; then
    echo "--- the program's stderr (without Wine's tracing):" >&2
    program_said >&2
  fi
  exit 1
}

# Runs "$@" until it succeeds, for up to $1 seconds (natively; longer under
# emulation).
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds * WINE_TIME_FACTOR))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

start_display() {
  : >"$WORK/display"
  "$HERE/../lib/with-xvfb" --size "${SCREEN_SIZE:-1024x768}x${SCREEN_DEPTH:-24}" --serve "$WORK/display" 2>"$WORK/xvfb.log" &
  PIDS+=($!)
  wait_for 10 grep -q '[0-9]' "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=:$(head -1 "$WORK/display")
  # Wine's server keeps Wine's desktop, sized to the display it first met: a
  # display of another size or depth needs a new one. A suite's shared
  # server (32 bits) ends by itself once its programs have (registry saved),
  # and the next starts here; the 64-bit one of the test before may still be
  # lingering (a few seconds after its last program), and is waited for.
  local size=${SCREEN_SIZE:-1024x768}x${SCREEN_DEPTH:-24} mark="$WINEPREFIX/tavelo-desktop-size"
  if [ "$(cat "$mark" 2>/dev/null || echo 1024x768x24)" != "$size" ]; then
    "$WINESERVER" -w
    [ "${TAVELO_WINE_BITS:-64}" != 32 ] || "$WINESERVER" -p10 </dev/null >/dev/null 2>&1
    echo "$size" >"$mark"
  fi
}

# Starts the program; a stand-in xdg-open on PATH (the shell's web handler
# under Wine ends in xdg-open) records the addresses it is asked to open.
start_program() {
  mkdir -p "$WORK/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$WORK/opened" >"$WORK/bin/xdg-open"
  chmod +x "$WORK/bin/xdg-open"
  # PROGRAM_WINEDEBUG: Wine's own tracing for the program alone (its lines
  # join the program's stderr; program_said leaves them out).
  COUNTED= SHOWN_LAST= MARK_COUNT=0 MARK_SHOWN=
  [ "$(basename "$1")" != tavelo_lowlevel.exe ] || COUNTED=1
  PATH="$WORK/bin:$PATH" WINEDEBUG=${PROGRAM_WINEDEBUG:-$WINEDEBUG} "$WINE" "$1" \
    >"$WORK/program.out" 2>"$WORK/program.err" &
  PROGRAM_PID=$!
  PIDS+=($PROGRAM_PID)
  # Asked of the X server first: each start of the probe costs seconds when
  # 32-bit programs are emulated.
  wait_for 30 xdotool search --onlyvisible --name '^Tavelo$' >/dev/null ||
    fail "the main window did not appear"
  wait_for 10 probe Tavelo || fail "the main window did not appear to Windows programs"
}

# The program's own lines on stderr, without Wine's tracing.
program_said() { grep -v '^[0-9a-f]\{4\}:\(trace\|fixme\|err\|warn\):' "$WORK/program.err" || true; }

# A Windows window of another program under the readout's window (winprobe
# flat, boxes, wedge, or elevated L T R B). It goes first: without a window
# manager a window mapped later covers it.
start_scene() {
  "$WINE" "$WINEPROBE" "$@" >"$WORK/scene-$1.out" 2>/dev/null &
  PIDS+=($!)
  wait_for 20 grep -qs ready "$WORK/scene-$1.out" || fail "the scene '$*' did not appear"
}

# Sets ${2:-W}_<key> from what winprobe reports of the visible window
# captioned $1; fails if there is none.
probe() {
  "$WINE" "$WINEPROBE" window "$1" >"$WORK/probe" 2>/dev/null || return 1
  local key value
  while IFS='=' read -r key value; do
    printf -v "${2:-W}_$key" '%s' "$value"
  done < <(tr -d '\r' <"$WORK/probe")
}

no_window() { ! probe "$1" X; }

expect() {  # expect VARIABLE VALUE WHAT
  [ "${!1-}" = "$2" ] || fail "$3: ${1#*_} is '${!1-}', expected '$2'"
}

# How many measurements the test build has made.
measurements() { grep -c '^measured' "$WORK/program.out" 2>/dev/null || true; }

# Notes what a later readout check must see change.
mark_readout() {
  MARK_COUNT=$(measurements)
  MARK_SHOWN=$SHOWN_LAST
}

# Whether $shown, which matches the screen at ($1, $2), comes from a
# measurement made since the mark: for the test build one at that point.
new_measurement() {
  if [ -n "$COUNTED" ]; then
    tail -n +"$((MARK_COUNT + 1))" "$WORK/program.out" | grep '^measured' | tr -d '\r' |
      grep -q "^measured $1,$2 "
  else
    [ "$shown" != "$MARK_SHOWN" ]
  fi
}

# The readout shown is what the screen has at ($1, $2), newly measured; fails
# at once where the product's readout could not prove that.
readout_is_new() {
  [ "$shown" = "$expected" ] || return 1
  if [ -z "$COUNTED" ] && [ "$expected" = "$MARK_SHOWN" ]; then
    fail "the check at $1,$2 could pass on the readout shown before ('$MARK_SHOWN'): point at another run first"
  fi
  new_measurement "$1" "$2" || return 1
  SHOWN_LAST=$shown
}

# Moves the pointer there in two steps, so that it surely moves.
point_at() {
  mark_readout
  xdotool mousemove "$(($1 - 1))" "$2"
  xdotool mousemove "$1" "$2"
}

click_at() {
  point_at "$1" "$2"
  xdotool click 1
}

# The readout as OCR reads it in the main window's client area of the screen
# shot $1 (W_client_* from a probe of "Tavelo").
ocr_readout() {
  local w=$((W_client_right - W_client_left)) h=$((W_client_bottom - W_client_top))
  convert "$1" -crop "${w}x${h}+${W_client_left}+${W_client_top}" +repage -scale 200% \
    -bordercolor white -border 20 "$WORK/readout.png"
  tesseract "$WORK/readout.png" - --psm 7 -c tessedit_char_whitelist='0123456789x?' 2>/dev/null |
    tr -d ' \n\f'
}

screenshot() { import -window root -depth 8 "$1"; }

# The run of one colour through (x, y) along its row and column in the
# screen shot, as the program should measure it: "WIDTHxHEIGHT".
run_at() { python3 "$HERE/runs.py" "$1" "$2" "$3"; }

# Waits until the readout shows what the screen holds at the pointer (x, y),
# newly measured; leaves the readout in $shown.
expect_readout_matches_screen() {
  local x=$1 y=$2 deadline=$((SECONDS + 15 * WINE_TIME_FACTOR))
  shown=
  while :; do
    screenshot "$WORK/shot.ppm"
    expected=$(run_at "$WORK/shot.ppm" "$x" "$y")
    shown=$(ocr_readout "$WORK/shot.ppm")
    readout_is_new "$x" "$y" && return 0
    [ $SECONDS -lt $deadline ] ||
      fail "pointer at $x,$y: readout '$shown' (before: '$MARK_SHOWN'), screen has '$expected'"
    sleep 0.3
  done
}

# Points at each "X Y" in turn, and checks the readout against the screen
# there as expect_readout_matches_screen does, printing what it showed.
expect_readouts_at() {
  local point x y
  for point in "$@"; do
    read -r x y <<<"$point"
    point_at "$x" "$y"
    expect_readout_matches_screen "$x" "$y"
    echo "at $x,$y: $shown"
  done
}

# Like expect_readout_matches_screen, but waits at most $3 seconds (natively)
# and returns 1 instead of failing; leaves the readout in $shown and the
# screen's run in $expected.
readout_settles() {
  local x=$1 y=$2 deadline=$((SECONDS + $3 * WINE_TIME_FACTOR))
  while :; do
    screenshot "$WORK/shot.ppm"
    expected=$(run_at "$WORK/shot.ppm" "$x" "$y")
    shown=$(ocr_readout "$WORK/shot.ppm")
    readout_is_new "$x" "$y" && return 0
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Gives the test prefix another screen density (LogPixels, as the display
# settings do) for the Wine programs started after it; no Wine program may
# run meanwhile. The prefix goes back to 96 when the test ends.
set_prefix_dpi() {
  local reg="$WORK/dpi.reg" key
  {
    printf 'REGEDIT4\n'
    for key in 'HKEY_CURRENT_USER\Control Panel\Desktop' \
      'HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
      printf '\n[%s]\n"LogPixels"=dword:%08x\n' "$key" "$1"
    done
  } >"$reg"
  "$WINE" regedit /S "Z:${reg//\//\\}" || fail "regedit could not set LogPixels to $1"
  wine_settle
  [ "$1" = 96 ] || trap 'stop_program; set_prefix_dpi 96; cleanup' EXIT
}

# Ends the program started last, if it still runs, and waits for Wine to go.
stop_program() {
  [ -n "${PROGRAM_PID-}" ] || return 0
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=
  wine_settle
}

# Drags the main window (W_* from a probe of "Tavelo") down, out of the way
# of the About window, which opens over it; then opens About from the menu.
# Leaves the About window's figures in A_*.
open_about() {
  xdotool mousemove $((W_window_left + 30)) $((W_window_top + 8)) mousedown 1 \
    mousemove $((W_window_left + 40)) $((W_window_top + 100)) \
    mousemove $((W_window_left + 30)) $((W_window_top + 400)) mouseup 1
  wait_for 5 eval 'probe Tavelo && [ "$W_window_top" -ge 500 ]' || fail "the main window did not move"
  click_at $((W_client_left + 15)) "$W_menubar_y"
  wait_for 10 probe About A || fail "the About menu did not open the About window"
}

# Presses the main window's close box; the program must end with status 0
# and have reported nothing.
close_main_window_expect_success() {
  click_at "$W_closebox_x" "$W_closebox_y"
  wait_for 15 eval '! kill -0 $PROGRAM_PID 2>/dev/null' ||
    fail "the program still runs after its close box was pressed"
  local status=0
  wait "$PROGRAM_PID" || status=$?
  PROGRAM_PID=
  [ "$status" = 0 ] || fail "the program ended with status $status"
  [ ! -s "$WORK/program.err" ] || fail "the program reported errors"
}

# What the program costs over $1 seconds: "SWITCHES CPU_MS SERVER_CPU_MS",
# its context switches (all its threads, voluntary or not), its CPU time and
# Wine's server's CPU time (every wait and message of the program's is a
# request to the server).
cost_over() {
  local pid=$PROGRAM_PID server before after
  server=$(pgrep -n -x wineserver64 || pgrep -n -x wineserver || true)
  switches() {
    cat /proc/"$pid"/task/*/status 2>/dev/null |
      awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
  }
  ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat 2>/dev/null || echo 0; }
  local s0 c0 w0 s1 c1 w1 hz
  hz=$(getconf CLK_TCK)
  s0=$(switches) c0=$(ticks "$pid") w0=$([ -n "$server" ] && ticks "$server" || echo 0)
  sleep "$1"
  s1=$(switches) c1=$(ticks "$pid") w1=$([ -n "$server" ] && ticks "$server" || echo 0)
  echo "$((s1 - s0)) $(((c1 - c0) * 1000 / hz)) $(((w1 - w0) * 1000 / hz))"
}
