# Closing the main window by its close box ends the program with status 0.
#   test-close.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_program "$1"
# Measure once first, so that the hook has been in use when it is removed.
point_at $((W_client_left + 3)) $((W_client_bottom - 3))
expect_readout_matches_screen $((W_client_left + 3)) $((W_client_bottom - 3))

click_at "$W_closebox_x" "$W_closebox_y"
wait_for 15 eval '! kill -0 $PROGRAM_PID 2>/dev/null' || fail "the program still runs after its close box was pressed"
status=0
wait "$PROGRAM_PID" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
[ ! -s "$WORK/program.err" ] || fail "the program reported errors"
echo "ok: closing the main window ends the program with status 0"
