# What a strip copied from the screen holds is what GetPixel reads there,
# pixel for pixel, over a screen whose every pixel has its own colour, at
# the X server's depth (24 or 16 bits a pixel: the copy's conversion must be
# GetPixel's); readcost prints how many differ, and the figures it is for.
#   test-strips-exact.sh READCOST.EXE DEPTH
source "$(dirname "$0")/lib.sh"
SCREEN_DEPTH=${2:-24}
SCREEN_SIZE=1920x1080 start_display
start_scene shades
sleep 0.5  # Wine hands the painted window to X
"$WINE" "$1" 200 >"$WORK/readcost.out" 2>"$WORK/readcost.err" || fail "readcost failed: $(cat "$WORK/readcost.err")"
tr -d '\r' <"$WORK/readcost.out"
line=$(tr -d '\r' <"$WORK/readcost.out" | grep '^strip pixels that differ') || fail "readcost printed no comparison"
[[ "$line" =~ :\ ([0-9-]+)\ of\ the\ row.s\ ([0-9]+),\ ([0-9-]+)\ of\ the\ column ]] || fail "unreadable: $line"
[ "${BASH_REMATCH[1]}" = 0 ] && [ "${BASH_REMATCH[3]}" = 0 ] ||
  fail "at depth $SCREEN_DEPTH the strips differ from GetPixel: $line"
echo "ok: at depth $SCREEN_DEPTH the strips hold what GetPixel reads"
