# The low-level hook removed behind the program's back (as Windows removes a
# hook that answered late, or never calls it over an elevated window): the
# readout still follows the pointer, and after a while of movement the hook
# is installed again.   test-hook-dropped.sh TAVELO_LOWLEVEL.EXE (the test
# build, which removes its hook on winprobe drop-hook)
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
PROGRAM_WINEDEBUG=-all,+hook start_program "$1"
hooks_set() { grep -c 'SetWindowsHookEx WH_MOUSE_LL' "$WORK/program.err" || true; }
y=420
point_at 299 $y
readout_settles 299 $y 15 || fail "with its hook the readout is '$shown', the screen has '$expected'"

# Moves the pointer to (x, y) and prints how many ms later a screen shot
# first showed the readout of the run there ("never" after 15 s). Shots are
# taken as fast as they come for 3 s and read afterwards.
readout_return() {
  local x=$1 y=$2 start shots=0 i
  start=$(date +%s%N)
  point_at "$x" "$y"
  while [ $((($(date +%s%N) - start) / 1000000)) -lt $((3000 * WINE_TIME_FACTOR)) ]; do
    screenshot "$WORK/after-$shots.ppm"
    echo $((($(date +%s%N) - start) / 1000000)) >"$WORK/after-$shots.ms"
    shots=$((shots + 1))
  done
  for ((i = 0; i < shots; i++)); do
    if [ "$(ocr_readout "$WORK/after-$i.ppm")" = "$(run_at "$WORK/after-$i.ppm" "$x" "$y")" ]; then
      cat "$WORK/after-$i.ms"
      return
    fi
  done
  if readout_settles "$x" "$y" 15; then echo "more than $((3000 * WINE_TIME_FACTOR))"; else echo never; fi
}
with_hook=$(readout_return 450 $y)  # red box to blue
[ "$(hooks_set)" = 1 ] || fail "the program installed $(hooks_set) low-level hooks at start, not 1"

"$WINE" "$WINEPROBE" drop-hook Tavelo || fail "winprobe found no program to drop the hook of"
sleep 1
came_back=$(readout_return 200 $y)  # and back to red
echo "readout back $came_back ms after the first movement without the hook (with it: $with_hook ms)"
[ "$came_back" != never ] || fail "without its hook the readout stayed '$shown' (the screen has '$expected') for 15 s"

# A while of movement with no hook call: the hook is installed again.
moves=()
for ((i = 0; i < 60; i++)); do moves+=(mousemove $((i % 2 ? 440 : 460)) $y sleep 0.05); done
xdotool "${moves[@]}"
wait_for 10 eval '[ "$(hooks_set)" -ge 2 ]' || fail "the low-level hook was not installed again"
program_said | grep -q "low-level mouse hook.*installed again" ||
  fail "the program did not say that it installed its hook again: $(program_said)"
[ -z "$(program_said | grep -v 'installed again')" ] || fail "the program reported errors"
point_at 450 $y  # the blue box again
readout_settles 450 $y 15 || fail "after the hook came back the readout is '$shown', the screen has '$expected'"
echo "ok: the readout followed without the hook ($came_back ms) and the hook came back"
