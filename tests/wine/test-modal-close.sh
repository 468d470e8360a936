# While the About window is open, the main window takes no input: closing it
# (WM_CLOSE, Alt+F4's system command, Close on the taskbar entry) does
# nothing. Closing About and then the main window ends the program with
# status 0.   test-modal-close.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_program "$1"
# Out of the way of the About window, which opens over it.
xdotool mousemove $((W_window_left + 30)) $((W_window_top + 8)) mousedown 1 \
  mousemove $((W_window_left + 40)) $((W_window_top + 100)) \
  mousemove $((W_window_left + 30)) $((W_window_top + 400)) mouseup 1
wait_for 5 eval 'probe Tavelo && [ "$W_window_top" -ge 500 ]' || fail "the main window did not move"
click_at $((W_client_left + 15)) "$W_menubar_y"
wait_for 10 probe About A || fail "the About menu did not open the About window"

"$WINE" "$WINEPROBE" close Tavelo || fail "winprobe found no main window to close"
sleep 2
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "closing the disabled main window ended the program"
probe About A || fail "closing the disabled main window closed About"
probe Tavelo || fail "closing the disabled main window hid it"

click_at "$A_closebox_x" "$A_closebox_y"
wait_for 10 no_window About || fail "the close box did not close About"
wait_for 5 eval 'probe Tavelo && [ "$W_enabled" = 1 ]' || fail "the main window stayed disabled"
click_at "$W_closebox_x" "$W_closebox_y"
wait_for 15 eval '! kill -0 $PROGRAM_PID 2>/dev/null' || fail "the program still runs after its close box was pressed"
status=0
wait "$PROGRAM_PID" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
[ ! -s "$WORK/program.err" ] || fail "the program reported errors"
echo "ok: the main window ignores Close while About is open; then it closes with status 0"
