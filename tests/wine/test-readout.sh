# Moving the pointer over the program's own window (under Wine the hooks see
# movements over Wine's windows only) updates the readout to the run of one
# colour under the pointer, as the screen shows it.   test-readout.sh EXE
source "$(dirname "$0")/lib.sh"
start_display
start_program "$1"

# In the white client area, left of the centred text: the run is the client
# area's width and the white column down to its bottom.
point_at $((W_client_left + 3)) $((W_client_bottom - 3))
expect_readout_matches_screen $((W_client_left + 3)) $((W_client_bottom - 3))
first=$shown
[ "$first" != "${first#$((W_client_right - W_client_left))x}" ] ||
  fail "over the white client area the width is not the client area's: $first"

# Over the frame's edge below the client area: another run, another readout.
point_at $((W_client_left + 20)) $((W_client_bottom + 1))
expect_readout_matches_screen $((W_client_left + 20)) $((W_client_bottom + 1))
[ "$shown" != "$first" ] || fail "the readout stayed '$first' over a different run"
echo "ok: readout follows the pointer ($first, then $shown)"
