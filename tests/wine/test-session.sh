# While the session is locked nobody sees the screen: the hook thread does
# not look at the pointer at all, so a movement no hook tells of waits; once
# unlocked, it is measured. (Wine locks no session: the notice is posted by
# winprobe, as Windows posts it to the window registered for it; the hook is
# dropped first, so that only the watch could see the movement.)
#   test-session.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
start_program "$1"
point_at 250 420
readout_settles 250 420 15 || fail "with its hook the readout is '$shown', the screen has '$expected'"
"$WINE" "$WINEPROBE" drop-hook Tavelo || fail "winprobe found no program to drop the hook of"
"$WINE" "$WINEPROBE" session Tavelo lock || fail "winprobe could not tell of a locked session"
sleep 1
mark_readout
xdotool mousemove 450 420
read -r switches cpu server <<<"$(cost_over 3)"
echo "locked, 3 s: $switches context switches, $cpu ms CPU"
[ "$(measurements)" = "$MARK_COUNT" ] || fail "a movement was measured while the session was locked"
"$WINE" "$WINEPROBE" session Tavelo unlock || fail "winprobe could not tell of an unlocked session"
readout_settles 450 420 5 || fail "after the unlock the readout is '$shown', the screen has '$expected'"
[ -z "$(program_said)" ] || fail "the program reported errors"
echo "ok: nothing measured while locked, the movement measured after the unlock"
