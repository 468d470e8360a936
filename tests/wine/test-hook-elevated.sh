# Over a window of a higher integrity level Windows calls no hook of ours,
# though the hook is still installed: there the readout follows through the
# watch and the hook is left alone; over an ordinary window a silent hook is
# really gone and is installed again. The test build takes the window
# captioned "elevated" for such a window, and its hook is dropped first, so
# that no hook is called anywhere.   test-hook-elevated.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
start_scene elevated 600 100 950 330
PROGRAM_WINEDEBUG=-all,+hook start_program "$1"
hooks_set() { grep -c 'SetWindowsHookEx WH_MOUSE_LL' "$WORK/program.err" || true; }
point_at 250 420
readout_settles 250 420 15 || fail "with its hook the readout is '$shown', the screen has '$expected'"
"$WINE" "$WINEPROBE" drop-hook Tavelo || fail "winprobe found no program to drop the hook of"
sleep 1

# 4 s of movement over the stand-in, no hook called: measured, not reinstalled.
mark_readout
moves=()
for ((i = 0; i < 80; i++)); do moves+=(mousemove $((700 + i % 2 * 100)) 200 sleep 0.05); done
xdotool "${moves[@]}"
over=$(tail -n +"$((MARK_COUNT + 1))" "$WORK/program.out" | grep -c '^measured [78]00,200 ' || true)
echo "over the stand-in for an elevated window: $over movements measured, hooks installed: $(hooks_set)"
[ "$over" -ge 10 ] || fail "over the stand-in only $over movements were measured"
[ "$(hooks_set)" = 1 ] || fail "over the stand-in the hook was installed again"
point_at 775 250
readout_settles 775 250 15 || fail "over the stand-in the readout is '$shown', the screen has '$expected'"

# The same over an ordinary window: the hook is really gone.
moves=()
for ((i = 0; i < 60; i++)); do moves+=(mousemove $((i % 2 ? 440 : 460)) 420 sleep 0.05); done
xdotool "${moves[@]}"
wait_for 10 eval '[ "$(hooks_set)" -ge 2 ]' || fail "over an ordinary window the hook was not installed again"
[ -z "$(program_said | grep -v 'installed again')" ] || fail "the program reported errors"
echo "ok: over the stand-in the hook was left alone ($over movements measured), elsewhere installed again"
