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
[ "$(hooks_set)" = 1 ] || fail "the program installed $(hooks_set) low-level hooks at start, not 1"

"$WINE" "$WINEPROBE" drop-hook Tavelo || fail "winprobe found no program to drop the hook of"
sleep 1
start=$(date +%s%N)
point_at 450 $y  # over the blue box
readout_settles 450 $y 15 || fail "without its hook the readout stayed '$shown' (the screen has '$expected') for 15 s"
came_back=$((($(date +%s%N) - start) / 1000000))
echo "readout back $came_back ms after the first movement without the hook"

# A while of movement with no hook call: the hook is installed again.
moves=()
for ((i = 0; i < 60; i++)); do moves+=(mousemove $((i % 2 ? 440 : 460)) $y sleep 0.05); done
xdotool "${moves[@]}"
wait_for 10 eval '[ "$(hooks_set)" -ge 2 ]' || fail "the low-level hook was not installed again"
program_said | grep -q "low-level mouse hook.*installed again" ||
  fail "the program did not say that it installed its hook again: $(program_said)"
point_at 200 $y  # back over the red box
readout_settles 200 $y 15 || fail "after the hook came back the readout is '$shown', the screen has '$expected'"
echo "ok: the readout followed without the hook ($came_back ms) and the hook came back"
