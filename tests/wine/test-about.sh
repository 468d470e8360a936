# The About menu opens the About window modally; the readout still follows
# the pointer; a press on the link asks the shell to open its address; the
# close box hides the window and gives the main window back its place on
# top and the activation.   test-about.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_program "$1"
href=$(sed -n "s/^ *HREF = '\(.*\)'\$/\1/p" "$HERE/../../ui/about/Unit2.dfm")
[ -n "$href" ] || fail "no HREF in Unit2.dfm"

open_about
what="the About window"
expect A_window_left 316 "$what"
expect A_window_top 161 "$what"
[ $((A_client_right - A_client_left))x$((A_client_bottom - A_client_top)) = 317x218 ] ||
  fail "$what's client area is not 317x218"
expect A_toolwindow 0 "$what"
expect A_sizeable 0 "$what (a fixed border)"
expect A_sysmenu 1 "$what"
expect A_minimizebox 1 "$what"
expect A_maximizebox 1 "$what"
probe Tavelo
expect W_enabled 0 "the main window while About is shown (modal)"
expect W_topmost 0 "the main window while About is shown (not above it)"

# Over the About window's white margin, below its text.
point_at $((A_client_left + 3)) $((A_client_bottom - 3))
expect_readout_matches_screen $((A_client_left + 3)) $((A_client_bottom - 3))

click_at $((A_client_left + 82 + 10)) $((A_client_top + 103 + 8))
wait_for 10 grep -qxF "$href" "$WORK/opened" 2>/dev/null ||
  fail "pressing the link did not ask the shell to open $href"
probe About A || fail "$what closed when the link was pressed"
# Any button opens it, and each press of a double click does.
opened() { [ "$(grep -cxF "$href" "$WORK/opened")" = "$1" ]; }
xdotool click 3
wait_for 10 opened 2 || fail "a right-button press on the link did not open $href"
xdotool click --repeat 2 --delay 80 1
wait_for 10 opened 4 || fail "a double click on the link did not open $href twice"

click_at "$A_closebox_x" "$A_closebox_y"
wait_for 10 no_window About || fail "the close box did not close $what"
wait_for 5 eval 'probe Tavelo && [ "$W_enabled$W_topmost" = 11 ]' || true
expect W_enabled 1 "the main window after About"
expect W_topmost 1 "the main window after About"
wait_for 5 eval 'probe Tavelo && [ "$W_foreground" = 1 ]' || true
expect W_foreground 1 "the main window after About (the active one again)"
opened 4 || fail "the shell was asked $(grep -c . "$WORK/opened") times, not 4"
echo "ok: About window, link opened $href"
