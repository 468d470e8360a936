# The low-level hook (where the journal hook is refused) is answered by a
# thread of its own: while the program's thread measures the longest run
# there is (a flat full-HD scene), SendInput from another process returns
# at once, the readout is right afterwards, and a later movement still
# updates it (Windows drops a low-level hook that answers late, silently).
#   test-hook-thread.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
SCREEN_SIZE=1920x1080 start_display
start_scene flat
start_program "$1"

# Far from the program's window: the row and the column are white from edge
# to edge, about 6,000 reads for each movement.
x=1500 y=700
"$WINE" "$WINEPROBE" move $x $y $((x + 1)) $y 20 30 | tr -d '\r' >"$WORK/took" ||
  fail "SendInput failed"
sort -n "$WORK/took" >"$WORK/took.sorted"
median=$(sed -n 10p "$WORK/took.sorted") slowest=$(tail -1 "$WORK/took.sorted")
echo "SendInput during long measurements: median $median ms, slowest $slowest ms (20 calls)"
# A hook answered by the busy thread holds each call for a whole
# measurement (hundreds of ms); one answered by its own thread does not.
# The median, not the slowest: a busy machine may hold any one call.
awk -v m="$median" -v f="$WINE_TIME_FACTOR" 'BEGIN { exit !(m < 150 * f) }' ||
  fail "SendInput waited $median ms (median): the hook is answered by the measuring thread"

# Wine calls the hook for these movements but leaves the pointer where it
# was: the readout must be the run where the pointer really is, newly measured.
eval "$(xdotool getmouselocation --shell)"
expect_readout_matches_screen "$X" "$Y"
[ "$shown" = 1920x1080 ] || fail "over the flat scene the readout is '$shown'"
probe Tavelo
point_at $((W_client_left + 3)) $((W_client_bottom - 3))
expect_readout_matches_screen $((W_client_left + 3)) $((W_client_bottom - 3))
[ ! -s "$WORK/program.err" ] || fail "the program reported errors"
echo "ok: the hook's own thread answers during measurements ($shown afterwards)"
