# Within one measurement the screen is copied by strips, not read a pixel at
# a time: over a full-HD screen of flat areas (white, with a red and a blue
# box) each measurement copies at most 2 strips (its row and its column) and
# reads no pixel by GetPixel, and each readout is the run on the screen,
# exactly, at the X server's depth (24 or 16 bits a pixel). Prints the
# measurements' figures.   test-strips.sh TAVELO_LOWLEVEL.EXE DEPTH
source "$(dirname "$0")/lib.sh"
SCREEN_DEPTH=${2:-24}
SCREEN_SIZE=1920x1080 start_display
start_scene boxes
start_program "$1"
[ "$(xdpyinfo | sed -n 's/^ *depth of root window: *\([0-9]*\) planes.*/\1/p')" = "$SCREEN_DEPTH" ] ||
  fail "the X server's root is not $SCREEN_DEPTH bits deep"

# The worst case (the whole row and column white, the longest walk back:
# from the bottom-right corner), the boxes, their edges, the readout window.
expect_readouts_at "1919 1079" "1500 900" "150 400" "299 479" "300 400" "599 459" "450 381" \
  "$((W_client_left + 3)) $((W_client_bottom - 3))"

costs=$(grep '^reads' "$WORK/program.out" | tr -d '\r')
[ -n "$costs" ] || fail "the test build printed no measurement's reads"
summary=$(awk '{ n++; if ($2 > t) t = $2; p += $4; if ($6 > r) r = $6; if ($9 > a) a = $9 }
  END { print n, t, p, r, a }' <<<"$costs")
read -r count most_transfers pixel_reads reading slowest <<<"$summary"
echo "$count measurements at depth $SCREEN_DEPTH: at most $most_transfers transfers each, $pixel_reads pixels read by GetPixel; reads took at most $reading ms, a whole measurement (its readout painted) at most $slowest ms"
# Each measurement the hook layer began (a "measured" line) has ended as one.
[ "$count" = "$(measurements)" ] || fail "$(measurements) measurements began, $count ended with their reads told"
[ "$most_transfers" -le 2 ] || fail "a measurement copied $most_transfers strips of the screen"
[ "$pixel_reads" = 0 ] || fail "$pixel_reads pixels were read one at a time"
[ -z "$(program_said)" ] || fail "the program reported errors"
echo "ok: exact readouts at depth $SCREEN_DEPTH, by at most 2 transfers a measurement"
