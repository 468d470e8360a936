# A continuous sweep of a few seconds over a big flat area whose row runs
# grow down the column: screen shots taken while the pointer moves show the
# readout changing, not only once it rests.   test-sweep.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene wedge
start_program "$1"
x=200 from=250 to=700
point_at $x $from
readout_settles $x $from 15 || fail "at the sweep's start the readout is '$shown', the screen has '$expected'"
first=$shown

# One X client moves the pointer down the column, a row every 10 ms (as
# X events, which Wine's cursor follows exactly).
steps=()
for ((y = from + 1; y <= to; y++)); do steps+=(mousemove $x $y sleep 0.01); done
xdotool "${steps[@]}" &
sweep=$!
PIDS+=($sweep)
shots=0
while kill -0 $sweep 2>/dev/null; do
  screenshot "$WORK/sweep-$shots.ppm"
  shots=$((shots + 1))
done
# The last shot may have been taken after the pointer came to rest.
readouts=$(for ((i = 0; i < shots - 1; i++)); do ocr_readout "$WORK/sweep-$i.ppm"; echo; done |
  grep -vxF "$first" | sort -u | grep -c . || true)
echo "distinct readouts painted during the sweep: $readouts (in $((shots - 1)) screen shots)"
readout_settles $x $to 15 || fail "after the sweep the readout is '$shown', the screen has '$expected'"
[ "$readouts" -ge 3 ] || fail "the readout was painted $readouts times while the pointer moved"
[ -z "$(program_said)" ] || fail "the program reported errors"
echo "ok: the readout changed $readouts times during the sweep"
