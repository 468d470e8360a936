# When the user cancels the journal-record hook (the system then posts
# WM_CANCELJOURNAL to the program's thread), the low-level hook takes over
# as where the journal hook is refused, and says so. Under Wine the journal
# hook sees movements over the program's own windows only and the low-level
# hook sees SendInput over any Wine window: a movement over another window
# shows which hook is live.   test-journal-cancel.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
# The scene first: without a window manager a window mapped later covers it.
"$WINE" "$WINEPROBE" flat >"$WORK/flat.out" 2>/dev/null &
PIDS+=($!)
wait_for 20 grep -q ready "$WORK/flat.out" || fail "the flat scene did not appear"
start_program "$1"
x=800 y=600
move_over_scene() { "$WINE" "$WINEPROBE" move $x $y $((x + 1)) $y 2 50 >/dev/null || fail "SendInput failed"; }

# The journal hook is live: a movement over the scene goes unseen.
move_over_scene
sleep 2
screenshot "$WORK/shot.ppm"
[[ $(ocr_readout "$WORK/shot.ppm") =~ ^[?2]{10}$ ]] ||
  fail "the journal hook saw a movement over another program's window (not so under Wine)"

"$WINE" "$WINEPROBE" cancel-journal Tavelo || fail "winprobe found no main window"
sleep 1
move_over_scene
expect_readout_matches_screen $((x + 1)) $y
[ "$shown" = 1024x768 ] || fail "over the flat scene the readout is '$shown'"
grep -q "journal-record hook was cancelled.*low-level hook" "$WORK/program.err" ||
  fail "the program did not say that the low-level hook took over"
echo "ok: the low-level hook took over from the cancelled journal hook ($shown)"
