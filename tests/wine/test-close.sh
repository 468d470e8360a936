# Closing the main window by its close box ends the program with status 0.
#   test-close.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_program "$1"
# Measure once first, so that the hook has been in use when it is removed.
point_at $((W_client_left + 3)) $((W_client_bottom - 3))
expect_readout_matches_screen $((W_client_left + 3)) $((W_client_bottom - 3))

close_main_window_expect_success
echo "ok: closing the main window ends the program with status 0"
