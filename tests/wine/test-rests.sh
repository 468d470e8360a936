# One measurement per rest: after each of a series of single movements and
# rests the test build has measured exactly once, where the pointer rests
# (its counter: a "measured X,Y MS" line on stdout per measurement, MS from
# the hook's call to the measurement's start). Prints the settle wait's
# figures.   test-rests.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
start_program "$1"
measured() { grep -c '^measured' "$WORK/program.out" || true; }
y=420 rests=12 wrong=
point_at 250 $y
wait_for 10 grep -q "^measured 250,$y " "$WORK/program.out" || fail "no measurement at 250,$y"
sleep $((2 * WINE_TIME_FACTOR))
for ((i = 1; i <= rests; i++)); do
  x=$((i % 2 ? 350 : 250))  # blue box, red box
  before=$(measured)
  xdotool mousemove $x $y
  sleep $((2 * WINE_TIME_FACTOR))
  count=$(($(measured) - before))
  last=$(grep '^measured' "$WORK/program.out" | tail -1 | tr -d '\r')
  [ "$count" = 1 ] && [ "${last#measured $x,$y }" != "$last" ] || wrong+=" rest $i at $x,$y: $count ($last);"
done
grep '^measured' "$WORK/program.out" | tail -n $rests | tr -d '\r' | awk '{ print $3 }' | sort -n >"$WORK/settle"
echo "settle wait (hook call to measurement), ms: median $(sed -n "$((rests / 2))p" "$WORK/settle"), most $(tail -1 "$WORK/settle") over $rests rests"
[ -z "$wrong" ] || fail "measurements after a rest, not exactly one where the pointer rests:$wrong"
[ -z "$(program_said)" ] || fail "the program reported errors"
echo "ok: exactly one measurement after each of $rests rests"
