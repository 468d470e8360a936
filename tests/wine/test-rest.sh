# At rest the program costs nothing: after a movement and a rest, 10 s with
# nothing moving are counted (its context switches and CPU time, and Wine's
# server's CPU time), printed, and checked against a generous bound.
#   test-rest.sh EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
start_program "$1"
# Over another program's window (over its own, Wine's TrackMouseEvent polls
# the pointer for the program, which Windows does not).
point_at 250 420
expect_readout_matches_screen 250 420
sleep $((3 * WINE_TIME_FACTOR))  # the watch's rest begins
read -r switches cpu server <<<"$(cost_over 10)"
echo "at rest for 10 s: $switches context switches, $cpu ms CPU (Wine's server: $server ms)"
# Under Wine a look at the pointer costs about 9 switches (its requests to
# Wine's server): a look a second about 90, a look every 40 ms over 2,000.
[ "$switches" -le 300 ] || fail "at rest the program made $switches context switches in 10 s"
[ "$cpu" -le $((50 * WINE_TIME_FACTOR)) ] || fail "at rest the program used $cpu ms of CPU in 10 s"
[ -z "$(program_said)" ] || fail "the program reported errors"
echo "ok: at rest the program costs $switches context switches and $cpu ms in 10 s"
